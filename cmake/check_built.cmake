# Run by cmake --install and cpack before anything is installed, which build nothing themselves: stops
# when a program is missing or older than a source file it is built from (the shared console/ and the
# program's own folder, menu/ or endscreen/), which would install or package an old build.
# QUA_PROGRAMS, QUA_SOURCE_DIR and QUA_BINARY_DIR are set by the install rule that includes this.
foreach(program IN LISTS QUA_PROGRAMS)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} is not built: run cmake --build ${QUA_BINARY_DIR} first, then install or package.")
  endif()
  get_filename_component(own_folder "${program}" DIRECTORY)
  get_filename_component(own_folder "${own_folder}" NAME)
  file(GLOB_RECURSE qua_sources LIST_DIRECTORIES false
       "${QUA_SOURCE_DIR}/console/*.cc" "${QUA_SOURCE_DIR}/console/*.h"
       "${QUA_SOURCE_DIR}/${own_folder}/*.cc" "${QUA_SOURCE_DIR}/${own_folder}/*.h")
  foreach(source IN LISTS qua_sources)
    # IS_NEWER_THAN also holds for the same time stamp, which no build leaves.
    if("${source}" IS_NEWER_THAN "${program}")
      message(FATAL_ERROR "${program} is older than ${source}: run cmake --build ${QUA_BINARY_DIR} first, "
                          "then install or package.")
    endif()
  endforeach()
endforeach()
