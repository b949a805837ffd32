# Builds hosts against an installed zuzuviz and runs them:
#   FROM=install  `cmake --install` into a scratch prefix, then uninstalled
#                 again, which must leave no file behind;
#   FROM=package  the Debian package made by CPack, unpacked with dpkg -x
#                 into a folder of its own (its files moved off /usr).
# Every installed header must compile on its own; the hosts are built with
# find_package(zuzuviz) and with both .pc files.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

if(FROM STREQUAL "install")
  set(prefix ${WORK_DIR}/prefix)
  # The scratch install writes the tree's manifest; the user's is put back.
  set(manifest ${BUILD_DIR}/install_manifest.txt)
  if(EXISTS ${manifest})
    file(RENAME ${manifest} ${WORK_DIR}/users_manifest.txt)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  file(RENAME ${manifest} ${WORK_DIR}/install_manifest.txt)
  if(EXISTS ${WORK_DIR}/users_manifest.txt)
    file(RENAME ${WORK_DIR}/users_manifest.txt ${manifest})
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${err}")
  endif()
elseif(FROM STREQUAL "package")
  run(${CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/deb)
  file(GLOB debs ${WORK_DIR}/deb/*.deb)
  list(LENGTH debs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb from CPack, found: ${debs}")
  endif()
  run(dpkg-deb -x ${debs} ${WORK_DIR}/unpacked)
  set(prefix ${WORK_DIR}/unpacked/usr)
  set(DEB ${debs})
else()
  message(FATAL_ERROR "FROM must be install or package, not '${FROM}'")
endif()

find_program(C_COMPILER NAMES cc gcc REQUIRED)
find_program(PKG_CONFIG pkg-config REQUIRED)
# lib/ or the multiarch lib/<triplet>/: where the .pc files are.
file(GLOB_RECURSE pc_files ${prefix}/zuzuviz.pc)
if(NOT pc_files)
  message(FATAL_ERROR "no zuzuviz.pc under ${prefix}")
endif()
get_filename_component(pcdir ${pc_files} DIRECTORY)
get_filename_component(libdir ${pcdir} DIRECTORY)

# Each public header compiles alone: none needs a header that is not installed.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*.h)
foreach(header IN LISTS headers)
  file(WRITE ${WORK_DIR}/header.cpp "#include <${header}>\n")
  run(${C_COMPILER} -x c++ -std=c++17 -fsyntax-only -I${prefix}/include -I${prefix}/include/zuzuviz
      ${WORK_DIR}/header.cpp)
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/package_host -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
if(NOT EXISTS ${WORK_DIR}/host/package_toolbox_host)
  message(FATAL_ERROR "the toolbox host was not built against the installed package")
endif()
foreach(host package_host package_classes_host package_toolbox_host)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK_DIR}/host/${host})
endforeach()

# The .pc files, wherever the tree was moved.
set(ENV{PKG_CONFIG_PATH} ${pcdir})
foreach(pair "zuzuviz;package_host" "zuzuviz-toolbox;package_toolbox_host")
  list(GET pair 0 module)
  list(GET pair 1 host)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${module}
                  OUTPUT_VARIABLE flags RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know ${module}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${C_COMPILER} ${SOURCE_DIR}/examples/package_host/${host}.c ${flags} -o ${WORK_DIR}/pc_${host})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK_DIR}/pc_${host})
endforeach()

if(FROM STREQUAL "install")
  run(${CMAKE_COMMAND} -DMANIFEST=${WORK_DIR}/install_manifest.txt -P ${SOURCE_DIR}/cmake/uninstall.cmake)
  file(GLOB_RECURSE left ${prefix}/*)
  if(left)
    message(FATAL_ERROR "uninstall left files behind: ${left}")
  endif()
else()
  include(${CMAKE_CURRENT_LIST_DIR}/check_package_contents.cmake)
  check_package_contents(${DEB} ${WORK_DIR}/unpacked)
endif()
