/*
 * Points HOME, TMPDIR and the XDG variables at chosen values and checks which directories the xdg
 * functions derive from them. ScopedVariable locals hold the values, and their destructors put the
 * old environment back when a test ends, also when an ASSERT returns early. The environment
 * belongs to the whole process, so no other thread may use it while these tests run.
 */
#include "XDGDirectories/XDGDirectories.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TestSupport/SpecialFiles.h"

namespace pelora {
namespace {

// Sets (or, with no value, unsets) an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the change, since setenv or unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    // An empty old_ means the variable was unset, which is restored as such and not as an empty
    // string.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Not a copy: the name must outlive this object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XDGDirectories, VariablesWinWhenAbsolute) {
  ScopedVariable home("HOME", "/home/jo/");
  ScopedVariable data("XDG_DATA_HOME", "/elsewhere/data/");
  ScopedVariable config("XDG_CONFIG_HOME", "relative/config");
  ScopedVariable cache("XDG_CACHE_HOME", std::nullopt);
  // Set but empty counts as unset, so the state directory falls back to the one under HOME.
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
  // A home of "/" adds nothing, giving "/.local/share" and not "//.local/share".
  EXPECT_EQ(xdg::dataHome(), (fromPasswd == "/" ? "" : fromPasswd) + "/.local/share");
  EXPECT_EQ(xdg::temporaryDirectory(), "/tmp");
}

TEST(XDGDirectories, PicturesFolderComesFromUserDirsElseHome) {
  std::filesystem::path config = std::filesystem::temp_directory_path() / ("xdg-pictures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  ScopedVariable home("HOME", "/home/jo");
  ScopedVariable configHome("XDG_CONFIG_HOME", config.string());
  // The stream is a temporary: it truncates the file, and is flushed and closed before the next
  // lookup reads it.
  auto write = [&](const std::string& text) { std::ofstream(config / "user-dirs.dirs") << text; };

  EXPECT_EQ(xdg::picturesDirectory(), "/home/jo/Pictures") << "no file";
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/jo/Bilder"},
      {"XDG_PICTURES_DIR=\"/data/Photos/\"\n", "/data/Photos"},
      {"XDG_PICTURES_DIR=\"$HOME/A \\\"B\\\"\"\n", "/home/jo/A \"B\""},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/jo/Pictures"},  // disabled
      {"XDG_PICTURES_DIR=\"relative\"\n", "/home/jo/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOMEX\"\nXDG_MUSIC_DIR=\"/m\"\n", "/home/jo/Pictures"},
      {"XDG_PICTURES_DIR=\"/one\"\nXDG_PICTURES_DIR=\"/two\"\n", "/two"},
  };
  // Each round overwrites the last one's file. "$HOMEX" is not read as $HOME plus "X", and of two
  // assignments the later wins.
  for (const auto& c : cases) {
    write(c.file);
    EXPECT_EQ(xdg::picturesDirectory(), c.expected) << c.file;
  }
  // A FIFO (which would hold every caller), a link to /dev/zero, a folder
  // or a file of gigabytes in its place is refused at once: the home's.
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(config / "user-dirs.dirs", kind);
    EXPECT_EQ(xdg::picturesDirectory(), "/home/jo/Pictures") << describe(kind);
  }
  // Removes a symbolic link itself, not its target.
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace pelora
