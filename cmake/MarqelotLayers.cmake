# Folders are layers, and each layer folder is one library. A library sees only its own headers
# and those of the libraries it links: its folder is staged under the build tree's include/<name>/
# at its path from the source root (a symbolic link), and that staging directory is the
# library's only include path. Sources keep writing root-relative includes
# ("platform/core/clock.h", "viewer/page/memv_page.h"), and an include of a layer that is not
# below fails to compile with "No such file".

# marqelot_stage(TARGET FOLDER): gives TARGET the headers of FOLDER (a path from the source
# root), and nothing else of the tree.
function(marqelot_stage target folder)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  set(stage ${PROJECT_BINARY_DIR}/include/${key})
  set(link ${stage}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${stage})
  elseif(type MATCHES "LIBRARY")
    target_include_directories(${target} PUBLIC ${stage})
  else()
    target_include_directories(${target} PRIVATE ${stage})
  endif()
endfunction()

# marqelot_library(NAME [SOURCES file...] [DEPS library...]): the layer library of the
# current folder. Without sources it is header-only.
function(marqelot_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  marqelot_stage(${name} ${folder})
endfunction()

# marqelot_stage_files(TARGET FILE...): gives the interface library TARGET these headers alone
# (paths from the source root), each staged at its own path under the build tree's
# include/files_<TARGET>/: a seam that is a chosen set of the headers of lower layers, so that
# what links only TARGET cannot include the rest of those layers.
function(marqelot_stage_files target)
  set(stage ${PROJECT_BINARY_DIR}/include/files_${target})
  # Staged afresh at each configure, so that a header taken off the list is gone.
  file(REMOVE_RECURSE ${stage})
  foreach(file ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "${target}: no header ${file}")
    endif()
    set(link ${stage}/${file})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${file} ${link} SYMBOLIC)
  endforeach()
  target_include_directories(${target} INTERFACE ${stage})
endfunction()
