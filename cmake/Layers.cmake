# Each target sees only the headers that its folder's row of cmake/Layers.txt allows.
# Includes keep the form "folder/Header.h"; instead of the source root, a target's include
# path holds a tree in the build folder, layers/<row>/, whose entries are symbolic links
# to just the allowed folders and headers of the source tree. Behind it comes
# layers/outside/, which has a stub of every header of the project: a header that the
# tree does not offer is found there and stops the compile with an #error that names it.
# quorvel_layer(target) gives a target its tree; quorvel_library, quorvel_test and
# quorvel_bench call it.

set(QUORVEL_LAYERS_TABLE ${CMAKE_SOURCE_DIR}/cmake/Layers.txt)
set(QUORVEL_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORVEL_LAYERS_TABLE})

# Read the table: QUORVEL_LAYER_ROWS lists the folders, QUORVEL_LAYER_ROW_<id> holds a
# row's entries as written (@references resolved later).
file(STRINGS ${QUORVEL_LAYERS_TABLE} _quorvel_lines)
set(QUORVEL_LAYER_ROWS)
foreach(_line IN LISTS _quorvel_lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(STRIP "${_line}" _line)
  if(_line STREQUAL "")
    continue()
  endif()
  if(NOT _line MATCHES "^([^: \t]+)[ \t]*:(.*)$")
    message(FATAL_ERROR "cmake/Layers.txt: not a row: ${_line}")
  endif()
  string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" _id)
  separate_arguments(QUORVEL_LAYER_ROW_${_id} UNIX_COMMAND "${CMAKE_MATCH_2}")
  list(APPEND QUORVEL_LAYER_ROWS ${CMAKE_MATCH_1})
endforeach()

# _quorvel_layer_entries(row out): the row's entries with every @folder replaced by that
# folder's entries.
function(_quorvel_layer_entries row out)
  string(MAKE_C_IDENTIFIER "${row}" id)
  set(entries)
  foreach(entry IN LISTS QUORVEL_LAYER_ROW_${id})
    if(entry MATCHES "^@(.+)$")
      set(target ${CMAKE_MATCH_1})
      if(NOT target IN_LIST QUORVEL_LAYER_ROWS)
        message(FATAL_ERROR "cmake/Layers.txt: ${row} refers to @${target}, which has no row")
      endif()
      if(target IN_LIST _quorvel_layer_stack)
        message(FATAL_ERROR "cmake/Layers.txt: the rows of ${row} and ${target} refer to each other")
      endif()
      set(_quorvel_layer_stack ${_quorvel_layer_stack} ${row})
      _quorvel_layer_entries(${target} more)
      list(APPEND entries ${more})
    else()
      list(APPEND entries ${entry})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES entries)
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# _quorvel_layer_tree(row out): makes layers/<row>/ (once per configure) and returns it.
function(_quorvel_layer_tree row out)
  string(REPLACE "/" "." name "${row}")
  set(tree ${QUORVEL_LAYERS_DIR}/${name})
  set(${out} ${tree} PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY QUORVEL_LAYER_MADE_${name})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY QUORVEL_LAYER_MADE_${name} TRUE)

  # Links to make: "folder/*" stands for each file at the folder's root; an entry that
  # lies inside another entry is already reachable through it.
  _quorvel_layer_entries(${row} entries)
  set(links)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^(.*)/\\*$")
      file(GLOB files LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1}/*)
      list(APPEND links ${files})
    else()
      list(APPEND links ${entry})
    endif()
  endforeach()
  set(kept)
  foreach(link IN LISTS links)
    set(inside FALSE)
    foreach(other IN LISTS links)
      string(LENGTH "${other}/" length)
      string(SUBSTRING "${link}" 0 ${length} start)
      if(start STREQUAL "${other}/")
        set(inside TRUE)
      endif()
    endforeach()
    if(NOT inside)
      list(APPEND kept ${link})
    endif()
  endforeach()
  list(SORT kept)

  # Rebuild the tree only when its links change. Removing it removes the links, never
  # what they point to.
  set(stamp ${tree}/.links)
  set(content "${CMAKE_SOURCE_DIR}: ${kept}")
  if(EXISTS ${stamp})
    file(READ ${stamp} old)
    if(old STREQUAL "${content}")
      return()
    endif()
  endif()
  file(REMOVE_RECURSE ${tree})
  foreach(link IN LISTS kept)
    get_filename_component(parent ${tree}/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${link} ${tree}/${link} SYMBOLIC)
  endforeach()
  file(WRITE ${stamp} "${content}")
endfunction()

# The stubs of layers/outside/: one for every header of the folders that the table
# names, removed again when their header goes.
set(_quorvel_tops)
foreach(_row IN LISTS QUORVEL_LAYER_ROWS)
  string(REGEX REPLACE "/.*" "" _top "${_row}")
  list(APPEND _quorvel_tops ${_top})
endforeach()
list(REMOVE_DUPLICATES _quorvel_tops)
set(_quorvel_globs)
foreach(_top IN LISTS _quorvel_tops)
  list(APPEND _quorvel_globs ${CMAKE_SOURCE_DIR}/${_top}/*.h)
endforeach()
file(GLOB_RECURSE _quorvel_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${_quorvel_globs})
set(QUORVEL_LAYERS_OUTSIDE ${QUORVEL_LAYERS_DIR}/outside)
foreach(_header IN LISTS _quorvel_headers)
  file(CONFIGURE OUTPUT ${QUORVEL_LAYERS_OUTSIDE}/${_header} CONTENT
    "#error \"this target may not include ${_header}: see its folder's row in cmake/Layers.txt\"\n")
endforeach()
file(GLOB_RECURSE _quorvel_stubs LIST_DIRECTORIES false RELATIVE ${QUORVEL_LAYERS_OUTSIDE} ${QUORVEL_LAYERS_OUTSIDE}/*)
foreach(_stub IN LISTS _quorvel_stubs)
  if(NOT _stub IN_LIST _quorvel_headers)
    file(REMOVE ${QUORVEL_LAYERS_OUTSIDE}/${_stub})
  endif()
endforeach()

# quorvel_layer(target): the include tree of the row of the folder whose CMakeLists.txt
# defines the target (the deepest folder with a row), then the stubs.
function(quorvel_layer target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(row ${folder})
  while(NOT row IN_LIST QUORVEL_LAYER_ROWS)
    if(NOT row MATCHES "/")
      message(FATAL_ERROR "cmake/Layers.txt has no row for ${folder}, where ${target} is defined")
    endif()
    get_filename_component(row ${row} DIRECTORY)
  endwhile()
  _quorvel_layer_tree(${row} tree)
  target_include_directories(${target} PRIVATE ${tree} ${QUORVEL_LAYERS_OUTSIDE})
endfunction()
