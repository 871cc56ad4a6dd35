/*
 * Works out the user's folders from environment variables, with the home folder as the base for
 * most fallbacks. The four XDG base folders share fromVariable, which asks homeDirectory only when
 * the variable is unset or not absolute. picturesDirectory goes further and parses user-dirs.dirs
 * below configHome, keeping ~/Pictures when that yields nothing usable. No function here creates a
 * folder or checks that one exists.
 */
#include "XDGDirectories/XDGDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "UserFiles/UserFiles.h"

namespace pelora::xdg {
namespace {

// The size test keeps the root itself: "/data//" becomes "/data", while "/" stays.
std::string trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The variable's value when it is an absolute path (the rules say relative
// values are invalid and ignored).
const char* absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : nullptr;
}

std::string fromVariable(const char* name, const char* fallbackBelowHome) {
  if (const char* value = absoluteVariable(name)) return trimmed(value);
  std::string home = homeDirectory();
  // A home of "/" counts as empty here, so the result is "/.config" and not "//.config".
  return (home == "/" ? std::string() : home) + "/" + fallbackBelowHome;
}

}  // namespace

std::string homeDirectory() {
  if (const char* home = absoluteVariable("HOME")) return trimmed(home);
  // sysconf gives -1 when the system names no limit, hence the fixed size below.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* result = nullptr;
  // A user without an entry gives 0 with a null result, so both are tested. pw_dir points into the
  // local buffer; trimmed returns a string of its own.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
      result->pw_dir[0] == '/')
    return trimmed(result->pw_dir);
  return "/";
}

std::string dataHome() { return fromVariable("XDG_DATA_HOME", ".local/share"); }
std::string configHome() { return fromVariable("XDG_CONFIG_HOME", ".config"); }
std::string cacheHome() { return fromVariable("XDG_CACHE_HOME", ".cache"); }
std::string stateHome() { return fromVariable("XDG_STATE_HOME", ".local/state"); }

std::string temporaryDirectory() {
  if (const char* value = absoluteVariable("TMPDIR")) return trimmed(value);
  return "/tmp";
}

std::string picturesDirectory() {
  std::string home = homeDirectory();
  std::string fallback = (home == "/" ? std::string() : home) + "/Pictures";
  // A few lines; a FIFO, a device, a folder or a large file in its place is
  // refused at once and the fallback holds.
  std::istringstream file;
  // Any failure leaves the stream empty, so the loop finds no line and the fallback is returned.
  try {
    file.str(readUserFileIfPresent(configHome() + "/user-dirs.dirs", 1 << 20).value_or(""));
  } catch (const std::exception&) {
  }
  std::string line;
  std::optional<std::string> found;
  while (std::getline(file, line)) {
    std::string_view text(line);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    if (!text.starts_with(key)) continue;
    text.remove_prefix(key.size());
    // The value is one double-quoted string; "\" escapes the next character.
    if (text.empty() || text.front() != '"') continue;
    text.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A backslash that ends the line has nothing to escape and is kept as an ordinary character.
      if (text[i] == '\\' && i + 1 < text.size()) {
        value += text[++i];
      } else if (text[i] == '"') {
        closed = true;
        break;
      } else {
        value += text[i];
      }
    }
    if (!closed) continue;
    if (value.starts_with("$HOME")) {
      // Skips the 5 characters of "$HOME". What follows must be empty or start with "/", so
      // "$HOMES/a" is passed over.
      std::string rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      value = (home == "/" ? std::string() : home) + rest;
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    found = trimmed(value);  // the last assignment wins, as in a shell
  }
  // Both sides are already trimmed, so "$HOME/" is recognized as the home folder too.
  if (!found || *found == home) return fallback;
  return *found;
}

}  // namespace pelora::xdg
