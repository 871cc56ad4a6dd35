# cmake -DCOMPILER=<c++> -DPRELOAD=<preload .so> -DWORK=<folder> -P CompilerMemoryTest.cmake
#
# Compiles a precompiled header and a unit that uses it, without the
# compiler's memory preload and with it, and fails unless both headers load
# (-Winvalid-pch as an error) and the two objects are the same bytes: the
# preload changes how GCC gets its memory, never what it compiles.

foreach(variable COMPILER PRELOAD WORK)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

# A folder of this run's own, so that two test runs of one build do not
# compile into each other's.
string(RANDOM LENGTH 12 run_id)
set(WORK "${WORK}/${run_id}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# Large enough that GCC's heap and the header both pass the 2 MiB the
# preload acts from.
file(WRITE "${WORK}/common.h" [=[
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>
template <class T> struct Tally { std::map<std::string, std::vector<T>> rows; };
]=])
file(WRITE "${WORK}/unit.cpp" [=[
int tally(const std::vector<std::string>& words) {
  Tally<std::variant<int, std::string>> t;
  for (const auto& w : words) t.rows[w].push_back(static_cast<int>(w.size()));
  int n = 0;
  for (const auto& [k, v] : t.rows) n += static_cast<int>(v.size() * k.size());
  return n;
}
]=])

set(flags -std=c++20 -O1 -Winvalid-pch -Werror)
foreach(run plain preloaded)
  file(MAKE_DIRECTORY "${WORK}/${run}")
  file(COPY "${WORK}/common.h" DESTINATION "${WORK}/${run}")
  file(COPY "${WORK}/unit.cpp" DESTINATION "${WORK}/${run}")
  if(run STREQUAL "preloaded")
    set(launch env "LD_PRELOAD=${PRELOAD}")
  else()
    set(launch env)
  endif()
  execute_process(COMMAND ${launch} "${COMPILER}" ${flags} -x c++-header common.h -o common.h.gch
                  WORKING_DIRECTORY "${WORK}/${run}" RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "${run}: the precompiled header did not build:\n${errors}")
  endif()
  # The header's text goes, so that the unit compiles only if the
  # precompiled one is taken.
  file(WRITE "${WORK}/${run}/common.h" "#error the precompiled header was not used\n")
  execute_process(COMMAND ${launch} "${COMPILER}" ${flags} -include common.h -c unit.cpp -o unit.o
                  WORKING_DIRECTORY "${WORK}/${run}" RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "${run}: the unit did not compile with the precompiled header:\n${errors}")
  endif()
endforeach()

file(SIZE "${WORK}/preloaded/common.h.gch" header_bytes)
if(header_bytes LESS 2097152)
  message(FATAL_ERROR "the precompiled header has ${header_bytes} bytes: too small to reach the preload")
endif()
file(SHA256 "${WORK}/plain/unit.o" plain)
file(SHA256 "${WORK}/preloaded/unit.o" preloaded)
if(NOT plain STREQUAL preloaded)
  message(FATAL_ERROR "the unit compiled with the preload differs from the one compiled without it")
endif()
file(REMOVE_RECURSE "${WORK}")
