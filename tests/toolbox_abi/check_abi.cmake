# Runs the options host built against today's header and against a later
# one (an option more) with today's library and the later one:
#   today's host, later library: what it gets from today's library;
#   later host, option 0, today's library: the same;
#   later host, option set, today's library: refused, ZUZUVIZ_ERR_OPTIONS_SIZE;
#   later host, option set, later library: accepted.
function(run_host out host library)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${library} ${host} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${host} ${ARGN} against ${library} failed (${status}):\n${output}${errors}")
  endif()
  # The sizes differ by design between the two headers.
  string(REGEX REPLACE "size [0-9]+" "size N" output "${output}")
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

run_host(baseline ${TODAY_HOST} ${TODAY_LIBRARY})
if(NOT baseline MATCHES "enhance 0 " OR NOT baseline MATCHES "recorded 0 size N mode 1 clips 1.500 0.700")
  message(FATAL_ERROR "today's host fails with today's library:\n${baseline}")
endif()

run_host(today_on_later ${TODAY_HOST} ${LATER_LIBRARY})
if(NOT today_on_later STREQUAL baseline)
  message(FATAL_ERROR "a later library changes what today's host gets:\n${baseline}---\n${today_on_later}")
endif()

run_host(later_unset ${LATER_HOST} ${TODAY_LIBRARY})
if(NOT later_unset STREQUAL baseline)
  message(FATAL_ERROR "a later host with the new option 0 differs:\n${baseline}---\n${later_unset}")
endif()

run_host(later_set ${LATER_HOST} ${TODAY_LIBRARY} set)
foreach(call check enhance count curves analyse)
  if(NOT later_set MATCHES "(^|\n)${call} 31[ \n]")
    message(FATAL_ERROR "${call} does not refuse an option it does not know:\n${later_set}")
  endif()
endforeach()

run_host(later_both ${LATER_HOST} ${LATER_LIBRARY} set)
if(NOT later_both MATCHES "enhance 0 " OR NOT later_both MATCHES "recorded 0 ")
  message(FATAL_ERROR "the later library refuses its own option:\n${later_both}")
endif()
message(STATUS "today's host on the later library and the later host on today's agree:\n${baseline}")
