# The DLL's export table holds exactly the three functions, by undecorated
# name at ordinals 1 to 3; each returns with a plain `ret` (the caller
# removes the arguments); and the DLL imports only system DLLs.
#
#   cmake -DOBJDUMP=... -DLIBRARY=.../ZUZUVIZ.dll -P check_dll_exports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()

set(expected ZREnhanceDIB 1 ZUZuvizEnhanceDIB 2 ZRAdjustMidtonesForDIB 3)

if(NOT headers MATCHES "\nImageBase[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "no ImageBase in the headers of ${LIBRARY}")
endif()
set(image_base "0x${CMAKE_MATCH_1}")
if(NOT headers MATCHES "\nOrdinal Base[ \t]+([0-9]+)")
  message(FATAL_ERROR "no export table in ${LIBRARY}")
endif()
set(ordinal_base ${CMAKE_MATCH_1})
if(NOT headers MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)\n[ \t]*\\[Name Pointer/Ordinal\\] Table[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "no export counts in the headers of ${LIBRARY}")
endif()
math(EXPR address_count "0x${CMAKE_MATCH_1}")
math(EXPR name_count "0x${CMAKE_MATCH_2}")
if(NOT address_count EQUAL 3 OR NOT name_count EQUAL 3)
  message(FATAL_ERROR "expected 3 exports, all named; found ${address_count} entries, ${name_count} names")
endif()

# Export Address Table lines: "[   0] +base[   1] 4f90 Export RVA".
string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\] [0-9a-fA-F]+ Export RVA" entries "${headers}")
set(rvas)
foreach(entry IN LISTS entries)
  string(REGEX MATCH "([0-9a-fA-F]+) Export RVA" _ "${entry}")
  list(APPEND rvas ${CMAKE_MATCH_1})
endforeach()

# The name table lines, after its heading: "[   0] ZREnhanceDIB", the index
# into the address table.
string(FIND "${headers}" "[Ordinal/Name Pointer] Table" name_table_at)
if(name_table_at LESS 0)
  message(FATAL_ERROR "no name table in the exports of ${LIBRARY}")
endif()
string(SUBSTRING "${headers}" ${name_table_at} -1 name_table)
string(FIND "${name_table}" "\n\n" name_table_end)
string(SUBSTRING "${name_table}" 0 ${name_table_end} name_table)
string(REGEX MATCHALL "\n[ \t]+\\[ *[0-9]+\\] [^\n]+" names "${name_table}")
set(found)
foreach(line IN LISTS names)
  if(NOT line MATCHES "\\[ *([0-9]+)\\] ([^\n ]+)$")
    message(FATAL_ERROR "unreadable export line: ${line}")
  endif()
  set(index ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  math(EXPR ordinal "${index} + ${ordinal_base}")
  list(APPEND found ${name} ${ordinal})

  # Caller-cleans: the first return in the function is a plain `ret`, not
  # `ret $n`, which would remove the arguments itself.
  list(GET rvas ${index} rva)
  math(EXPR start "${image_base} + 0x${rva}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR stop "${start} + 96" OUTPUT_FORMAT HEXADECIMAL)
  execute_process(COMMAND ${OBJDUMP} -d --start-address=${start} --stop-address=${stop} ${LIBRARY}
                  OUTPUT_VARIABLE code RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT code MATCHES "\t(ret|jmp)[^\n]*")
    message(FATAL_ERROR "cannot find the return of ${name} at ${start}:\n${code}")
  endif()
  string(STRIP "${CMAKE_MATCH_0}" instruction)
  if(instruction MATCHES "^ret +\\$")
    message(FATAL_ERROR "${name} removes its own arguments (${instruction}); exports are caller-cleans")
  endif()
endforeach()

# Compare as name/ordinal pairs, sorted by name.
function(pairs_sorted out)
  set(joined)
  set(items ${ARGN})
  list(LENGTH items length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET items ${i} name)
    list(GET items ${j} ordinal)
    list(APPEND joined "${name}:${ordinal}")
  endforeach()
  list(SORT joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
pairs_sorted(found_pairs ${found})
pairs_sorted(expected_pairs ${expected})
if(NOT found_pairs STREQUAL expected_pairs)
  message(FATAL_ERROR "exports differ:\n  found    ${found_pairs}\n  expected ${expected_pairs}")
endif()

# Only the system's own DLLs: the runtime is linked in.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|user32|gdi32|msvcrt)\\.dll$")
    message(FATAL_ERROR "ZUZUVIZ.dll needs ${dll}, which is not a system DLL")
  endif()
endforeach()
message(STATUS "exports: ${found_pairs}; imports: ${imports}")
