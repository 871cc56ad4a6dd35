# Precompiled headers shared across the tree.
#
# Most of the tree's sources spend a second or more of their compile in the
# same headers: the standard library everywhere, GoogleTest in every test,
# Qt's Core, Gui and Widgets in every view. Each of those sets is compiled
# once into a precompiled header held by a small target of its own, and every
# module, test and benchmark reuses it (REUSE_FROM). GCC takes a precompiled
# header only when it was built with the same options that change code (-O
# level, -fPIC, the macros its headers test), so there is one per kind of
# target:
#
#   release        libraries and benchmarks at the release flags
#   release-qt     the same, linking Qt Widgets (-fPIC, Qt's macros)
#   quick          the modules built quickly (app/'s and those that take
#                  QUICK), the benchmarks that drive them and the packages'
#                  header checks (pelora_build_quickly)
#   quick-qt       the same, linking Qt Widgets
#   test           test executables (pelora_test)
#   test-qt        the same, linking Qt Widgets
#   app-quick, app-quick-qt, app-test, app-test-qt
#                  those of the four above whose links reach every module
#                  of the application's common project headers (below):
#                  they carry those headers too
#
# Only stable external headers go in, with two exceptions. A project header
# here rebuilds every user of its kind when it changes, and would let a
# module use it without linking its module. The first exception: the app-
# kinds carry the project's value and framework headers that at least 200
# of app/'s 420 units include (coding, concurrency, the database and its
# tables, the feature store, shared state, the edit models' interfaces),
# about 67 of the 82 in an average unit, so each of those units parses them
# once less: 0.5 to 1.5 s in units of 3 s and more, for 0.3 s more in the
# lightest, which load a larger header. A target takes an app- kind only
# when its link closure holds every module they belong to, so it reaches no
# header of a module it does not link; app/'s targets that link less (small
# clients and menus, the editor panels) keep their kind; of the tests
# outside app/, the project model's, the project storage's and the photo
# display's link enough to take one. A module whose own headers are in the
# list never does: the target that builds the header links it. The list is
# fixed. Most
# of it is headers nearly every unit of app/ includes; the rest are the
# project models' records the window's features hold (the resolved photo,
# which brings the edits, the pipeline document and the edit versions; the
# navigation configuration, the filter query, the working set's items, the
# browsing settings, the project templates, the rendering configuration and
# the image), which a third to two thirds of the units of the app- kinds
# include, at 1 to 3 s each: with them, those units took 2 to 9 % less in
# all, by kind (measured paired over every unit of the app- kinds: the
# lightest pay up to 1 s more to load a header 45 % larger, those of 10 s
# and more save 1 to 3 s), for 6 to 13 s more to build each of the four
# headers. A change to one of these headers rebuilds every unit of the
# app- kinds. Seven more of the records half of those units include saved
# nothing more. The
# other exception is the tests' declarations of GoogleTest's printers and
# comparisons compiled once (TestSupport's CommonAssertions.h, which every
# test links): a test unit that includes no header of the test support
# otherwise compiles them again (about 130 did). QtTest stays out (its
# macros name each test's own folders). A target that links Qt but not Widgets, and a source with
# options of its own (-O3, -ffp-contract=off), compile without.
#
# The headers come first in every source, so a source that forgets an
# include of the standard library still compiles, and one that declares a
# name those headers also declare (a global y0 or index) may not: a helper
# named like a standard function that argument lookup finds (std::quoted),
# or, in a Qt target, a member named `emit`, which Qt defines as a macro
# (oneTBB has some, and the undo stack: their includes hold the macro back
# with push_macro/pop_macro). A build with the option OFF checks that every
# source includes what it uses. Measured on a
# sample of 73 sources: 15 % less CPU in all, a quarter less for sources of
# 3 to 10 s, the same peak memory.
option(PELORA_PRECOMPILED_HEADERS "Share precompiled headers of the standard library, GoogleTest, Qt and the application's common project headers" ON)

set(PELORA_PCH_STANDARD
    <algorithm> <any> <array> <atomic> <chrono> <cmath> <concepts>
    <condition_variable> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <exception> <filesystem> <fstream> <functional> <limits> <map> <memory>
    <mutex> <optional> <set> <source_location> <span> <stdexcept> <stop_token>
    <string> <string_view> <system_error> <thread> <tuple> <type_traits>
    <typeindex> <unordered_map> <unordered_set> <utility> <variant> <vector>)
set(PELORA_PCH_GTEST <gtest/gtest.h>)
set(PELORA_PCH_QT
    <QApplication> <QColor> <QEvent> <QHBoxLayout> <QImage> <QLabel>
    <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPainterPath> <QPointer>
    <QPushButton> <QString> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)
