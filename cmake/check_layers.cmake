# Checks every include against the link graph. Run as:
#   cmake -DSOURCE_DIR=<checkout> -DLAYERS=<build>/layers.cmake [-DSTAMP=<file>]
#         -P cmake/check_layers.cmake
# LAYERS, written at configure time by cmake/layers.cmake, names each
# target's sources and the project targets it links. The rules follow:
# - A header belongs to the target that compiles the .cpp of the same name
#   beside it, else to the target whose sources stand in its folder (of
#   several, the one that all the others link).
# - A file may include the headers of its own target and of the targets that
#   target links, directly or through others; nothing else. So a library
#   folder sees only the folders below it, and a test binary only what it
#   links.
# - A header that no target owns (a test fixture under tests/support/, a
#   helper shared by the benchmarks) may be included from its own top
#   folder only (tests/, bench/), and its includes are checked as part of
#   each file that includes it.
# - Includes in quotes name the header by its path from the top of the
#   checkout ("kiosk/data/data_file.h").
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<checkout> -DLAYERS=<build>/layers.cmake -P check_layers.cmake")
endif()
include(${LAYERS})

function(key out path)
  string(MAKE_C_IDENTIFIER "${path}" id)
  set(${out} ${id} PARENT_SCOPE)
endfunction()

# Each target with everything it links, directly or not.
foreach(target IN LISTS layer_targets)
  set(closure ${target})
  set(queue ${layer_links_${target}})
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST closure)
      list(APPEND closure ${next})
      list(APPEND queue ${layer_links_${next}})
    endif()
  endwhile()
  set(closure_${target} ${closure})
endforeach()

# Which targets compile each source, and which have sources in each folder.
set(folders)
foreach(target IN LISTS layer_targets)
  foreach(source IN LISTS layer_sources_${target})
    key(k ${source})
    list(APPEND compiled_by_${k} ${target})
    get_filename_component(folder ${source} DIRECTORY)
    key(f "${folder}")
    if(NOT target IN_LIST folder_targets_${f})
      list(APPEND folder_targets_${f} ${target})
    endif()
    list(APPEND folders "${folder}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES folders)

# Of several targets, the one every other links; empty if there is none.
function(lowest out)
  set(found "")
  foreach(candidate IN LISTS ARGN)
    set(below_all TRUE)
    foreach(other IN LISTS ARGN)
      if(NOT candidate IN_LIST closure_${other})
        set(below_all FALSE)
      endif()
    endforeach()
    if(below_all)
      set(found ${candidate})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The target a header belongs to, or empty for a shared one.
function(header_owner out header)
  get_filename_component(folder ${header} DIRECTORY)
  get_filename_component(stem ${header} NAME_WE)
  if(folder)
    set(twin ${folder}/${stem}.cpp)
  else()
    set(twin ${stem}.cpp)
  endif()
  key(t ${twin})
  key(f "${folder}")
  if(compiled_by_${t})
    lowest(owner ${compiled_by_${t}})
  elseif(folder_targets_${f})
    lowest(owner ${folder_targets_${f}})
  else()
    set(owner "")
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

function(top_folder out path)
  string(REGEX REPLACE "/.*$" "" top "${path}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

set(violations "")
set(checked_shared "")

# Checks the includes of one file as a part of the target named.
function(check_file path target)
  file(STRINGS ${SOURCE_DIR}/${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT EXISTS ${SOURCE_DIR}/${header} OR IS_DIRECTORY ${SOURCE_DIR}/${header})
      string(APPEND violations "  ${path} includes \"${header}\", which is no path from the top of the checkout\n")
      continue()
    endif()
    header_owner(owner ${header})
    if(owner)
      if(NOT owner IN_LIST closure_${target})
        string(APPEND violations "  ${path} includes \"${header}\" of ${owner}, which ${target} does not link\n")
      endif()
      continue()
    endif()
    top_folder(from ${path})
    top_folder(to ${header})
    if(NOT from STREQUAL to)
      string(APPEND violations "  ${path} includes \"${header}\", a helper of ${to}/ only\n")
      continue()
    endif()
    if(NOT "${header}@${target}" IN_LIST checked_shared)
      list(APPEND checked_shared "${header}@${target}")
      set(checked_shared "${checked_shared}" PARENT_SCOPE)
      check_file(${header} ${target})
    endif()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
  set(checked_shared "${checked_shared}" PARENT_SCOPE)
endfunction()

foreach(target IN LISTS layer_targets)
  foreach(source IN LISTS layer_sources_${target})
    if(source MATCHES "\\.h$")
      continue()
    endif()
    check_file(${source} ${target})
  endforeach()
endforeach()
foreach(folder IN LISTS folders)
  file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
  foreach(header IN LISTS headers)
    header_owner(owner ${header})
    if(owner)
      check_file(${header} ${owner})
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that run against the layers (the links of the targets):\n${violations}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
