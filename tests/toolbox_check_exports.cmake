# The toolbox's shared library exports exactly the functions its header
# declares, and nothing of the classes it is built on.
include(${CMAKE_CURRENT_LIST_DIR}/dynamic_symbols.cmake)
read_dynamic_symbols(${LIBRARY} found)
file(READ ${HEADER} header)
string(REGEX MATCHALL "ZUZUVIZ_TOOLBOX_API[^(;]*[ *](zuzuviz_[a-z0-9_]+)\\(" declarations "${header}")
set(expected)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *](zuzuviz_[a-z0-9_]+)\\($" "\\1" name "${declaration}")
  list(APPEND expected ${name})
endforeach()
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports differ:\n  found    ${found}\n  expected ${expected}")
endif()
list(LENGTH found count)
message(STATUS "${count} exports, as declared")

# Every function in the ABI's version node or in a later release's node
# (ZUZUVIZ_TOOLBOX_1.1 ...), which inherits it.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols)
string(REGEX MATCHALL "[^\n]* [Tt] [^\n]+" functions "${symbols}")
foreach(line IN LISTS functions)
  if(NOT line MATCHES "@@${VERSION_NODE}(\\.[0-9]+)?$")
    message(FATAL_ERROR "not in version node ${VERSION_NODE}: ${line}")
  endif()
endforeach()
