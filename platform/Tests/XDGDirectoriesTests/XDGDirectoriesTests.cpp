/*
 * Checks which directories result from the environment and what replaces a variable that is unset,
 * empty or relative. Each test sets its variables through ScopedVariable, which puts the earlier
 * values back when the test ends.
 */
#include "XDGDirectories/XDGDirectories.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace pelora {
namespace {

// Sets (or, with no value, unsets) an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string before setenv, which may invalidate the pointer from getenv. The name
    // is kept as a bare pointer, so it must outlive this object, as literals do.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XDGDirectories, VariablesWinWhenAbsolute) {
  ScopedVariable home("HOME", "/home/jo/");
  ScopedVariable data("XDG_DATA_HOME", "/elsewhere/data/");
  ScopedVariable config("XDG_CONFIG_HOME", "relative/config");
  ScopedVariable cache("XDG_CACHE_HOME", std::nullopt);
  // An empty value counts as unset.
  ScopedVariable state("XDG_STATE_HOME", "");
  ScopedVariable temporary("TMPDIR", "/var/tmp/x/");
  EXPECT_EQ(xdg::homeDirectory(), "/home/jo");
  EXPECT_EQ(xdg::dataHome(), "/elsewhere/data");
  EXPECT_EQ(xdg::configHome(), "/home/jo/.config") << "relative values are ignored";
  EXPECT_EQ(xdg::cacheHome(), "/home/jo/.cache");
  EXPECT_EQ(xdg::stateHome(), "/home/jo/.local/state");
  EXPECT_EQ(xdg::temporaryDirectory(), "/var/tmp/x");
}

TEST(XDGDirectories, FallsBackToThePasswdEntryAndTmp) {
  ScopedVariable home("HOME", std::nullopt);
  ScopedVariable data("XDG_DATA_HOME", std::nullopt);
  ScopedVariable temporary("TMPDIR", "not/absolute");
  std::string fromPasswd = xdg::homeDirectory();
  ASSERT_FALSE(fromPasswd.empty());
  EXPECT_EQ(fromPasswd.front(), '/');
  // The passwd home depends on the machine. If it is "/", joining it unchanged would give
  // "//.local/share".
  EXPECT_EQ(xdg::dataHome(), (fromPasswd == "/" ? "" : fromPasswd) + "/.local/share");
  EXPECT_EQ(xdg::temporaryDirectory(), "/tmp");
}

}  // namespace
}  // namespace pelora
