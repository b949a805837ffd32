# read_dynamic_symbols(LIBRARY OUT): the sorted names of the functions a
# shared library's dynamic symbol table defines; any other kind of defined
# symbol but version-node entries (type A, bookkeeping) is an error.
function(read_dynamic_symbols library out)
  execute_process(COMMAND nm -D --defined-only ${library}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
  set(found)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* +[Tt] +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(NOT line MATCHES " A ")
      message(FATAL_ERROR "unexpected dynamic symbol: ${line}")
    endif()
  endforeach()
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
