# Runs golden_pictures of the Linux build beside the output that the Windows
# build's run left in WORK_DIR/windows, and requires the same cases, results
# and bytes from both.
#
#   cmake -DNATIVE_PROGRAM=... -DWORK_DIR=... -P compare_golden.cmake
file(REMOVE_RECURSE ${WORK_DIR}/linux)
file(MAKE_DIRECTORY ${WORK_DIR}/linux)
execute_process(COMMAND ${NATIVE_PROGRAM} linux WORKING_DIRECTORY ${WORK_DIR}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "golden_pictures of the Linux build failed: ${status}")
endif()

file(READ ${WORK_DIR}/linux/cases.txt linux_cases)
file(READ ${WORK_DIR}/windows/cases.txt windows_cases)
string(REPLACE "\r\n" "\n" windows_cases "${windows_cases}")
if(NOT linux_cases STREQUAL windows_cases)
  message(FATAL_ERROR "the builds differ in cases or results:\n"
                      "--- Linux\n${linux_cases}--- Windows\n${windows_cases}")
endif()

string(REGEX MATCHALL "[^\n]+" lines "${linux_cases}")
list(LENGTH lines case_count)
if(case_count EQUAL 0)
  message(FATAL_ERROR "golden_pictures wrote no case")
endif()
set(differing)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" name "${line}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${WORK_DIR}/linux/${name}.bin ${WORK_DIR}/windows/${name}.bin
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "output bytes differ between the builds in: ${differing}")
endif()
message(STATUS "${case_count} cases agree bit for bit")
