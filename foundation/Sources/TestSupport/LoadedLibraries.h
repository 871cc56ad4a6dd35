// The shared libraries loaded in the process whose file names contain a
// text, for tests that a program does not load what it should not need.
#pragma once

#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace pelora::testing {

inline std::vector<std::string> loadedLibrariesNamed(std::string_view part) {
  struct Search {
    std::string_view part;
    std::vector<std::string> found;
  } search{part, {}};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* context) {
        auto& s = *static_cast<Search*>(context);
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find(s.part) != std::string_view::npos) s.found.emplace_back(name);
        return 0;
      },
      &search);
  return search.found;
}

}  // namespace pelora::testing
