# Huge pages for GCC's compiler proper (cmake/CompilerMemory.c says how).
#
# The preload is built when the tree is configured and every compile runs
# with it, through the compile launcher (`env LD_PRELOAD=...` before ccache or
# whatever launcher was given). Measured on a clean build of the tree, with
# and without it at the same time on seven cores each of one machine: 7,420
# against 6,454 CPU-s in all (13 % less), the kernel's share of the compiles
# 577 against 278 s and the compiler's own 6,633 against 5,968 s; every
# package gains 6 to 20 %, and no compile's peak memory grows by more than
# 8 MB (the heaviest, 2.14 GB, is the same). It changes no object: a test
# compiles a unit with a precompiled header with and without it and compares
# the two objects.
#
# pelora_compiler_memory(<launcher variable>) prepends the preload to the
# launcher in <launcher variable>, in the caller's scope;
# pelora_compiler_memory_test() adds that test.

option(PELORA_COMPILER_HUGE_PAGES
       "Give GCC's compiler huge pages for its heap and its precompiled headers (a clean build takes an eighth less CPU time)"
       ON)

set(PELORA_COMPILER_MEMORY_PRELOAD "")
if(PELORA_COMPILER_HUGE_PAGES AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_C_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_pelora_preload_source "${CMAKE_CURRENT_LIST_DIR}/CompilerMemory.c")
  set(_pelora_preload "${CMAKE_BINARY_DIR}/pelora-compiler-memory.so")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_pelora_preload_source}")
  if(_pelora_preload MATCHES "[ :]")
    # LD_PRELOAD separates its entries with spaces and colons.
    message(STATUS "Compiler huge pages: off (the build folder's path holds a space or a colon)")
  else()
    if(NOT EXISTS "${_pelora_preload}" OR "${_pelora_preload_source}" IS_NEWER_THAN "${_pelora_preload}")
      execute_process(
        COMMAND "${CMAKE_C_COMPILER}" -O2 -shared -fPIC -Wall -o "${_pelora_preload}"
                "${_pelora_preload_source}" -ldl
        RESULT_VARIABLE _pelora_preload_failed
        OUTPUT_QUIET ERROR_VARIABLE _pelora_preload_errors)
      if(_pelora_preload_failed)
        file(REMOVE "${_pelora_preload}")
        message(STATUS "Compiler huge pages: off (the preload did not build: ${_pelora_preload_errors})")
      endif()
    endif()
    if(EXISTS "${_pelora_preload}")
      set(PELORA_COMPILER_MEMORY_PRELOAD "${_pelora_preload}")
      message(STATUS "Compiler huge pages: on")
    endif()
  endif()
endif()

function(pelora_compiler_memory variable)
  if(PELORA_COMPILER_MEMORY_PRELOAD)
    find_program(PELORA_ENV_PROGRAM env REQUIRED)
    set(${variable} "${PELORA_ENV_PROGRAM}" "LD_PRELOAD=${PELORA_COMPILER_MEMORY_PRELOAD}"
        ${${variable}} PARENT_SCOPE)
  endif()
endfunction()

# The test that the preload changes no object (cmake/CompilerMemoryTest.cmake).
function(pelora_compiler_memory_test)
  if(PELORA_COMPILER_MEMORY_PRELOAD)
    add_test(NAME CompilerMemoryPreload
             COMMAND "${CMAKE_COMMAND}" "-DCOMPILER=${CMAKE_CXX_COMPILER}"
                     "-DPRELOAD=${PELORA_COMPILER_MEMORY_PRELOAD}"
                     "-DWORK=${CMAKE_BINARY_DIR}/compiler-memory-test"
                     -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CompilerMemoryTest.cmake")
  endif()
endfunction()