set(PELORA_PCH_PROJECT
    "Calendar/TimeZone.h"
    "Clocks/Clock.h" "Clocks/Scheduler.h"
    "Coding/Coder.h" "Coding/Coding.h" "Coding/CodingErrors.h" "Coding/Data.h" "Coding/Date.h"
    "Coding/EmptyCaseEnumCoding.h" "Coding/Hashing.h" "Coding/IdentifiedArray.h" "Coding/Macros.h"
    "Coding/SharedDefault.h" "Coding/TaggedUUID.h" "Coding/TypeTraits.h" "Coding/UTF8.h"
    "Coding/UUID.h"
    "Concurrency/AsyncStream.h" "Concurrency/Blocking.h" "Concurrency/Cancellation.h"
    "Concurrency/Continuation.h" "Concurrency/Executor.h" "Concurrency/Job.h"
    "Concurrency/ObservationToken.h" "Concurrency/Task.h" "Concurrency/TaskLocal.h"
    "Database/ColumnEncodings.h" "Database/Connection.h" "Database/Database.h"
    "Database/DatabaseError.h" "Database/DatabaseValue.h" "Database/DefaultDatabase.h"
    "Database/EnumColumns.h" "Database/JSONColumn.h" "Database/Observation.h" "Database/Row.h"
    "Database/Statement.h" "Database/TableDefinition.h" "Database/TableSet.h"
    "Database/ValueColumns.h" "Database/detail/DatabaseImpl.h" "Database/detail/FunctionRef.h"
    "DatabaseTables/SQLFragment.h" "DatabaseTables/TableColumns.h"
    "DatabaseTables/TableStatements.h"
    "Dependencies/BuiltinDependencies.h" "Dependencies/Dependencies.h"
    "Dumping/Dump.h"
    "FeatureStore/Action.h" "FeatureStore/AnyID.h" "FeatureStore/Binding.h" "FeatureStore/Effect.h"
    "FeatureStore/Presentation.h" "FeatureStore/Reducer.h" "FeatureStore/Runtime.h"
    "FeatureStore/Store.h"
    "Geometry/Geometry.h"
    "IssueReporting/IssueReporting.h"
    "RootedPaths/RootedPaths.h" "RootedPaths/RootedPathsCoding.h"
    "RootedPaths/RootedPathsDatabase.h"
    "SharedState/Shared.h" "SharedState/SharedReferences.h" "SharedState/UserPreferences.h"
    "URL/URL.h" "URL/URLCoding.h"
    "UniformTypes/UTType.h"
    "BalanceModel/BalanceContext.h"
    "BaseModel/ContentType.h"
    "CropModel/CropSettings.h"
    "EditsModel/CodedOnce.h" "EditsModel/Control.h" "EditsModel/EffectiveValue.h"
    "EditsModel/OneValueSettings.h" "EditsModel/SettingInterfaces.h"
    "EditsModel/Tools/WhiteBalancePreferences.h"
    "ImageSource/PhotosAssetIdentifiers.h"
    "PipelineModel/PipelineDescriptor.h"
    "ImageMetadata/CaptureDateTime.h"
    "CanvasColor/CanvasColor.h"
    "DistributionClient/ReleaseChannel.h"
    "PhotosLibraryClient/PhotosLibraryClient.h"
    "EditsModel/Edits.h"
    "ImageEngine/Image.h"
    "ImageRenderingModel/ImageRenderingConfig.h"
    "SettingsModel/BrowsingSettings.h" "SettingsModel/ProjectTemplate.h"
    "ProjectModel/Browsing/NavConfig.h" "ProjectModel/Browsing/ProjectFilterQuery.h"
    "ProjectModel/Browsing/ResolvedPhoto.h" "ProjectModel/WorkingSet/WorkingSetItem.h")
# The modules that own them (a module's headers are "<Module>/...").
set(PELORA_PCH_PROJECT_MODULES "")
foreach(header IN LISTS PELORA_PCH_PROJECT)
  string(REGEX REPLACE "/.*" "" module "${header}")
  list(APPEND PELORA_PCH_PROJECT_MODULES ${module})
endforeach()
list(REMOVE_DUPLICATES PELORA_PCH_PROJECT_MODULES)

