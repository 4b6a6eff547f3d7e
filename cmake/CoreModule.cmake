# filamorph_module(FOLDER [DEPENDENCIES...]) builds a static library from every
# source directly in FOLDER/ (a sub-folder such as reconstruct/sweeps is a
# library of its own). Libraries are named after their folder, fm_ and the
# path with underscores: reconstruct/sweeps gives fm_reconstruct_sweeps.
# Dependencies are folders too.
function(filamorph_module_target folder out)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} fm_${name} PARENT_SCOPE)
endfunction()

function(filamorph_module folder)
  filamorph_module_target(${folder} target)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARGN)
    filamorph_module_target(${dep} dep_target)
    target_link_libraries(${target} ${scope} ${dep_target})
  endforeach()
endfunction()
