#include "SharedState/UserPreferences.h"

#include "AtomicFiles/AtomicFiles.h"
#include "Coding/JSON.h"
#include "Logging/Logger.h"
#include "SharedState/DamagedFiles.h"
#include "SharedState/SharedReferences.h"
#include "UserFiles/UserFiles.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {
namespace {

const Logger& preferencesLogger() {
  static const Logger instance("UserPreferences");
  return instance;
}

}  // namespace

std::shared_ptr<UserPreferences> UserPreferences::inMemory() {
  return std::shared_ptr<UserPreferences>(new UserPreferences(std::nullopt));
}

std::shared_ptr<UserPreferences> UserPreferences::file(std::filesystem::path path) {
  auto preferences = std::shared_ptr<UserPreferences>(new UserPreferences(path));
  try {
    // Whatever lies there: a FIFO, a link to /dev/zero or a folder is
    // refused at once, like a file larger than any preferences, and the
    // defaults apply. So do they when the file is nested deeper than any
    // preferences, which is set aside so that the next change cannot write
    // it back.
    const std::optional<std::string> contents = readOwnJSONFile(path, userDocumentByteLimit);
    if (!contents) return preferences;
    Json json = parseJSON(*contents);
    if (json.is_discarded()) throw std::runtime_error("the file is not JSON");
    if (!json.is_object()) throw std::runtime_error("the top-level value is no object");
    for (const auto& [name, value] : json.items()) preferences->values_[name] = dumpJSON(value);
  } catch (const std::exception& error) {
    preferencesLogger().error("Ignoring unreadable preferences file %s: %s", path.c_str(), error.what());
  }
  return preferences;
}

std::optional<std::string> UserPreferences::text(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void UserPreferences::setText(const std::string& name, const std::string& json) {
  std::lock_guard lock(mutex_);
  auto found = values_.find(name);
  if (found != values_.end() && found->second == json) return;
  values_[name] = json;
  writeLocked();
}

void UserPreferences::remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (values_.erase(name) > 0) writeLocked();
}

void UserPreferences::writeLocked() {
  if (!path_) return;
  Json object = Json::object();
  try {
    for (const auto& [name, text] : values_) {
      Json value = parseJSON(text);
      if (value.is_discarded()) throw std::runtime_error("the value of \"" + name + "\" is not JSON");
      object[name] = std::move(value);
    }
    std::error_code ignored;
    std::filesystem::create_directories(path_->parent_path(), ignored);
    writeFileAtomically(*path_, dumpJSON(object, 2));
  } catch (const std::exception& error) {
    // The change stays in memory; the next one tries again.
    preferencesLogger().error("Could not write the preferences file %s: %s", path_->c_str(), error.what());
  }
}

std::filesystem::path defaultPreferencesPath() {
  return std::filesystem::path(xdg::configHome()) / "Pelora" / "preferences.json";
}

UserPreferencesKey::Value UserPreferencesKey::liveValue() { return UserPreferences::file(defaultPreferencesPath()); }
UserPreferencesKey::Value UserPreferencesKey::testValue() { return UserPreferences::inMemory(); }

}  // namespace pelora
