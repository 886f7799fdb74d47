# Installation under /usr and the Debian package (cmake --install, cpack -G DEB).
include(GNUInstallDirs)
set(QUA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QUA_PACKAGE_NAME})

install(TARGETS quastart quafinal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the package's changelog are installed compressed, as Debian's policy asks;
# -n keeps the name and time out of the gzip header, so that the same source gives the same bytes.
find_program(QUA_GZIP gzip REQUIRED)
set(QUA_COMPRESSED)
foreach(source IN ITEMS man/quastart.1 man/quafinal.1 man/quarton-kiosk-setup.8 packaging/changelog.Debian)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
                     COMMAND ${QUA_GZIP} -9nf ${copy}
                     DEPENDS ${source} VERBATIM)
  list(APPEND QUA_COMPRESSED ${copy}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${QUA_COMPRESSED})
install(FILES ${PROJECT_BINARY_DIR}/compressed/quastart.1.gz ${PROJECT_BINARY_DIR}/compressed/quafinal.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
# The set-up command is the administrator's, and its page English.
install(FILES ${PROJECT_BINARY_DIR}/compressed/quarton-kiosk-setup.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)

# The machine-readable copyright file is made from LICENSE, so that the two cannot drift apart:
# its notice line gives the Copyright field, the rest is the licence text, indented one blank and
# with " ." for an empty line. Expat is Debian's name for this MIT licence.
file(STRINGS LICENSE QUA_LICENCE_LINES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
set(QUA_COPYRIGHT)
set(QUA_LICENCE_TEXT)
foreach(line IN LISTS QUA_LICENCE_LINES)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(QUA_COPYRIGHT ${CMAKE_MATCH_1})
  elseif(QUA_COPYRIGHT AND line STREQUAL "")
    string(APPEND QUA_LICENCE_TEXT " .\n")
  elseif(QUA_COPYRIGHT)
    string(APPEND QUA_LICENCE_TEXT " ${line}\n")
  endif()
endforeach()
if(NOT QUA_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
# The text above starts with the empty line after the notice.
string(REGEX REPLACE "^ \\.\n" "" QUA_LICENCE_TEXT "${QUA_LICENCE_TEXT}")
string(REGEX REPLACE "\n$" "" QUA_LICENCE_TEXT "${QUA_LICENCE_TEXT}")
configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/compressed/changelog.Debian.gz
        DESTINATION ${QUA_DOC_DIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${QUA_PACKAGE_NAME})

# The sample launch file: exactly three lines with CR LF, so it cannot carry comments; the guide
# explains it. The game line is a harmless stand-in that the administrator replaces.
file(WRITE ${PROJECT_BINARY_DIR}/quamenu.dat
  "clear; echo 'Zeile 1 von quamenu.dat: hier den Aufruf des Spiels eintragen.'; sleep 5\r\n"
  "aendern\r\n"
  "quafinal\r\n")
install(FILES ${PROJECT_BINARY_DIR}/quamenu.dat docs/kiosk.md DESTINATION ${QUA_DOC_DIR})
# The kiosk's set-up command and the files it installs from its data folder; it writes the two
# scripts with the settings' maintainer and game into /usr/local/bin. The settings file is an example.
install(PROGRAMS kiosk/quarton-kiosk-setup DESTINATION ${CMAKE_INSTALL_SBINDIR})
set(QUA_KIOSK_DATA ${CMAKE_INSTALL_DATAROOTDIR}/${QUA_PACKAGE_NAME})
install(PROGRAMS docs/kiosk/kiosk-session.sh docs/kiosk/kiosk-game.sh DESTINATION ${QUA_KIOSK_DATA})
install(FILES docs/kiosk-novt.map docs/kiosk/autologin.conf docs/kiosk/90-kiosk.conf docs/kiosk/kiosk-logind.conf
              docs/kiosk/kiosk-system.conf
        DESTINATION ${QUA_KIOSK_DATA})
install(FILES kiosk/kiosk-settings.conf DESTINATION ${QUA_DOC_DIR}/examples)

# The Debian revision: the package version is 1.0.0-1, the latest entry of packaging/changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The package summary is the first line of the description; this is the rest.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "quastart paints a full-screen menu with three entries: start the game,\n"
  "leave with the exit password, end the session. What it runs comes from\n"
  "the three-line launch file quamenu.dat. quafinal shows random characters\n"
  "on a black screen until the machine is switched off. The user-facing\n"
  "texts are German. quarton-kiosk-setup turns a Debian PC into a console\n"
  "kiosk from a settings file, checks it and undoes it; the guide is in\n"
  "/usr/share/doc/${QUA_PACKAGE_NAME}.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works the dependencies out from the binaries (libc6, libstdc++6, libgcc-s1);
# without it they are named by hand.
# The kiosk's set-up needs: logind (dbus and libpam-systemd, without which KillUserProcesses and
# NAutoVTs do nothing, silently), the keymap and font tools, the fonts, sudo for the game's own user,
# kill for its leftovers.
set(QUA_KIOSK_DEPENDS "dbus, libpam-systemd, console-setup, console-data, kbd, sudo, procps")
find_program(QUA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUA_KIOSK_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), ${QUA_KIOSK_DEPENDS}")
endif()
set(CPACK_GENERATOR DEB)
