// The application's own identity and information values, in place of a
// bundle's Info.plist: its bundle identifier and string information entries.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

struct MainBundle {
  std::optional<std::string> bundleIdentifier;
  std::map<std::string, std::string, std::less<>> info;

  // The string value of an information entry.
  std::optional<std::string> infoString(std::string_view key) const {
    auto entry = info.find(key);
    if (entry == info.end()) return std::nullopt;
    return entry->second;
  }

  // The application's values.
  static const MainBundle& application();
};

}  // namespace pelora
