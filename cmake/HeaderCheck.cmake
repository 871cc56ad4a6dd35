# pelora_header_check(<package>)
#
# Compiles generated sources that include every header of the modules of
# <package> together, as part of the normal build. Two modules that define the
# same name (a helper trait, a token class) then fail the build where the
# collision is made, not later in the first feature that needs both headers.
# A package of more than `headers_per_source` headers is checked in several
# sources, whole modules each in the order of their names, so that no one
# source outgrows the time and memory a source may take to compile; names
# are then checked against those of the modules in the same source.
set(headers_per_source 125)
function(pelora_header_check package)
  set(sources_root "${CMAKE_SOURCE_DIR}/${package}/Sources")
  file(GLOB module_dirs LIST_DIRECTORIES true "${sources_root}/*")
  list(SORT module_dirs)
  # The precompiled header of a Qt target brings Qt's `emit` macro before any
  # of these headers, where the members of that name (the undo stack's,
  # oneTBB's) would meet it; their users include them before Qt's headers or
  # hold the macro back, and no header uses the keyword.
  set(prelude "#undef emit\n")
  set(includes "")
  set(count 0)
  set(part 0)
  set(sources "")
  set(modules "")
  # Writes the includes gathered so far as the next source; written only when
  # its list changes, so a configure does not force a rebuild.
  macro(write_part)
    if(count GREATER 0)
      math(EXPR part "${part} + 1")
      set(source "${CMAKE_BINARY_DIR}/header-check/${package}-${part}.cpp")
      file(CONFIGURE OUTPUT "${source}"
           CONTENT "// Generated: headers of the ${package} package, included together.\n${prelude}${includes}"
           @ONLY)
      list(APPEND sources "${source}")
      set(includes "")
      set(count 0)
    endif()
  endmacro()
  foreach(dir IN LISTS module_dirs)
    get_filename_component(module "${dir}" NAME)
    if(NOT IS_DIRECTORY "${dir}" OR NOT TARGET ${module})
      continue()
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${sources_root}" "${dir}/*.h")
    list(SORT headers)
    list(LENGTH headers module_headers)
    math(EXPR after "${count} + ${module_headers}")
    if(after GREATER headers_per_source)
      write_part()
    endif()
    foreach(header IN LISTS headers)
      string(APPEND includes "#include \"${header}\"\n")
    endforeach()
    math(EXPR count "${count} + ${module_headers}")
    list(APPEND modules ${module})
  endforeach()
  write_part()
  if(NOT modules)
    return()
  endif()
  set(target "${package}-headers-together")
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PRIVATE ${modules})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  # It only parses: built quickly, it takes the precompiled header of the
  # standard library, Qt and the common project headers that its package's
  # links reach, as the package's sources do, instead of parsing them again.
  pelora_build_quickly(${target})
endfunction()
