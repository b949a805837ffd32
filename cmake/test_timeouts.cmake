# Every test has a timeout.  The suites get theirs from
# gtest_discover_tests' PROPERTIES; a CMakeLists.txt that adds tests with
# add_test calls zuzuviz_give_tests_a_timeout() after its last one, and
# zuzuviz_check_test_timeouts(DIR) at the end of the top CMakeLists.txt
# fails the configuration for a folder that adds tests and does not.

# The tests of this folder without a TIMEOUT of their own get
# ZUZUVIZ_TEST_TIMEOUT seconds.
function(zuzuviz_give_tests_a_timeout)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${ZUZUVIZ_TEST_TIMEOUT})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZUZUVIZ_TIMED_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(zuzuviz_check_test_timeouts dir)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  get_property(timed GLOBAL PROPERTY ZUZUVIZ_TIMED_FOLDERS)
  if(tests AND NOT dir IN_LIST timed)
    message(FATAL_ERROR "${dir}/CMakeLists.txt adds tests: end it with zuzuviz_give_tests_a_timeout()")
  endif()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zuzuviz_check_test_timeouts(${subdirectory})
  endforeach()
endfunction()
