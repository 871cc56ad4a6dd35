/*
 * Works out per-user base directories from environment variables, with fixed places below the home
 * directory as the fallback. A variable counts only when it holds an absolute path; unset, empty
 * and relative values are treated alike. No directory is created or checked, and each call reads
 * the environment again.
 */
#include "XDGDirectories/XDGDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pelora::xdg {
namespace {

// Stops at one character, so "/" stays "/" while "/data//" becomes "/data".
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
  // A home of "/" is dropped before joining, which gives "/.config" and not "//.config".
  return (home == "/" ? std::string() : home) + "/" + fallbackBelowHome;
}

}  // namespace

std::string homeDirectory() {
  if (const char* home = absoluteVariable("HOME")) return trimmed(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it knows no limit; the buffer then gets 16384 bytes.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* result = nullptr;
  // A return of 0 with a null result means that the user has no entry, so both are tested.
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

}  // namespace pelora::xdg
