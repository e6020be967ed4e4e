# The native checks (native/: the readers' tests under sanitizers and the
# fuzzers) as a subproject built for this machine with clang, alongside the
# cross build. Their tests join this project's ctest run.
include(ExternalProject)

find_program(TAVIK_HOST_CLANGXX NAMES clang++ clang++-14)
find_program(TAVIK_HOST_CLANG NAMES clang clang-14)
if(NOT TAVIK_HOST_CLANGXX)
  message(FATAL_ERROR "TAVIK_NATIVE_CHECKS needs clang++ on this machine (scripts/setup.sh installs it)")
endif()

set(TAVIK_NATIVE_BINARY_DIR "${CMAKE_BINARY_DIR}/native")
# The cross toolchain's settings must not reach the host build: it gets a
# clean environment of its own and only the compiler.
ExternalProject_Add(tavik_native
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/native"
  BINARY_DIR "${TAVIK_NATIVE_BINARY_DIR}"
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TAVIK_HOST_CLANGXX} -DCMAKE_C_COMPILER=${TAVIK_HOST_CLANG} -DCMAKE_BUILD_TYPE=Debug
             -DTAVIK_LCMS_SOURCE=${TAVIK_DEPS}/lcms2/source
  BUILD_ALWAYS TRUE
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD TRUE)

# ctest reads the subproject's own test list, written when it is configured.
set(_tavik_native_tests "${CMAKE_BINARY_DIR}/native-tests.cmake")
file(WRITE "${_tavik_native_tests}"
  "if(EXISTS \"${TAVIK_NATIVE_BINARY_DIR}/CTestTestfile.cmake\")\n"
  "  include(\"${TAVIK_NATIVE_BINARY_DIR}/CTestTestfile.cmake\")\n"
  "else()\n"
  "  add_test(Native.NotBuilt \"${CMAKE_COMMAND}\" -E false)\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_tavik_native_tests}")
