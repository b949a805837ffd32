# The tool keeps drawing and serving in parts of their own:
#   cmake -DTOOL=zuzuviz -DWORK=DIR -P check_tool_parts.cmake
# - the tool itself needs no library that draws (X11, xcb, Cairo, Pango,
#   HarfBuzz) or speaks TLS, so commands that neither draw nor serve load none;
# - a tool whose parts are missing says so in one line and fails, and
#   writes no plot.
execute_process(COMMAND ldd ${TOOL} OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${TOOL} failed")
endif()
string(REGEX MATCHALL "lib(X11|xcb|cairo|pango|harfbuzz|ssl|crypto)[^ ]*" heavy "${needed}")
if(heavy)
  message(FATAL_ERROR "the tool itself loads ${heavy}:\n${needed}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/alone)
file(COPY ${TOOL} DESTINATION ${WORK}/alone)
get_filename_component(name ${TOOL} NAME)
set(alone ${WORK}/alone/${name})
execute_process(COMMAND ${alone} demo ${WORK}/demo RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(status EQUAL 0 OR NOT said MATCHES "drawing module is missing")
  message(FATAL_ERROR "demo without the sheets' module: status ${status}, said: ${said}")
endif()
execute_process(COMMAND ${TOOL} demo ${WORK}/demo RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "demo failed")
endif()
execute_process(COMMAND ${alone} stats --plot ${WORK}/plot.png ${WORK}/demo/sample.png
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
string(REGEX MATCHALL "\n" lines "${said}")
list(LENGTH lines count)
if(NOT status EQUAL 1 OR NOT said MATCHES "drawing module is missing" OR NOT count EQUAL 1
   OR EXISTS ${WORK}/plot.png)
  message(FATAL_ERROR "stats --plot without the sheets' module: status ${status}, said: ${said}")
endif()
execute_process(COMMAND ${alone} serve ${WORK}/demo/sample.png RESULT_VARIABLE status OUTPUT_QUIET
                ERROR_VARIABLE said TIMEOUT 20)
if(NOT status EQUAL 1 OR NOT said MATCHES "^zuzuviz: serve: cannot start the levels server: zuzuviz-serve is")
  message(FATAL_ERROR "serve without zuzuviz-serve: status ${status}, said: ${said}")
endif()
