# The documents every install carries, and `make package`: the Debian
# package of the tool, the libraries, their headers and the CMake and
# pkg-config files, with its dependencies computed by dpkg-shlibdeps.
set(ZUZUVIZ_PACKAGE_MAINTAINER "zuzuviz developers <maintainers@zuzuviz.org>" CACHE STRING
    "Maintainer of the Debian package, as 'Name <address>'")

# The release's date, from its entry in CHANGELOG.md ("## X.Y.Z (YYYY-MM-DD)"),
# which must exist: the manual pages and the Debian changelog carry it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md zuzuviz_changes)
string(REPLACE "." "\\." zuzuviz_version_pattern "${PROJECT_VERSION}")
if(NOT zuzuviz_changes MATCHES "\n## ${zuzuviz_version_pattern} \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)\n")
  message(FATAL_ERROR "CHANGELOG.md has no entry '## ${PROJECT_VERSION} (YYYY-MM-DD)' for this version")
endif()
set(ZUZUVIZ_RELEASE_DATE ${CMAKE_MATCH_1})

set(ZUZUVIZ_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${ZUZUVIZ_DEBIAN_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DDATE=${ZUZUVIZ_RELEASE_DATE}
            "-DMAINTAINER=${ZUZUVIZ_PACKAGE_MAINTAINER}" -DOUTPUT=${ZUZUVIZ_DEBIAN_CHANGELOG}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
    VERBATIM)
add_custom_target(zuzuviz_documents ALL DEPENDS ${ZUZUVIZ_DEBIAN_CHANGELOG})
install(FILES README.md CHANGELOG.md ${ZUZUVIZ_DEBIAN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuzuviz)
set(CPACK_PACKAGE_VENDOR "the zuzuviz developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZUZUVIZ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tonal-range correction of pictures: tool, libraries and headers")
set(CPACK_PACKAGE_DESCRIPTION
    "zuzuviz counts a picture's histogram, finds its black and white points and\n"
    "rewrites the pixels so that the range between them fills the scale, on\n"
    "the channels together, per channel or keeping the brightness.\n"
    "\n"
    "This package holds the zuzuviz tool (BMP, PNG, JPEG, TIFF and WebP files\n"
    "at 8 and 16 bits, batches, reports and a levels page in the browser), the\n"
    "shared libraries libzuzuviz (the three enhancement exports on packed\n"
    "DIBs) and libzuzuviz_toolbox (the tone toolbox's C API), the static\n"
    "library of the C++ classes, and their headers, CMake and pkg-config files.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The sheets draw their text in DejaVu, which no library links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# The loader's cache follows through libc's ldconfig trigger, in place of
# the maintainer scripts CPack writes for it (removed after the build).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/drop_ldconfig_scripts.cmake)
include(CPack)
