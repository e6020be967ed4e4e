# Read by ctest on every run (a directory's TEST_INCLUDE_FILES): lists the
# cases of one GoogleTest binary and registers them.
#
# Under Wine every process start costs about as much as a short case, so a
# suite runs as one ctest entry, "Suite.*", one process for all its cases.
# The suites named in each_case (the real Tavik.exe started per case) get
# one entry per case, "Suite.Case", as do all suites when TAVIK_EACH_CASE is
# set in the environment: `TAVIK_EACH_CASE=1 ctest -R Suite.Case` runs that
# one case on its own.
#
# Expects: exe, emulator (a list, may be empty), list_file, each_case
# (suite names), case_timeout (seconds per case), work_dir.

if(NOT EXISTS "${exe}")
  message(WARNING "${exe} is not built: its tests are not registered")
  return()
endif()

if(NOT EXISTS "${list_file}" OR "${exe}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND ${emulator} "${exe}" --gtest_list_tests
                  WORKING_DIRECTORY "${work_dir}" TIMEOUT 120
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${exe} failed (${rc}):\n${listing}")
  endif()
  # One "Suite.Case" a line; parameterised names keep their /N, not the
  # value gtest prints after #.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(cases "")
  set(suite "")
  foreach(line IN LISTS listing)
    string(REGEX REPLACE " *#.*" "" line "${line}")
    if(line MATCHES "^  +(.+)$")
      string(APPEND cases "${suite}.${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${cases}")
endif()

file(STRINGS "${list_file}" cases)
set(every "$ENV{TAVIK_EACH_CASE}")
set(groups "")
foreach(name IN LISTS cases)
  string(REGEX REPLACE "\\..*" "" suite "${name}")
  # A parameterised suite is listed as Prefix/Suite.
  string(REGEX REPLACE "^.*/" "" bare "${suite}")
  list(FIND each_case "${bare}" own)
  if(every OR own GREATER -1)
    add_test("${name}" ${emulator} "${exe}" "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${work_dir}"
                         TIMEOUT ${case_timeout} SKIP_RETURN_CODE 77)
  else()
    if(NOT DEFINED count_${suite})
      list(APPEND groups "${suite}")
      set(count_${suite} 0)
    endif()
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

foreach(suite IN LISTS groups)
  # A deadline that only ends a hung suite: each of its cases may take as
  # long as a case of its own could.
  math(EXPR timeout "${case_timeout} * ${count_${suite}}")
  add_test("${suite}.*" ${emulator} "${exe}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}.*" PROPERTIES WORKING_DIRECTORY "${work_dir}"
                       TIMEOUT ${timeout} SKIP_RETURN_CODE 77)
endforeach()
