# Writes the toolbox header as a later release would have it: today's with
# one more option at the end of zuzuviz_options.
#   cmake -DHEADER=include/zuzuviz/toolbox.h -DOUTPUT=.../zuzuviz/toolbox.h -P add_option.cmake
file(READ ${HEADER} text)
set(end "} zuzuviz_options;")
string(FIND "${text}" "${end}" at)
if(at LESS 0)
  message(FATAL_ERROR "no '${end}' in ${HEADER}")
endif()
string(REPLACE "${end}" "    double added_option; /* 0: as before */\n${end}" text "${text}")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
