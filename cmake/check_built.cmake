# Run by cmake --install and cpack before anything is installed, which build nothing themselves: stops
# when a program is missing or older than a source file it is built from, which would install or
# package an old build. QUA_PROGRAMS and QUA_SOURCE_DIR are set by the install rule that includes this.
file(GLOB_RECURSE qua_sources LIST_DIRECTORIES false
     "${QUA_SOURCE_DIR}/console/*.cc" "${QUA_SOURCE_DIR}/console/*.h" "${QUA_SOURCE_DIR}/menu/*.cc"
     "${QUA_SOURCE_DIR}/menu/*.h" "${QUA_SOURCE_DIR}/endscreen/*.cc" "${QUA_SOURCE_DIR}/endscreen/*.h")
foreach(program IN LISTS QUA_PROGRAMS)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} is not built: run cmake --build ${QUA_BINARY_DIR} first, then install or package.")
  endif()
  foreach(source IN LISTS qua_sources)
    # IS_NEWER_THAN also holds for the same time stamp, which no build leaves.
    if("${source}" IS_NEWER_THAN "${program}")
      message(FATAL_ERROR "${program} is older than ${source}: run cmake --build ${QUA_BINARY_DIR} first, "
                          "then install or package.")
    endif()
  endforeach()
endforeach()
