# The shared library's dynamic symbol table holds exactly the API.
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(found)
foreach(line IN LISTS lines)
  # Version-node entries (type A) are bookkeeping, not code.
  if(line MATCHES "^[0-9a-fA-F]* +[Tt] +([A-Za-z_][A-Za-z0-9_]*)")
    list(APPEND found ${CMAKE_MATCH_1})
  elseif(NOT line MATCHES " A ")
    message(FATAL_ERROR "unexpected dynamic symbol: ${line}")
  endif()
endforeach()
list(SORT found)
set(expected GlobalAlloc GlobalFlags GlobalFree GlobalHandle GlobalLock GlobalReAlloc GlobalSize
    GlobalUnlock ZRAdjustMidtonesForDIB ZREnhanceDIB ZUZuvizEnhanceDIB)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports differ:\n  found    ${found}\n  expected ${expected}")
endif()
message(STATUS "exports: ${found}")
