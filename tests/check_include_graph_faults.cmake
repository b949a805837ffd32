# check_include_graph.cmake on a small tree of includes against the layers:
# it must fail and name each of them, and none of the includes that keep
# to the layers.
#   cmake -DSOURCE_DIR=<project> -P check_include_graph_faults.cmake
cmake_minimum_required(VERSION 3.16)
set(expected
    "python/src/reaches_into.cpp: toolbox/curve_values.h: private to toolbox"
    "python/src/reaches_into.cpp: cli/tool.h: cli is not below python"
    "files/points_up.cpp: cli/exit_status.h: cli is not below files"
    "tone/points_up.h: zuzuviz/toolbox.h: toolbox is not below tone"
    "toolbox/beside.cpp: zuzuviz/zuzuviz.h: exports is not below toolbox"
    "cli/private_headers.cpp: codecs/bmp_rle.h: private to codecs"
    "cli/private_headers.cpp: platform/posix/win32_types.h: private to platform")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR}/tests/include_graph
                        -P ${SOURCE_DIR}/tests/check_include_graph.cmake
                RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE ignored)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes against the layers")
endif()
foreach(fault IN LISTS expected)
  string(FIND "${output}" "${fault}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name: ${fault}\nit said:\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "(: [a-z]+ is not below |: private to )" named "${output}")
list(LENGTH named count)
list(LENGTH expected wanted)
if(NOT count EQUAL wanted)
  message(FATAL_ERROR "the check named ${count} faults, not ${wanted}:\n${output}")
endif()
