# pelora_header_check(<package>)
#
# Compiles one generated source that includes every header of every module of
# <package> together, as part of the normal build. Two modules that define the
# same name (a helper trait, a token class) then fail the build where the
# collision is made, not later in the first feature that needs both headers.
function(pelora_header_check package)
  set(sources_root "${CMAKE_SOURCE_DIR}/${package}/Sources")
  file(GLOB module_dirs LIST_DIRECTORIES true "${sources_root}/*")
  list(SORT module_dirs)
  set(includes "")
  set(modules "")
  foreach(dir IN LISTS module_dirs)
    get_filename_component(module "${dir}" NAME)
    if(NOT IS_DIRECTORY "${dir}" OR NOT TARGET ${module})
      continue()
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${sources_root}" "${dir}/*.h")
    list(SORT headers)
    foreach(header IN LISTS headers)
      string(APPEND includes "#include \"${header}\"\n")
    endforeach()
    list(APPEND modules ${module})
  endforeach()
  if(NOT modules)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/header-check/${package}.cpp")
  # The precompiled header of a Qt target brings Qt's `emit` macro before any
  # of these headers, where the members of that name (the undo stack's,
  # oneTBB's) would meet it; their users include them before Qt's headers or
  # hold the macro back, and no header uses the keyword.
  set(prelude "#undef emit\n")
  # Written only when the list changes, so a configure does not force a rebuild.
  file(CONFIGURE OUTPUT "${source}"
       CONTENT "// Generated: every header of the ${package} package, included together.\n${prelude}${includes}"
       @ONLY)
  set(target "${package}-headers-together")
  add_library(${target} OBJECT "${source}")
  target_link_libraries(${target} PRIVATE ${modules})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  # It only parses: built quickly, it takes the precompiled header of the
  # standard library, Qt and the common project headers that its package's
  # links reach, as the package's sources do, instead of parsing them again.
  pelora_build_quickly(${target})
endfunction()
