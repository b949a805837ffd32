# lintian on the Debian package: no error.  The warnings it prints are the
# ones docs/packaging.md lists as kept, with why.
file(GLOB debs ${PACKAGE_DIR}/*.deb)
if(NOT debs)
  message(FATAL_ERROR "no package in ${PACKAGE_DIR}")
endif()
execute_process(COMMAND ${LINTIAN} --no-tag-display-limit ${debs}
                OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
message("${report}")
if(report MATCHES "(^|\n)E: " OR NOT status EQUAL 0)
  message(FATAL_ERROR "lintian reports errors (exit ${status}):\n${errors}")
endif()
