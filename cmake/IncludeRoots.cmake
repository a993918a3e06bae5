# Include roots: each layer compiles against a directory of its own that holds only what it may include,
# so an include that points up (the engine naming the framework, the engine library naming a backend) does
# not compile. A root is made at configure time of symbolic links into the source tree, keeping the
# "engine/...", "framework/..." and "game/..." include paths:
#   build/include-roots/engine/engine/core -> <source>/engine/core
# Targets add the roots of their layer and the layers below; apps and tests keep the source root.

# twirlo_include_root(<name> <path>...): makes <build>/include-roots/<name> holding a link for each source
# path (relative to the project root) and sets TWIRLO_INCLUDE_ROOT_<name> to it.
function(twirlo_include_root name)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  foreach(path IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "twirlo_include_root(${name}): ${path} is not a folder of the source tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  set(TWIRLO_INCLUDE_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()