# pelora_ccache_sloppiness_launcher(<launcher variable>)
#
# Runs the launcher in <launcher variable> with CCACHE_SLOPPINESS set to
# ccache's configured sloppiness plus what a precompiled header needs; the
# variable is set in the caller's scope, so a launcher given in the cache
# (one of the machine's own that chains to ccache) is wrapped the same way.
function(pelora_ccache_sloppiness_launcher variable)
  execute_process(COMMAND "${CCACHE_PROGRAM}" -k sloppiness
                  OUTPUT_VARIABLE configured OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(configured "")
  endif()
  string(REPLACE " " "" configured "${configured}")
  string(REPLACE "," ";" sloppiness "${configured}")
  list(APPEND sloppiness pch_defines time_macros include_file_mtime include_file_ctime)
  list(REMOVE_ITEM sloppiness "")
  list(REMOVE_DUPLICATES sloppiness)
  list(JOIN sloppiness "," sloppiness)
  find_program(PELORA_ENV_PROGRAM env REQUIRED)
  set(${variable} "${PELORA_ENV_PROGRAM}" "CCACHE_SLOPPINESS=${sloppiness}" ${${variable}} PARENT_SCOPE)
endfunction()

# pelora_precompiled_headers_register(<target> <kind>)
#
# Called by pelora_module, pelora_build_quickly, pelora_test and
# pelora_benchmark; <kind> is release, quick or test. The kind is settled at
# the end of the configure, once every target's links are known.
function(pelora_precompiled_headers_register target kind)
  set_property(TARGET ${target} PROPERTY PELORA_PCH_KIND ${kind})
  set_property(GLOBAL APPEND PROPERTY PELORA_PCH_TARGETS ${target})
endfunction()

# Every target whose usage requirements (include folders, macros, options)
# reach <target>'s compiles: its own links, then only what those export.
# A library's private links (LINK_ONLY) are needed to link it, not to
# compile its users, so Qt linked privately by a dependency gives no Qt
# headers to the target.
function(_pelora_link_closure target out)
  set(seen "")
  get_target_property(direct ${target} LINK_LIBRARIES)
  set(queue "")
  if(direct)
    set(queue ${direct})
  endif()
  set(closure ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t MATCHES "[$<>]" OR t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND queue ${interface})
    endif()
  endwhile()
  list(APPEND closure ${seen})
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

function(_pelora_pch_host group kind qt project)
  set(host "pelora-pch-${group}")
  set(source "${CMAKE_BINARY_DIR}/pch/${group}.cpp")
  file(CONFIGURE OUTPUT "${source}"
       CONTENT "// Builds the precompiled headers the ${group} targets share.\n" @ONLY)
  if(kind STREQUAL "test")
    # Tests are executables: with Qt they compile with -fPIE, which a
    # library's -fPIC header would not match.
    file(CONFIGURE OUTPUT "${source}"
         CONTENT "// Builds the precompiled headers the ${group} targets share.\nint main() { return 0; }\n" @ONLY)
    add_executable(${host} "${source}")
  else()
    add_library(${host} OBJECT "${source}")
  endif()
  set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  set(headers ${PELORA_PCH_STANDARD})
  if(kind STREQUAL "quick")
    _pelora_quick_options(${host})
  elseif(kind STREQUAL "test")
    _pelora_test_options(${host})
    target_link_libraries(${host} PRIVATE GTest::gtest)
    list(APPEND headers ${PELORA_PCH_GTEST} "${CMAKE_SOURCE_DIR}/foundation/Sources/TestSupport/CommonAssertions.h")
  endif()
  if(qt)
    target_link_libraries(${host} PRIVATE Qt6::Widgets)
    list(APPEND headers ${PELORA_PCH_QT})
  endif()
  if(project)
    # Their include folders and the macros their modules export.
    target_link_libraries(${host} PRIVATE ${PELORA_PCH_PROJECT_MODULES})
    foreach(header IN LISTS PELORA_PCH_PROJECT)
      list(APPEND headers "\"${header}\"")
    endforeach()
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# pelora_precompiled_headers()
#
# Called once at the end of the root CMakeLists.txt: gives each registered
# target its kind's shared precompiled header.
function(pelora_precompiled_headers)
  if(NOT PELORA_PRECOMPILED_HEADERS)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY PELORA_PCH_TARGETS)
  list(REMOVE_DUPLICATES targets)
  set(made "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    # A module with a precompiled header of its own keeps it.
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(own)
      continue()
    endif()
    get_target_property(kind ${target} PELORA_PCH_KIND)
    _pelora_link_closure(${target} closure)
    set(qt OFF)
    if("Qt6::Widgets" IN_LIST closure)
      set(qt ON)
    elseif("Qt6::Core" IN_LIST closure)
      # Position-independent and with Qt's macros, but no Widgets to share.
      continue()
    endif()
    # The application's modules and the tests take the project headers too
    # when they link every module those belong to.
    set(project OFF)
    if((kind STREQUAL "quick" OR kind STREQUAL "test") AND NOT target IN_LIST PELORA_PCH_PROJECT_MODULES)
      set(project ON)
      foreach(module IN LISTS PELORA_PCH_PROJECT_MODULES)
        if(NOT module IN_LIST closure)
          set(project OFF)
        endif()
      endforeach()
    endif()
    set(group ${kind})
    if(project)
      set(group "app-${kind}")
    endif()
    if(qt)
      string(APPEND group "-qt")
    endif()
    if(NOT group IN_LIST made)
      _pelora_pch_host(${group} ${kind} ${qt} ${project})
      list(APPEND made ${group})
    endif()
    target_precompile_headers(${target} REUSE_FROM pelora-pch-${group})
    # What a precompiled header brings loses its system-header mark, so GCC's
    # false -Warray-bounds and -Wstringop-overflow reports inside libstdc++'s
    # inlined string copies would show in our sources; without the header
    # they stay silenced there. A build with the option OFF keeps both
    # warnings for our own code.
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
    # A source compiled with code options of its own would not match the
    # header (warning options do not matter).
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "[$<>]")
        continue()
      endif()
      # A relative name would be taken from the top folder, not the target's.
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}")
      get_source_file_property(options "${source}" TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
      list(FILTER options EXCLUDE REGEX "^-W")
      if(options)
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()
