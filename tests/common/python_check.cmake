# Runs a check written in Python: CHECKER, run by PYTHON (Debian's own, for
# Debian's python3-* modules), with the arguments in ARGUMENTS ('|' between
# them). It prints each fault on a line and exits non-zero when there is
# any; the failure then names SUBJECT, the file to mend.
#   cmake -DPYTHON=python3 -DCHECKER=check.py "-DARGUMENTS=--a=1|--b=2" -DSUBJECT=file -P python_check.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/test_script.cmake)
require_values(PYTHON CHECKER SUBJECT)
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND "${PYTHON}" "${CHECKER}" ${arguments}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  # Each line indented, so that CMake shows it as it stands, unwrapped.
  string(STRIP "${output}" output)
  string(REPLACE "\n" "\n    " output "${output}")
  get_filename_component(checker_name "${CHECKER}" NAME)
  failure("${checker_name} finds (${status}):\n    ${output}")
endif()
report_failures("${SUBJECT}")
