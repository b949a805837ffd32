# Writes the Debian changelog of this release, gzipped as Debian keeps it,
# from the release's entry in CHANGELOG.md ("## X.Y.Z (YYYY-MM-DD)"), which
# must exist: a release is not packaged without its entry.
#   cmake -DCHANGELOG=CHANGELOG.md -DVERSION=1.0.0 -DMAINTAINER="..." -DOUTPUT=changelog.gz
#         -P debian_changelog.cmake
cmake_minimum_required(VERSION 3.16)
file(READ "${CHANGELOG}" text)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT text MATCHES "\n## ${version_pattern} \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)\n")
  message(FATAL_ERROR "${CHANGELOG} has no entry '## ${VERSION} (YYYY-MM-DD)' for this release")
endif()
set(day ${CMAKE_MATCH_1})
execute_process(COMMAND date -u -R -d "${day} 12:00" OUTPUT_VARIABLE date RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the release date ${day}")
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(plain "${folder}/changelog")
file(WRITE "${plain}" "zuzuviz (${VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${VERSION}: see /usr/share/doc/zuzuviz/CHANGELOG.md.\n\n"
     " -- ${MAINTAINER}  ${date}\n")
# -n: no name or time stamp in the gzip header, so the bytes depend on the
# text alone.
execute_process(COMMAND gzip -9n -c "${plain}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
