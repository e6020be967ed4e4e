# Runs one fuzzer for a fixed number of inputs from its seeds, with a fixed
# random seed so that a run can be repeated. What it finds new goes into a
# fresh folder of its own, so the seeds stay as make_seeds wrote them; a
# crash leaves its input in WORK/artifacts and fails the test.
foreach(var FUZZER SEEDS WORK RUNS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzzer.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/found" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -max_len=65536 -rss_limit_mb=2048 -timeout=20
          -print_final_stats=1 "-artifact_prefix=${WORK}/artifacts/" "${WORK}/found" "${SEEDS}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
string(REGEX MATCH "stat::number_of_executed_units: [0-9]+" executed "${output}")
if(NOT result EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "${FUZZER} failed (exit ${result}); the input is in ${WORK}/artifacts")
endif()
message("${FUZZER}: ok, ${executed}")
