// What follows a delivered transfer: the copies shown selected in the file
// manager, or opened with an application the photographer chose. The
// application is a freedesktop `.desktop` entry: its Desktop Entry group's
// `Exec` line is turned into argument vectors (field codes %f and %u start
// the program once per file, %F and %U pass every file in one start, %i %c
// %k are dropped, %% is a percent sign) and each is started detached,
// without a shell. Registered as `nextStepClient`.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "URL/URL.h"

namespace pelora {

struct NextStepClient {
  // Shows the files selected in the file manager. Never fails.
  std::function<void(const std::vector<URL>& files)> reveal;
  // Opens the files with the application of the `.desktop` entry at the
  // file URL `application`. Throws `NextStepError` when the entry cannot
  // be read, has no command, or its program does not start.
  std::function<void(const std::vector<URL>& files, const URL& application)> open;

  static constexpr std::string_view dependencyName = "nextStepClient";
  static NextStepClient liveValue();
  static NextStepClient previewValue() { return liveValue(); }
  // `reveal` reports "Unimplemented: 'NextStepClient.reveal'" and returns;
  // `open` reports "Unimplemented: 'NextStepClient.open'" and throws.
  static NextStepClient testValue();
};

// Why an application could not be started for the copies.
class NextStepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The `.desktop` entry's launch line, split into its arguments.
struct DesktopEntryCommand {
  // One argument of the Exec line after the quoting rules: a quoted one is
  // literal (its field codes are text), an unquoted one keeps its codes.
  struct Argument {
    std::string text;
    bool isLiteral = false;
    bool operator==(const Argument&) const = default;
  };
  std::vector<Argument> arguments;
  // The Name of the entry, for messages; empty when it has none.
  std::string name;

  // Reads the Desktop Entry group of the file at `path`. Throws
  // `NextStepError` when it cannot be read, has no such group, or no Exec.
  static DesktopEntryCommand read(const std::string& path);
  // Parses an entry's text (the same errors; `path` names it in messages).
  static DesktopEntryCommand parse(std::string_view text, const std::string& path);

  // The argument vectors to start for `files`: one per file when the line
  // holds %f or %u, one with every file for %F or %U, one without the files
  // when it holds none of them. Throws `NextStepError` for a line that is
  // empty once its field codes are expanded.
  std::vector<std::vector<std::string>> commandLines(const std::vector<URL>& files) const;
};

// Starts `arguments` (the program first, looked up on PATH when it has no
// slash) detached in a session of its own, with no shell; throws
// `NextStepError` when it does not start.
void startDetached(const std::vector<std::string>& arguments);

}  // namespace pelora
