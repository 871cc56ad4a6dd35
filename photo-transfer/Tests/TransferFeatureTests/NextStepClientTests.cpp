// Opening delivered copies with a `.desktop` entry: how its Exec line
// becomes argument vectors, and real starts of a small script that writes
// the arguments it received to a file of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestSupport/TestSupport.h"
#include "TransferFeature/Clients/NextStepClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::vector<URL> filesAt(std::initializer_list<const char*> paths) {
  std::vector<URL> files;
  for (const auto* path : paths) files.push_back(URL::fileURL(path, false));
  return files;
}

std::vector<std::vector<std::string>> linesFor(const std::string& exec, const std::vector<URL>& files) {
  return DesktopEntryCommand::parse("[Desktop Entry]\nName=Darkroom\nExec=" + exec + "\n", "darkroom.desktop")
      .commandLines(files);
}

TEST(DesktopEntryCommandTest, TheExecLineBecomesArgumentVectors) {
  const auto files = filesAt({"/p/a b.RAF", "/p/c.RAF"});
  using Lines = std::vector<std::vector<std::string>>;
  struct Case {
    const char* exec;
    Lines lines;
  } cases[] = {
      {"darkroom %F", {{"darkroom", "/p/a b.RAF", "/p/c.RAF"}}},
      {"darkroom --open %f", {{"darkroom", "--open", "/p/a b.RAF"}, {"darkroom", "--open", "/p/c.RAF"}}},
      {"darkroom %U", {{"darkroom", "file:///p/a%20b.RAF", "file:///p/c.RAF"}}},
      {"darkroom --file=%u", {{"darkroom", "--file=file:///p/a%20b.RAF"}, {"darkroom", "--file=file:///p/c.RAF"}}},
      // Icon, name and location codes are dropped, leaving no empty argument.
      {"darkroom %i %c %k %F", {{"darkroom", "/p/a b.RAF", "/p/c.RAF"}}},
      // A doubled percent sign is one; quoted arguments are literal text.
      {"darkroom 100%% \"%f here\" %F", {{"darkroom", "100%", "%f here", "/p/a b.RAF", "/p/c.RAF"}}},
      {R"("/opt/my apps/dark\"room" -x)", {{"/opt/my apps/dark\"room", "-x"}}},
      // Without a file code the program starts once, without the files.
      {"darkroom --new-window", {{"darkroom", "--new-window"}}},
      // The string escapes come before the quoting: a file's \\" is a quote.
      {R"("dark\\"room" %F)", {{"dark\"room", "/p/a b.RAF", "/p/c.RAF"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(linesFor(c.exec, files), c.lines) << c.exec;
}

TEST(DesktopEntryCommandTest, AnEntryWithoutACommandIsAnError) {
  const char* texts[] = {
      "[Desktop Entry]\nName=Darkroom\nType=Application\n",        // no Exec
      "[Desktop Action New]\nExec=darkroom\n",                       // not the entry's group
      "[Desktop Entry]\nExec=\n",                                    // empty
      "[Desktop Entry]\nExec=\"darkroom %F\n",                       // unclosed quote
      "[Desktop Entry]\nExec[de]=darkroom\n",                        // only a localised key
  };
  for (const auto* text : texts)
    EXPECT_THROW(DesktopEntryCommand::parse(text, "darkroom.desktop"), NextStepError) << text;
  // The first group holds: a later group's Exec is not the entry's.
  EXPECT_EQ(DesktopEntryCommand::parse("[Desktop Entry]\nExec=a %F\n[Desktop Action X]\nExec=b\n", "x").arguments.size(),
            2u);
  EXPECT_THROW(linesFor("%i %F", {}), NextStepError);  // nothing left to start
}

// A folder with a recording script, and entries that start it.
class NextStepLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A space and a quote in every path: nothing may pass through a shell.
    root_ = directory_.path() / "next step's \"tools\"";
    outputs_ = root_ / "outputs";
    fs::create_directories(outputs_);
    script_ = root_ / "record args.sh";
    std::ofstream(script_) << "#!/bin/sh\n"
                              "out=\"$OUTPUTS/$$\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                              "mv \"$out.part\" \"$out.txt\"\n";
    fs::permissions(script_, fs::perms::owner_all);
  }

  // An entry whose Exec runs the script through env with OUTPUTS set, so the
  // script finds its folder without inheriting anything from the test.
  URL entry(const std::string& name, const std::string& codes) {
    const auto path = root_ / name;
    const auto quoted = [](const fs::path& p) {
      std::string out = "\"";
      for (char c : p.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
        out += c;
      }
      return out + "\"";
    };
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=env " << quoted("OUTPUTS=" + outputs_.string())
                        << " " << quoted(script_) << " " << codes << "\n";
    return URL::fileURL(path.string(), false);
  }

  // The argument lists of `count` starts, sorted; waits for the files with
  // a deadline, the child processes being real.
  std::vector<std::vector<std::string>> recorded(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<fs::path> done;
    while (std::chrono::steady_clock::now() < deadline) {
      done.clear();
      for (const auto& item : fs::directory_iterator(outputs_))
        if (item.path().extension() == ".txt") done.push_back(item.path());
      if (done.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::vector<std::string>> all;
    for (const auto& path : done) {
      std::ifstream in(path);
      std::vector<std::string> arguments;
      for (std::string line; std::getline(in, line);) arguments.push_back(line);
      all.push_back(arguments);
    }
    std::sort(all.begin(), all.end());
    return all;
  }

  testing::TemporaryDirectory directory_;
  fs::path root_, outputs_, script_;
};

TEST_F(NextStepLaunchTest, AllFilesArriveInOneStartIntact) {
  const auto a = (root_ / "My \"best\" shot.RAF").string();
  const auto b = (root_ / "$HOME; echo x.RAF").string();
  NextStepClient::liveValue().open({URL::fileURL(a, false), URL::fileURL(b, false)}, entry("all.desktop", "%F"));
  EXPECT_EQ(recorded(1), (std::vector<std::vector<std::string>>{{a, b}}));
}

TEST_F(NextStepLaunchTest, OneStartPerFileForASingleFileCode) {
  const auto a = (root_ / "a.RAF").string();
  const auto b = (root_ / "b c.RAF").string();
  NextStepClient::liveValue().open({URL::fileURL(a, false), URL::fileURL(b, false)}, entry("each.desktop", "--x %f"));
  EXPECT_EQ(recorded(2), (std::vector<std::vector<std::string>>{{"--x", a}, {"--x", b}}));
}

TEST_F(NextStepLaunchTest, WhatCannotBeStartedFailsWithAClearError) {
  const auto files = filesAt({"/p/a.RAF"});
  const auto live = NextStepClient::liveValue();
  const auto message = [&](const URL& application) -> std::string {
    try {
      live.open(files, application);
    } catch (const NextStepError& error) {
      return error.what();
    }
    return "";
  };
  const auto noExec = root_ / "bare.desktop";
  std::ofstream(noExec) << "[Desktop Entry]\nType=Application\nName=Bare\n";
  EXPECT_NE(message(URL::fileURL(noExec.string(), false)).find("has no command"), std::string::npos);
  EXPECT_NE(message(URL::fileURL((root_ / "missing.desktop").string(), false)).find("cannot be read"),
            std::string::npos);
  const auto absent = root_ / "absent.desktop";
  std::ofstream(absent) << "[Desktop Entry]\nExec=pelora-no-such-program-here %F\n";
  EXPECT_NE(message(URL::fileURL(absent.string(), false)).find("could not be started"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(outputs_));
}

}  // namespace
}  // namespace pelora
