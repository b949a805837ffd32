# The import graph of the library points one way: image -> dib -> platform.
# Fails on any include of a project header from a folder above the one
# that includes it.
#   cmake -DSOURCE_DIR=<project> -P check_include_graph.cmake
cmake_minimum_required(VERSION 3.16)
set(above_platform dib image tone exports toolbox codecs cli)
set(above_dib image tone exports toolbox codecs cli)
set(above_image exports toolbox codecs cli)

set(faults)
foreach(folder platform dib image)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^/\"]+)/.*$" "\\1" target "${line}")
      if(target IN_LIST above_${folder})
        list(APPEND faults "${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "includes that point up the layers:\n  ${listed}")
endif()
message(STATUS "platform, dib and image include nothing above them")
