# The import graph of the project points one way, from the bottom up:
#
#   platform -> dib -> image -> tone -> toolbox, exports -> codecs -> files -> cli, python, web
#
# A folder includes its own headers and the face of folders below it, never
# a folder above it or beside it on the same step, and never another
# folder's private headers.  Fails with every such include listed.
#   cmake -DSOURCE_DIR=<project> -P check_include_graph.cmake
# Tests, benchmarks, fuzz targets and examples stand outside the graph.
cmake_minimum_required(VERSION 3.16)

# Each folder with its step; folders on one step never include each other.
set(step_platform 0)
set(step_dib 1)
set(step_image 2)
set(step_tone 3)
set(step_toolbox 4)
set(step_exports 4)
set(step_codecs 5)
set(step_files 6)
set(step_cli 7)
set(step_python 7)
set(step_web 7)
set(folders platform dib image tone toolbox exports codecs files cli python web)

# What each folder offers the folders above it: a list of regular
# expressions on the header's path inside the folder.  The rest is its own.
# The C++ classes' folders offer every header at their top (they are
# installed as the classes' headers); the toolbox offers only its public
# header in include/; the tool, the package and the page offer nothing.
set(face_platform "^win32\\.h$" "^dib_arithmetic\\.h$" "^test_controls\\.h$")
set(face_dib "^[^/]+\\.h$")
set(face_image "^[^/]+\\.h$")
set(face_tone "^[^/]+\\.h$")
set(face_exports "^[^/]+\\.h$")
set(face_toolbox)
set(face_codecs
    "^(bmp_codec|bmp_layouts|byte_buffer|codec_status|exif_metadata|exif_orientation|jpeg_codec|png_codec)\\.h$"
    "^(tiff_codec|webp_codec|picture|picture_channels|picture_compose|picture_depth|picture_geometry)\\.h$"
    "^(picture_resample|picture_samples)\\.h$"
    "^(gif_codec|heif_codec|jxl_codec|raw_codec|format_modules)\\.h$")
set(face_files "^files\\.h$" "^messages\\.h$")
set(face_cli)
set(face_python)
set(face_web)

# The public headers in include/zuzuviz/, each the face of one folder.
set(public_zuzuviz_win32.h platform)
set(public_zuzuviz.h exports)
set(public_toolbox.h toolbox)
set(public_toolbox.hpp toolbox)
# Made by the build from the project's version, below every folder.
set(public_version.h platform)

# The folder and the header path inside it that an include names, or
# nothing for a header from outside the project.
function(resolve_include source text out_folder out_path)
  set(${out_folder} "" PARENT_SCOPE)
  set(${out_path} "" PARENT_SCOPE)
  if(text MATCHES "^zuzuviz/(.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(DEFINED public_${name})
      set(${out_folder} "${public_${name}}" PARENT_SCOPE)
      set(${out_path} "public" PARENT_SCOPE)
    else()
      set(${out_folder} "include" PARENT_SCOPE)
      set(${out_path} "${text}" PARENT_SCOPE)
    endif()
  elseif(text MATCHES "^([^/]+)/(.+)$" AND CMAKE_MATCH_1 IN_LIST folders)
    set(${out_folder} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${out_path} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endif()
endfunction()

set(faults)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/include/zuzuviz/*.h ${SOURCE_DIR}/include/zuzuviz/*.hpp)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.c
       ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()

foreach(source IN LISTS sources)
  if(source MATCHES "^include/zuzuviz/(.+)$")
    set(own "${public_${CMAKE_MATCH_1}}")
  else()
    string(REGEX REPLACE "/.*$" "" own "${source}")
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]+)[\">].*$" "\\1" text "${line}")
    resolve_include("${source}" "${text}" folder path)
    if(folder STREQUAL "" OR folder STREQUAL own)
      continue()
    endif()
    if(folder STREQUAL "include")
      list(APPEND faults "${source}: ${text}: not a public header of the project")
    elseif(NOT step_${folder} LESS step_${own})
      list(APPEND faults "${source}: ${text}: ${folder} is not below ${own}")
    elseif(NOT path STREQUAL "public")
      set(offered FALSE)
      foreach(pattern IN LISTS face_${folder})
        if(path MATCHES "${pattern}")
          set(offered TRUE)
        endif()
      endforeach()
      if(NOT offered)
        list(APPEND faults "${source}: ${text}: private to ${folder}")
      endif()
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "includes against the layers (platform -> dib -> image -> tone -> toolbox, exports -> "
                      "codecs -> files -> cli, python, web):\n  ${listed}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files include down the layers only, and only the faces of the folders below them")
