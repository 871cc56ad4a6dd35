# cmake -DSOURCE=<checkout> -DWORK=<folder> -P PackageOrderTest.cmake
#
# Configures small trees of two packages, "ground" before "upper", through
# the tree's own pelora_module, and fails unless each link and include that
# runs upwards is refused with a message naming both ends, while those that
# run downwards, within a package or from a test pass.

foreach(variable SOURCE WORK)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(failures "")

# One tree per case: <files> alternates paths below the tree and their text.
function(write_tree tree)
  file(REMOVE_RECURSE "${tree}")
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files path text)
    file(WRITE "${tree}/${path}" "${text}\n")
  endwhile()
endfunction()

set(top_level [=[
cmake_minimum_required(VERSION 3.25)
project(Tiny LANGUAGES NONE)
include("@SOURCE@/cmake/PeloraModule.cmake")
set(packages ground upper)
pelora_packages(${packages})
foreach(package IN LISTS packages)
  foreach(kind Sources Tests)
    file(GLOB dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${package}/${kind}/*")
    list(SORT dirs)
    foreach(dir IN LISTS dirs)
      if(EXISTS "${dir}/CMakeLists.txt")
        add_subdirectory("${dir}")
      endif()
    endforeach()
  endforeach()
endforeach()
pelora_check_package_order()
]=])
string(CONFIGURE "${top_level}" top_level @ONLY)
set(top "upper/Sources/Top/CMakeLists.txt" "pelora_module(Top DEPS Base)")

# configure_case(<name> <expected message or "">  <path> <text> ...)
function(configure_case name expected)
  set(tree "${WORK}/${name}")
  write_tree("${tree}" "CMakeLists.txt" "${top_level}" ${ARGN})
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${tree}" -B "${tree}/build"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps its messages at the width of a line.
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(expected STREQUAL "")
    if(failed)
      set(failures "${failures}\n${name}: should configure, failed with: ${err}" PARENT_SCOPE)
    endif()
  elseif(NOT failed)
    set(failures "${failures}\n${name}: configured, should fail with \"${expected}\"" PARENT_SCOPE)
  elseif(NOT err MATCHES "${expected}")
    set(failures "${failures}\n${name}: failed without \"${expected}\": ${err}" PARENT_SCOPE)
  endif()
endfunction()

# Downwards, within a package, and from a test of the ground upwards.
configure_case(downwards ""
  "ground/Sources/Base/CMakeLists.txt" "pelora_module(Base DEPS Shared)"
  "ground/Sources/Shared/CMakeLists.txt" "pelora_module(Shared)"
  ${top}
  "ground/Tests/BaseTests/CMakeLists.txt"
  "add_library(BaseTests INTERFACE)\ntarget_link_libraries(BaseTests INTERFACE Top Base)")

configure_case(public-link-upwards
  "Base \\(package ground\\) links Top \\(package upper\\), but upper comes after ground"
  "ground/Sources/Base/CMakeLists.txt" "pelora_module(Base DEPS Top)"
  ${top})

# Refused before the later module's target exists.
configure_case(private-link-upwards
  "Base \\(package ground\\) links Top \\(package upper\\)"
  "ground/Sources/Base/CMakeLists.txt" "pelora_module(Base SOURCES Base.cpp PRIVATE_DEPS Top)"
  "ground/Sources/Base/Base.cpp" "int base();"
  ${top})

# A helper target of a module's folder, linked outside pelora_module.
configure_case(helper-link-upwards
  "BaseHelper \\(package ground\\) links Top \\(package upper\\)"
  "ground/Sources/Base/CMakeLists.txt"
  "pelora_module(Base)\nadd_library(BaseHelper INTERFACE)\ntarget_link_libraries(BaseHelper INTERFACE Top)"
  ${top})

# A link through an alias goes to the package of the aliased target.
configure_case(alias-link-upwards
  "Base \\(package ground\\) links Tiny::Top \\(package upper\\)"
  "ground/Sources/Base/CMakeLists.txt" "pelora_module(Base DEPS Tiny::Top)"
  "upper/Sources/Top/CMakeLists.txt" "pelora_module(Top)\nadd_library(Tiny::Top ALIAS Top)")

configure_case(one-module-in-two-packages
  "Module Top is in two packages: ground/Sources/Top and upper/Sources/Top"
  "ground/Sources/Top/CMakeLists.txt" "pelora_module(Top)"
  "ground/Sources/Base/CMakeLists.txt" "pelora_module(Base)"
  ${top})

# The include check over a tree: a header of the ground that includes one of
# the upper package is named; a comment, a test and a downward include are not.
set(tree "${WORK}/includes")
write_tree("${tree}"
  "ground/Sources/Base/Base.h" "#pragma once\n// #include \"Top/Top.h\" once the view is drawn\n#include \"Shared/Shared.h\""
  "ground/Sources/Base/Base.cpp" "#include \"Base/Base.h\"\n  #  include \"Top/Top.h\"\n#include <vector>"
  "ground/Sources/Shared/Shared.h" "#pragma once"
  "ground/Tests/BaseTests/BaseTests.cpp" "#include \"Top/Top.h\""
  "upper/Sources/Top/Top.h" "#pragma once\n#include \"Base/Base.h\"")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DPACKAGES=ground,upper
                        -P "${SOURCE}/cmake/PackageIncludes.cmake"
                RESULT_VARIABLE failed ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err "${err}")
set(expected "ground/Sources/Base/Base.cpp \\(ground\\) includes Top \\(upper\\)")
if(NOT failed)
  string(APPEND failures "\nincludes: an include upwards passed the check")
elseif(NOT err MATCHES "${expected}")
  string(APPEND failures "\nincludes: failed without \"${expected}\": ${err}")
elseif(err MATCHES "Base\\.h|BaseTests|Top\\.h \\(")
  string(APPEND failures "\nincludes: named a comment, a test or a downward include: ${err}")
endif()
file(REMOVE "${tree}/ground/Sources/Base/Base.cpp")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DPACKAGES=ground,upper
                        -P "${SOURCE}/cmake/PackageIncludes.cmake"
                RESULT_VARIABLE failed ERROR_VARIABLE err)
if(failed)
  string(APPEND failures "\nincludes: a tree without upward includes failed: ${err}")
endif()

if(failures)
  message(FATAL_ERROR "The order of packages is not enforced:${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
