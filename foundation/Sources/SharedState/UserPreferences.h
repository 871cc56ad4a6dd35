// User preferences: one JSON object of preference names (which may contain
// "/") to JSON values, kept in the preferences file of the configuration
// folder. It is a dependency (`UserPreferencesKey`): live, the file
// $XDG_CONFIG_HOME/Pelora/preferences.json; test, an empty in-memory set.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

class UserPreferences {
 public:
  // Preferences that live only in memory.
  static std::shared_ptr<UserPreferences> inMemory();
  // Preferences read from `path` now and written back there on each change.
  // A missing file holds no preferences; an unreadable one is logged and
  // ignored (it is replaced at the next change).
  static std::shared_ptr<UserPreferences> file(std::filesystem::path path);

  // The JSON text of a preference, if it is set.
  std::optional<std::string> text(const std::string& name) const;
  // Sets a preference to a JSON text (a value the coding layer wrote).
  void setText(const std::string& name, const std::string& json);
  void remove(const std::string& name);

  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  explicit UserPreferences(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}
  void writeLocked();

  std::optional<std::filesystem::path> path_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;  // name -> JSON text
};

struct UserPreferencesKey {
  using Value = std::shared_ptr<UserPreferences>;
  static constexpr std::string_view dependencyName = "userPreferences";
  static Value liveValue();
  static Value testValue();
};

// The live preferences file.
std::filesystem::path defaultPreferencesPath();

}  // namespace pelora
