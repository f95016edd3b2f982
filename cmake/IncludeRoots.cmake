# Each folder's target gets an include root of its own in the build tree, holding nothing but a
# link to that folder. `#include "playback/X.h"` then resolves only for a target that links
# orvex_playback, so an include against the folder arrows fails to compile.
function(orvex_include_root target folder)
  string(REPLACE "/" "-" root_name ${folder})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${root_name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  # Replaces whatever the folder's target exposed before, so only the root is seen.
  set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES ${root})
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${root})
endfunction()
