# Debian's hardening by default, as dpkg-buildflags gives it with hardening=+all, and the flags of the
# environment: CMake takes CXXFLAGS and LDFLAGS by itself (CFLAGS too, for C, of which there is none)
# but not CPPFLAGS, where dpkg-buildflags puts -D_FORTIFY_SOURCE.
option(QUA_HARDENING "Build with Debian's hardening flags" ON)

if(DEFINED ENV{CPPFLAGS})
  separate_arguments(QUA_ENV_CPPFLAGS UNIX_COMMAND "$ENV{CPPFLAGS}")
  add_compile_options(${QUA_ENV_CPPFLAGS})
endif()

if(QUA_HARDENING)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong)
  if(WIN32)
    # mingw-w64's checks live in libssp, which the driver links only when told at the link.
    add_link_options(-fstack-protector-strong)
  else()
    # Windows probes its stack pages itself; relocations read-only and bound at start are ELF's.
    add_compile_options(-fstack-clash-protection)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
  # Only where optimising (it needs the optimiser), not under the sanitizers, whose own checks of the
  # same calls it would hide, and not where the environment already chose a level.
  if(NOT QUA_SANITIZE AND NOT QUA_FUZZ AND NOT "$ENV{CPPFLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()
