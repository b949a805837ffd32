# The tool keeps drawing, serving and the heavy format codecs in parts of
# their own:
#   cmake -DTOOL=zuzuviz -DWORK=DIR -DFOREIGN_MODULE=zuzuviz-codecs-heif.so
#         -DNOT_A_MODULE=some.so -P check_tool_parts.cmake
# - the tool itself needs no library that draws (X11, xcb, Cairo, Pango,
#   HarfBuzz), speaks TLS, or decodes HEIF, AVIF, JPEG XL or camera raw, and
#   neither `--version` nor the invert of a PNG loads one;
# - a tool whose parts are missing says so in one line and fails, and
#   writes no plot and no picture; so does one given a format module of
#   another build (FOREIGN_MODULE), a shared object that is none, or a file
#   that is no shared object.
set(heavy_libraries "lib(X11|xcb|cairo|pango|harfbuzz|ssl|crypto|heif|aom|dav1d|de265|x265|numa|jxl|hwy|brotli|raw|gomp)[^ /\n]*")
execute_process(COMMAND ldd ${TOOL} OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${TOOL} failed")
endif()
string(REGEX MATCHALL "${heavy_libraries}" heavy "${needed}")
if(heavy)
  message(FATAL_ERROR "the tool itself loads ${heavy}:\n${needed}")
endif()

# The objects the dynamic loader starts for a command, by file name.
function(loaded_objects out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=libs ${ARGN}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${said}")
  endif()
  string(REGEX MATCHALL "calling init: [^\n]+" calls "${said}")
  set(objects)
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^calling init: " "" object "${call}")
    get_filename_component(object "${object}" NAME)
    list(APPEND objects ${object})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# One line on stderr matching `pattern`, exit status 1.
function(expect_one_line_failure what status said pattern)
  string(REGEX MATCHALL "\n" lines "${said}")
  list(LENGTH lines count)
  if(NOT status EQUAL 1 OR NOT count EQUAL 1 OR NOT said MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: status ${status}, said: ${said}")
  endif()
endfunction()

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
expect_one_line_failure("stats --plot without the sheets' module" "${status}" "${said}" "drawing module is missing")
if(EXISTS ${WORK}/plot.png)
  message(FATAL_ERROR "stats --plot without the sheets' module wrote ${WORK}/plot.png")
endif()
execute_process(COMMAND ${alone} serve ${WORK}/demo/sample.png RESULT_VARIABLE status OUTPUT_QUIET
                ERROR_VARIABLE said TIMEOUT 20)
if(NOT status EQUAL 1 OR NOT said MATCHES "^zuzuviz: serve: cannot start the levels server: zuzuviz-serve is")
  message(FATAL_ERROR "serve without zuzuviz-serve: status ${status}, said: ${said}")
endif()

# What starts without drawing, serving or the heavy codecs, and what a HEIF
# read adds: libheif and its codecs, none of JPEG XL's or raw's.
loaded_objects(objects ${TOOL} --version)
loaded_objects(inverted ${TOOL} invert ${WORK}/demo/sample.png -o ${WORK}/inverted.png)
string(REGEX MATCHALL "${heavy_libraries}" heavy "${objects};${inverted}")
if(heavy)
  message(FATAL_ERROR "--version or invert loads ${heavy}:\n${objects}\n${inverted}")
endif()
execute_process(COMMAND ${TOOL} invert ${WORK}/demo/sample.png -o ${WORK}/sample.heic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "writing a HEIF failed")
endif()
loaded_objects(read_heif ${TOOL} invert ${WORK}/sample.heic -o ${WORK}/from-heif.png)
if(NOT read_heif MATCHES "libheif" OR read_heif MATCHES "lib(jxl|raw)")
  message(FATAL_ERROR "a HEIF read loads: ${read_heif}")
endif()

# A tool without its format modules names the file and the module and
# fails, writing nothing; so does one beside a module of another build, or
# beside a shared object that is no format module.
execute_process(COMMAND ${alone} invert ${WORK}/sample.heic -o ${WORK}/alone.png
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
expect_one_line_failure("a HEIF read without the module" "${status}" "${said}"
    "^zuzuviz: [^\n]*sample\\.heic: unsupported: HEIF and AVIF without their codec module: zuzuviz-codecs-heif\\.so is not in ${WORK}/alone/")
execute_process(COMMAND ${alone} invert ${WORK}/demo/sample.png -o ${WORK}/alone.avif
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
expect_one_line_failure("an AVIF write without the module" "${status}" "${said}"
    "sample\\.png: cannot encode [^\n]*alone\\.avif: .*without their codec module")
file(GLOB left ${WORK}/alone.* ${WORK}/.alone* ${WORK}/.*zuzuviz-tmp)
if(left)
  message(FATAL_ERROR "a failed read or write without the module left ${left}")
endif()

file(WRITE ${WORK}/garbage.so "not an object")
foreach(stranger foreign:${FOREIGN_MODULE}:comes\ from\ another\ build
                 not-a-module:${NOT_A_MODULE}:is\ not\ a\ zuzuviz\ format\ module
                 garbage:${WORK}/garbage.so:cannot\ load)
  string(REPLACE ":" ";" stranger "${stranger}")
  list(GET stranger 0 folder)
  list(GET stranger 1 module)
  list(GET stranger 2 words)
  file(MAKE_DIRECTORY ${WORK}/${folder})
  file(COPY ${TOOL} DESTINATION ${WORK}/${folder})
  configure_file(${module} ${WORK}/${folder}/zuzuviz-codecs-heif.so COPYONLY)
  execute_process(COMMAND ${WORK}/${folder}/${name} invert ${WORK}/sample.heic -o ${WORK}/${folder}.png
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  expect_one_line_failure("a HEIF read beside ${module}" "${status}" "${said}"
      "sample\\.heic: unsupported: HEIF and AVIF without their codec module: ([^\n]*zuzuviz-codecs-heif\\.so )?${words}")
endforeach()
