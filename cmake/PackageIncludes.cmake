# cmake -DROOT=<tree> -DPACKAGES=<a,b,...> -P PackageIncludes.cmake
#
# Fails, listing each offending line, when a source under <package>/Sources/
# includes a header of a module ("<Module>/...") whose package comes later in
# PACKAGES, the order of packages from the ground up. The links of modules
# are checked at configure time; this catches an include that reaches a
# header through the include folders of a link made for something else.

foreach(variable ROOT PACKAGES)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
string(REPLACE "," ";" order "${PACKAGES}")

# Each module's rank: the place of its package in the order.
foreach(package IN LISTS order)
  list(FIND order ${package} rank)
  file(GLOB module_dirs LIST_DIRECTORIES true "${ROOT}/${package}/Sources/*")
  foreach(dir IN LISTS module_dirs)
    if(IS_DIRECTORY "${dir}")
      get_filename_component(module "${dir}" NAME)
      set(rank_of_${module} ${rank})
      set(package_of_${module} ${package})
    endif()
  endforeach()
endforeach()

set(found "")
foreach(package IN LISTS order)
  list(FIND order ${package} rank)
  file(GLOB_RECURSE sources "${ROOT}/${package}/Sources/*.h" "${ROOT}/${package}/Sources/*.hpp"
                            "${ROOT}/${package}/Sources/*.cpp" "${ROOT}/${package}/Sources/*.c"
                            "${ROOT}/${package}/Sources/*.inc")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" module "${line}")
      if(DEFINED rank_of_${module} AND rank_of_${module} GREATER rank)
        file(RELATIVE_PATH where "${ROOT}" "${source}")
        string(APPEND found "\n  ${where} (${package}) includes ${module} "
                            "(${package_of_${module}}): \"${line}\"")
      endif()
    endforeach()
  endforeach()
endforeach()

if(found)
  message(FATAL_ERROR "Sources include headers of packages that come after their own "
                      "in the order of packages (${PACKAGES}):${found}")
endif()
message(STATUS "Every source includes only its own package and those before it.")
