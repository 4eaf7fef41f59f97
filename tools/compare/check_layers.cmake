# The layers of apsp-compare, checked: a file may include headers of its own layer and of the
# layers below it, never of one above. Run by CTest:
#
#   cmake -DROOT=tools/compare -DLAYERS=text,stats,model,... -P check_layers.cmake
#
# LAYERS lists the layers from the bottom up (tools/compare/CMakeLists.txt states the order
# once; docs/design.md draws it). A file's layer is its folder under ROOT; the files directly
# in ROOT are each a layer of their own, named by the file's stem (text.h, text.cpp: "text").
# Every folder and root file must be a layer, so that a new one is placed before it is used.
# Fails with one line per upward include, naming the file, the line and both layers.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT OR NOT DEFINED LAYERS)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR -DLAYERS=a,b,... -P check_layers.cmake")
endif()
string(REPLACE "," ";" LAYERS "${LAYERS}")

# The layer of a path relative to ROOT ("present/views.h" -> present, "text.h" -> text).
function(layer_of relative result)
  string(FIND "${relative}" "/" slash)
  if(slash EQUAL -1)
    string(REGEX REPLACE "\\.[^.]*$" "" layer "${relative}")
  else()
    string(SUBSTRING "${relative}" 0 ${slash} layer)
  endif()
  set(${result} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT sources)
set(problems "")
foreach(relative IN LISTS sources)
  layer_of("${relative}" own)
  list(FIND LAYERS "${own}" own_rank)
  if(own_rank EQUAL -1)
    list(APPEND problems "${relative}: '${own}' is not a layer: place it in the order")
    continue()
  endif()
  file(STRINGS "${ROOT}/${relative}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"tools/compare/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"tools/compare/([^\"]*)\".*$" "\\1" header
                         "${line}")
    layer_of("${header}" used)
    list(FIND LAYERS "${used}" used_rank)
    if(used_rank EQUAL -1)
      list(APPEND problems "${relative}: includes ${header}, of no layer")
    elseif(used_rank GREATER own_rank)
      list(APPEND problems
           "${relative}: includes ${header}: ${own} must not use ${used}, a layer above it")
    endif()
  endforeach()
endforeach()

list(LENGTH sources checked)
if(checked EQUAL 0)
  message(FATAL_ERROR "no source files under ${ROOT}")
endif()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "includes against the layers (${LAYERS}):\n${text}")
endif()
message(STATUS "${checked} files, every include within its layer or below")
