# Writes a C++ source holding files as byte arrays, with a table of their
# names and content types, so that a program needs none of them at run time.
#   cmake -DOUTPUT=assets.cpp -DHEADER=cli/serve/web_assets.h -DNAMESPACE=zuzuviz::cli
#         -DFILES="dir/a.html;dir/b.js" -P embed_files.cmake
# Each file is named by its file name alone.
cmake_minimum_required(VERSION 3.16)

function(content_type name out)
  get_filename_component(extension "${name}" LAST_EXT)
  string(TOLOWER "${extension}" extension)
  set(type "application/octet-stream")
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(extension STREQUAL ".svg")
    set(type "image/svg+xml")
  elseif(extension STREQUAL ".png")
    set(type "image/png")
  endif()
  set(${out} "${type}" PARENT_SCOPE)
endfunction()

set(source "// Made by cmake/embed_files.cmake from the files it names: do not edit.\n")
string(APPEND source "#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  file(READ "${file}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  # Lines of 24 bytes keep the source readable by editors.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
  content_type("${name}" type)
  string(APPEND source "// ${name}\nconst unsigned char kFile${index}[] = {\n    ${bytes}0x00};\n\n")
  string(APPEND table "    {\"${name}\", \"${type}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "const WebAsset kAssets[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND source "const WebAsset* FindWebAsset(const std::string& name) {\n")
string(APPEND source "    for (const WebAsset& asset : kAssets) {\n")
string(APPEND source "        if (name == asset.name) return &asset;\n    }\n    return nullptr;\n}\n\n")
string(APPEND source "}  // namespace ${NAMESPACE}\n")

# Rewritten only when it changes, so that a build after an unchanged run
# compiles nothing.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
