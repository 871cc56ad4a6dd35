# pelora_packages(<package>...)
#
# The packages in the order they stand on each other, from the ground up: a
# module may link modules of its own package and of those before it, never
# of one after it. Tests and benchmarks stand above every package and may
# link anything. Each module is known by its folder (<package>/Sources/<Name>/
# with a CMakeLists.txt), so a link is judged before the target it names is
# declared, in whatever order the packages' folders are added.
function(pelora_packages)
  set_property(GLOBAL PROPERTY PELORA_PACKAGE_ORDER ${ARGN})
  foreach(package IN LISTS ARGN)
    file(GLOB module_dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${package}/Sources/*")
    foreach(dir IN LISTS module_dirs)
      if(NOT EXISTS "${dir}/CMakeLists.txt")
        continue()
      endif()
      get_filename_component(module "${dir}" NAME)
      get_property(known GLOBAL PROPERTY PELORA_MODULE_PACKAGE_${module})
      if(known)
        # A module's include path names no package: two of one name would
        # make "<Name>/Header.h" mean whichever comes first.
        message(FATAL_ERROR "Module ${module} is in two packages: ${known}/Sources/${module} "
                            "and ${package}/Sources/${module}.")
      endif()
      set_property(GLOBAL PROPERTY PELORA_MODULE_PACKAGE_${module} ${package})
    endforeach()
  endforeach()
endfunction()

# The package of a module, or of a target declared in a package's Sources/
# folder (following aliases); empty for tests, benchmarks, programs and
# libraries from outside the tree.
function(_pelora_package_of target out)
  set(package "")
  get_property(package GLOBAL PROPERTY PELORA_MODULE_PACKAGE_${target})
  if(NOT package AND TARGET ${target})
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      set(target ${aliased})
      get_property(package GLOBAL PROPERTY PELORA_MODULE_PACKAGE_${target})
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(NOT package AND NOT imported)
      get_target_property(dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${dir}")
      if(relative MATCHES "^([^/]+)/Sources(/|$)")
        set(package ${CMAKE_MATCH_1})
      endif()
    endif()
  endif()
  set(${out} "${package}" PARENT_SCOPE)
endfunction()

# Fails the configure when <name>, of <package>, links one of <links> that
# belongs to a later package.
function(_pelora_check_links name package)
  get_property(order GLOBAL PROPERTY PELORA_PACKAGE_ORDER)
  list(FIND order "${package}" rank)
  if(rank EQUAL -1)
    message(FATAL_ERROR "${name} is in package ${package}, which the order of packages "
                        "(pelora_packages in the top-level CMakeLists.txt) does not list.")
  endif()
  foreach(link IN LISTS ARGN)
    # A private link of a static library reads $<LINK_ONLY:name>.
    if(link MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
      set(link ${CMAKE_MATCH_1})
    elseif(link MATCHES "[$<>]")
      continue()
    endif()
    _pelora_package_of(${link} linked)
    if(NOT linked)
      continue()
    endif()
    list(FIND order "${linked}" linked_rank)
    if(linked_rank GREATER rank)
      message(FATAL_ERROR "${name} (package ${package}) links ${link} (package ${linked}), "
                          "but ${linked} comes after ${package} in the order of packages: "
                          "a package may use only itself and the packages before it.")
    endif()
  endforeach()
endfunction()

# pelora_check_package_order()
#
# Called once at the end of the root CMakeLists.txt, when every target is
# known: checks the links of every target under a package's Sources/ folder,
# also those made with target_link_libraries after pelora_module and those of
# helper libraries a module's folder declares itself.
function(pelora_check_package_order)
  set(folders "${CMAKE_SOURCE_DIR}")
  while(folders)
    list(POP_FRONT folders folder)
    get_directory_property(subfolders DIRECTORY "${folder}" SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_directory_property(targets DIRECTORY "${folder}" BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      _pelora_package_of(${target} package)
      if(NOT package)
        continue()
      endif()
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(links ${target} LINK_LIBRARIES)
      endif()
      if(links)
        _pelora_check_links(${target} ${package} ${links})
      endif()
    endforeach()
  endwhile()
endfunction()

# pelora_package_order_tests()
#
# Adds the tests of the order: PackageOrder.Enforced configures small trees
# whose links and includes run upwards and expects each refused;
# PackageOrder.Includes checks every source of the tree.
function(pelora_package_order_tests)
  get_property(order GLOBAL PROPERTY PELORA_PACKAGE_ORDER)
  list(JOIN order "," packages)
  add_test(NAME PackageOrder.Enforced
           COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${CMAKE_SOURCE_DIR}"
                   "-DWORK=${CMAKE_BINARY_DIR}/package-order-test"
                   -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PackageOrderTest.cmake")
  add_test(NAME PackageOrder.Includes
           COMMAND "${CMAKE_COMMAND}" "-DROOT=${CMAKE_SOURCE_DIR}" "-DPACKAGES=${packages}"
                   -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PackageIncludes.cmake")
endfunction()

# pelora_module(<Name> [QUICK] [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...]
#               [UNITY_BATCH <n>] [ALONE ...])
#
# Declares the module in the current folder (<package>/Sources/<Name>/) as one
# library target. Its package's Sources/ folder is the include root, so other
# modules write #include "<Name>/Header.h". A module without sources is an
# interface (header-only) target. A module links (DEPS, PRIVATE_DEPS) only
# modules of its own package and of the packages before it in the order
# pelora_packages gives; a link upwards fails the configure.
#
# The application's modules (app/: features, views, menus, clients) are off
# the hot paths and build quickly (pelora_build_quickly). So does a module
# outside app/ that takes QUICK: one whose time goes to the calls it makes
# (SQLite, the file system, child processes, libgphoto2, Qt's painting), not
# to loops of its own, such as the databases' models and records with their
# codings, the catalog readers and pickers with their views, the editor's
# displays and controls, and the transfer's ledger, templates and watching.
# Measured on the 24 that take it (paired compiles, each unit twice at
# once): 24 % less time without the precompiled headers, 30 % less with
# them (on the six heaviest), up to 8 % less peak memory; the benchmarks
# that drive them time the same against their anchors. Code that loops over
# pixels, sorts or scans many photos' rows in memory, hashes or copies
# bytes, decodes images or computes histograms and scopes keeps the release
# flags, as does a module too light to gain; each module's CMakeLists says
# which it is and why.
#
# UNITY_BATCH and ALONE: see pelora_unity_batches.
function(pelora_module name)
  cmake_parse_arguments(ARG "QUICK" "UNITY_BATCH" "SOURCES;DEPS;PRIVATE_DEPS;ALONE" ${ARGN})
  get_filename_component(sources_root "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  get_filename_component(package_dir "${sources_root}" DIRECTORY)
  get_filename_component(package "${package_dir}" NAME)
  _pelora_check_links(${name} ${package} ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${sources_root}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(package STREQUAL "app" OR ARG_QUICK)
      pelora_build_quickly(${name})
    else()
      pelora_precompiled_headers_register(${name} release)
    endif()
    pelora_unity_batches(${name} "${ARG_UNITY_BATCH}" "${ARG_ALONE}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${sources_root}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Batches of sources compiled as one unit.
#
# Most of a source's compile time goes to the headers it shares with its
# neighbours and to the templates they instantiate alike (a feature's store,
# its test store, the records' codings): a unit made of several sources of one
# target parses and instantiates them once. A target opts in with
# UNITY_BATCH <n>, the number of sources per unit, chosen so that a unit stays
# within the budget of one source (30 s, 1.5 GB). ALONE lists the sources that
# compile by themselves: those heavy enough alone, and those that cannot share
# a unit (they re-include themselves, as Highway's per-target dispatch does, or
# define macros for what follows). Units take the other sources in the order
# SOURCES lists them.
#
# In a batched target, names local to a source (anonymous namespaces, static
# functions, file-scope aliases) are unique across the target's sources, as if
# they were one file:
# - a local helper is named for what it does (`listRoot`, not `root`;
#   `PresetsFeature`, not `using F = PresetsFeature`): two helpers of one name
#   and different parameters compile in a unit as overloads, and a call can
#   silently take the other one;
# - a file-scope alias name is shared by two sources only when it names the
#   same type, and never equals a type of an included header;
# - no file-wide `using namespace` (besides the std literals) outside ALONE;
# - a macro defined for a source's own use is #undef'd at its end;
# - a neighbour's headers are visible, so a namespace that an enclosing one
#   could also nest is named from `pelora::` (`pelora::testing::X`);
# - a class declared in a header holds no member of a type from its source's
#   anonymous namespace (GCC reports it once the source shares a unit).
# ALONE also takes the sources with compile options of their own (a unit takes
# its target's), those that wrap a C library whose global names ours
# would hide, that `#define` around an include, and that explicitly
# instantiate what other units declare `extern template` (a source that
# instantiates only what its own header declares so, and includes that
# header, may share a unit: the declaration then comes first in any order).
# A source added to or moved in SOURCES gives every later unit new
# neighbours: build with the option OFF and ON. PELORA_UNITY_BUILD=OFF
# compiles every source alone again, which also checks that each includes
# what it uses.
option(PELORA_UNITY_BUILD "Compile the sources of batched targets in units of several" ON)

function(pelora_unity_batches target batch alone)
  if(NOT PELORA_UNITY_BUILD OR NOT batch OR batch LESS 2)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE ${batch})
  if(alone)
    set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# pelora_build_quickly(<target>)
#
# Code off the hot paths (the application's features, views and menus, test
# bodies) compiles at -O1 in release builds: measured on the project window's
# sources, it takes a fifth less time and a tenth less memory than -O2, and
# -Og or -O0 take no less. GCC 12 gives false maybe-uninitialized warnings in
# libstdc++ at -O1.
function(pelora_build_quickly target)
  _pelora_quick_options(${target})
  pelora_precompiled_headers_register(${target} quick)
endfunction()

# The passes of -O1 that such code does without. They order blocks and
# branches, hoist and sink statements, analyse pointers and the functions'
# side effects for later passes: work that pays in loops over pixels, not in
# reducers, views and test bodies, whose time goes to the calls they make.
# Without them, sixteen units of 3 to 17 s chosen across the tree's quick and
# test code compiled in 11 % less time (paired compiles, each unit twice at
# once), with code of the same size and the same peak memory; leaving out
# also the passes that remove dead stores and scalarise aggregates saved 2 %
# more but grew the code by up to a tenth.
set(PELORA_QUICK_PASSES_OFF
    -fno-tree-pta -fno-tree-dominator-opts -fno-tree-sink -fno-tree-slsr -fno-tree-ch
    -fno-move-loop-invariants -fno-move-loop-stores -fno-ssa-backprop -fno-tree-scev-cprop
    -fno-guess-branch-probability -fno-reorder-blocks -fno-if-conversion -fno-if-conversion2
    -fno-shrink-wrap -fno-split-wide-types -fno-forward-propagate -fno-combine-stack-adjustments
    -fno-compare-elim -fno-auto-inc-dec
    -fno-ipa-modref -fno-ipa-pure-const -fno-ipa-reference -fno-ipa-reference-addressable
    -fno-ipa-profile)

function(_pelora_quick_options target)
  set(passes "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(passes ${PELORA_QUICK_PASSES_OFF})
  endif()
  target_compile_options(${target} PRIVATE "$<$<CONFIG:Release,RelWithDebInfo>:-O1;${passes}>"
                                           -Wno-maybe-uninitialized)
endfunction()

# pelora_test(<Name>Tests SOURCES ... DEPS ... [UNITY_BATCH <n>] [ALONE ...]
#             [FIXTURE <fixture>] [SET_ENVIRONMENT NAME=value])
#
# One GoogleTest executable per module, registered with CTest. Tests run with
# the shared test main, which turns unexpected runtime issues into failures.
# FIXTURE names a CTest fixture every test of the executable needs (written
# once for the run by its set-up test); SET_ENVIRONMENT sets one variable
# for the tests (where the fixture lies, say). One of each: a list would not
# pass whole through the discovery's scripts.
function(pelora_test name)
  if(NOT PELORA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT;UNITY_BATCH;FIXTURE;SET_ENVIRONMENT" "SOURCES;DEPS;ALONE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} TestSupport GTest::gtest GTest::gmock)
  _pelora_test_options(${name})
  pelora_precompiled_headers_register(${name} test)
  pelora_unity_batches(${name} "${ARG_UNITY_BATCH}" "${ARG_ALONE}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(more "")
  if(ARG_FIXTURE)
    list(APPEND more FIXTURES_REQUIRED "${ARG_FIXTURE}")
  endif()
  if(ARG_SET_ENVIRONMENT)
    string(REGEX REPLACE "^([^=]+)=" "\\1=set:" modification "${ARG_SET_ENVIRONMENT}")
    list(APPEND more ENVIRONMENT_MODIFICATION "${modification}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # Listing a test program's tests loads all its libraries; on a loaded
    # machine that can take longer than the default five seconds, and a
    # listing that times out drops the whole program from the run.
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ${more})
endfunction()

# Test bodies are not hot code; -O1 cuts their compile time by a quarter,
# and they do without the same passes as the application's quick code.
# The code under test is built with the libraries' own flags.
# GCC 12 gives false maybe-uninitialized warnings in libstdc++ at -O1.
function(_pelora_test_options target)
  set(passes "")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(passes ${PELORA_QUICK_PASSES_OFF})
  endif()
  target_compile_options(${target} PRIVATE -O1 ${passes} -Wno-maybe-uninitialized)
endfunction()

# pelora_benchmark(<name> [QUICK] SOURCES ... DEPS ...)
#
# A benchmark's own code compiles with the flags of the code it drives, so
# that what it times is built as the application builds it. The imaging,
# coding and database benchmarks keep the release flags. QUICK is for those
# that drive the application's features, views and menus (app/, built with
# pelora_build_quickly): what they time runs in those modules' libraries (and
# in the imaging libraries the crop preview and the proxy regeneration call)
# or in the store, equality and shared-value templates that the application's
# own quick code instantiates, and their anchors step SQLite, write a shared
# value or call the render service, whose time goes to the calls they make. A
# benchmark whose body or anchor renders, decodes or codes in code inlined
# from a header into its unit keeps the release flags. Measured on the sixteen
# that take QUICK (paired compiles, each unit twice at once): with the
# precompiled headers, which then are the quick kinds' (most of them the app-
# ones), 19 % less time in all, 10 to 41 % each, and less peak memory but in
# two light units (a tenth more, under 400 MB); without them 13 % less, 7 to
# 24 % each. The benchmarks print the same results and ratios, within their
# run-to-run spread.
function(pelora_benchmark name)
  cmake_parse_arguments(ARG "QUICK" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  if(ARG_QUICK)
    pelora_build_quickly(${name})
  else()
    pelora_precompiled_headers_register(${name} release)
  endif()
endfunction()
