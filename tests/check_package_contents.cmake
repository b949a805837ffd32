# check_package_contents(DEB ROOT): what the Debian package must hold, ROOT
# being its files unpacked.
function(check_package_contents deb root)
  execute_process(COMMAND dpkg-deb -f ${deb} Package Version Architecture Depends
                  OUTPUT_VARIABLE control RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -f ${deb} failed")
  endif()
  # Dependencies found by dpkg-shlibdeps: the C library and the codecs',
  # those of the format modules among them.
  foreach(field "Package: zuzuviz" "Version: ${VERSION}" "Architecture: amd64" "libc6 " "libspng0 " "libtiff6 "
                "libheif1 " "libjxl0.7 " "libraw20 " "fonts-dejavu-core")
    string(FIND "${control}" "${field}" at)
    if(at LESS 0)
      message(FATAL_ERROR "the package's control lacks '${field}':\n${control}")
    endif()
  endforeach()
  foreach(file usr/bin/zuzuviz usr/share/doc/zuzuviz/copyright usr/share/doc/zuzuviz/changelog.gz
               usr/share/doc/zuzuviz/README.md usr/share/doc/zuzuviz/CHANGELOG.md
               usr/include/zuzuviz/version.h usr/share/man/man1/zuzuviz.1.gz
               usr/share/man/man1/zuzuviz-enhance.1.gz usr/share/bash-completion/completions/zuzuviz)
    if(NOT EXISTS ${root}/${file})
      message(FATAL_ERROR "the package lacks /${file}")
    endif()
  endforeach()
  # The tool's parts: the sheets' and the format modules, and the server.
  foreach(part zuzuviz-sheets.so zuzuviz-codecs-heif.so zuzuviz-codecs-jxl.so zuzuviz-codecs-raw.so zuzuviz-serve)
    file(GLOB found ${root}/usr/lib/*/zuzuviz/${part})
    if(NOT found)
      message(FATAL_ERROR "the package lacks /usr/lib/<triplet>/zuzuviz/${part}")
    endif()
  endforeach()
  file(GLOB_RECURSE libraries RELATIVE ${root} ${root}/usr/lib/*.so.${VERSION})
  list(SORT libraries)
  list(LENGTH libraries count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected the two shared libraries in the package, found: ${libraries}")
  endif()
endfunction()
