# Writes the Debian changelog of this release, gzipped as Debian keeps it;
# the release's own notes are CHANGELOG.md beside it.
#   cmake -DVERSION=1.0.0 -DDATE=2027-01-02 -DMAINTAINER="..." -DOUTPUT=changelog.gz
#         -P debian_changelog.cmake
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND date -u -R -d "${DATE} 12:00" OUTPUT_VARIABLE date RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the release date ${DATE}")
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
