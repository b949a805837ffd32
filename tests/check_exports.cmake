# The shared library's dynamic symbol table holds exactly the API.
include(${CMAKE_CURRENT_LIST_DIR}/dynamic_symbols.cmake)
read_dynamic_symbols(${LIBRARY} found)
set(expected GlobalAlloc GlobalFlags GlobalFree GlobalHandle GlobalLock GlobalReAlloc GlobalSize
    GlobalUnlock ZRAdjustMidtonesForDIB ZREnhanceDIB ZUZuvizEnhanceDIB)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports differ:\n  found    ${found}\n  expected ${expected}")
endif()
message(STATUS "exports: ${found}")
