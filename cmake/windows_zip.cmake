# The Windows build's package: a ZIP holding the two programs, the licence and a sample launch file,
# all in one folder, from which the menu is started.
install(TARGETS quastart quafinal RUNTIME DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

# Three lines with CR LF, as on Linux. The game line is a stand-in for cmd.exe that the administrator
# replaces; it is split at its first blank, so "cls& " clears the screen and the rest waits for a key.
file(WRITE ${PROJECT_BINARY_DIR}/quamenu.dat
  "cls& echo Zeile 1 von quamenu.dat: hier den Aufruf des Spiels eintragen.& pause\r\n"
  "aendern\r\n"
  "quafinal.exe\r\n")
install(FILES ${PROJECT_BINARY_DIR}/quamenu.dat DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${QUA_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x86_64)
