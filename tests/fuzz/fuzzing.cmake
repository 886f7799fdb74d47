# Fuzz build setup: checks for clang and libFuzzer, then instruments every target for coverage and sanitizers.
# Included from the top level before the libraries, so that the code under test is instrumented too.
set(QUA_FUZZ_SUPPORTED OFF)

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(WARNING "QUA_FUZZ: libFuzzer needs clang, this build uses ${CMAKE_CXX_COMPILER_ID}; "
                  "the fuzz targets are skipped. Configure a separate build with -DCMAKE_CXX_COMPILER=clang++-14.")
  return()
endif()

include(CheckCXXSourceCompiles)
# A cached failure is tried again, so that installing the missing package is enough; a success stays cached.
if(NOT QUA_HAVE_LIBFUZZER)
  unset(QUA_HAVE_LIBFUZZER CACHE)
endif()
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
]] QUA_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT QUA_HAVE_LIBFUZZER)
  message(WARNING "QUA_FUZZ: clang cannot link with -fsanitize=fuzzer (install libfuzzer-14-dev and libclang-rt-14-dev); "
                  "the fuzz targets are skipped.")
  return()
endif()

# UBSan must stop at its first finding, or libFuzzer would not see it as a crash.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
set(QUA_FUZZ_SUPPORTED ON)
