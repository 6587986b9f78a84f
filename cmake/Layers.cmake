# The folder order (cmake/layers.txt) as the build applies it.
#
# qp_add_layer(<folder>[/<subfolder>])
#
# add_subdirectory() for a folder of the tree, after checking that its
# top-level folder has a line in cmake/layers.txt and that no folder added
# before it lies below it in that order. A macro, not a function: variables a
# folder sets in its parent scope reach the top directory.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/layers.txt qp_layers REGEX "^[^#]")
# A changed order configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
set(qp_last_layer -1)
set(qp_last_layer_name "")

macro(qp_add_layer folder)
  string(REGEX MATCH "^[^/]+" qp_layer_top "${folder}")
  list(FIND qp_layers "${qp_layer_top}" qp_layer_rank)
  if(qp_layer_rank EQUAL -1)
    message(FATAL_ERROR "${qp_layer_top}/ has no line in cmake/layers.txt: add it there, at "
      "its place in the folder order")
  endif()
  if(qp_layer_rank LESS qp_last_layer)
    message(FATAL_ERROR "${folder} is added after ${qp_last_layer_name}, which lies above it in "
      "cmake/layers.txt: add the folders in that order")
  endif()
  set(qp_last_layer ${qp_layer_rank})
  set(qp_last_layer_name "${folder}")
  add_subdirectory(${folder})
endmacro()
