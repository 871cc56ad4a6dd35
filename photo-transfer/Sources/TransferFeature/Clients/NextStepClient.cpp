#include "TransferFeature/Clients/NextStepClient.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Concurrency/Threads.h"
#include "Dependencies/Dependencies.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

extern char** environ;

namespace pelora {

namespace {

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The escapes of a string value: \s \n \t \r \\ (others are kept as they stand).
std::string unescapedValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:
        out += '\\';
        out += value[i];
    }
  }
  return out;
}

// One argument of the Exec line, and whether any of it was quoted (field
// codes are only expanded outside quotes).
struct Word {
  std::string text;
  bool quoted = false;
};

// Splits an Exec value at unquoted blanks; inside double quotes a backslash
// escapes `"`, `` ` ``, `$` and `\`.
std::vector<Word> splitExec(const std::string& exec, const std::string& path) {
  std::vector<Word> words;
  Word word;
  bool inWord = false, inQuotes = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (inQuotes) {
      if (c == '"') {
        inQuotes = false;
      } else if (c == '\\' && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1])) {
        word.text += exec[++i];
      } else {
        word.text += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word = {};
      inWord = false;
    } else if (c == '"') {
      inQuotes = inWord = word.quoted = true;
    } else {
      word.text += c;
      inWord = true;
    }
  }
  if (inQuotes) throw NextStepError("The command of “" + path + "” has an unclosed quote.");
  if (inWord) words.push_back(std::move(word));
  return words;
}

// What a file is given as: a local path for %f/%F, a URL for %u/%U.
std::string fileArgument(const URL& file, bool asURL) {
  if (asURL || !file.isFileURL()) return file.absoluteString();
  return file.fileSystemPath();
}

}  // namespace

DesktopEntryCommand DesktopEntryCommand::parse(std::string_view text, const std::string& path) {
  bool inGroup = false, sawGroup = false;
  std::optional<std::string> exec;
  DesktopEntryCommand command;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const std::string stripped = trimmed(line);
    if (stripped.empty() || stripped[0] == '#') continue;
    if (stripped[0] == '[') {
      inGroup = stripped == "[Desktop Entry]";
      sawGroup = sawGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const auto equals = stripped.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmed(std::string_view(stripped).substr(0, equals));
    const std::string value = trimmed(std::string_view(stripped).substr(equals + 1));
    // The first of a repeated key holds; localised keys ("Name[de]") are not the key.
    if (key == "Exec" && !exec) exec = unescapedValue(value);
    if (key == "Name" && command.name.empty()) command.name = unescapedValue(value);
  }
  if (!sawGroup) throw NextStepError("“" + path + "” is not an application entry: it has no Desktop Entry group.");
  if (!exec || exec->empty()) throw NextStepError("The application entry “" + path + "” has no command (Exec).");
  for (auto& word : splitExec(*exec, path)) {
    if (!word.quoted) {
      command.arguments.push_back({std::move(word.text), false});
      continue;
    }
    // A quoted argument is literal but for the doubled percent sign.
    std::string literal;
    for (std::size_t i = 0; i < word.text.size(); ++i) {
      literal += word.text[i];
      if (word.text[i] == '%' && i + 1 < word.text.size() && word.text[i + 1] == '%') ++i;
    }
    command.arguments.push_back({std::move(literal), true});
  }
  if (command.arguments.empty()) throw NextStepError("The application entry “" + path + "” has no command (Exec).");
  return command;
}

DesktopEntryCommand DesktopEntryCommand::read(const std::string& path) {
  std::string text;
  try {
    // A FIFO, a device, a folder or a file larger than any entry is refused
    // at once.
    text = readUserFile(path, userDocumentByteLimit);
  } catch (const FileError& error) {
    throw NextStepError("The application entry “" + path + "” cannot be read: " +
                        std::strerror(error.posixError ? error.posixError : EIO));
  }
  return parse(text, path);
}

std::vector<std::vector<std::string>> DesktopEntryCommand::commandLines(const std::vector<URL>& files) const {
  // Which file code the line uses decides how many starts there are.
  bool perFile = false;
  for (const auto& argument : arguments)
    if (!argument.isLiteral &&
        (argument.text.find("%f") != std::string::npos || argument.text.find("%u") != std::string::npos))
      perFile = true;
  const auto expand = [&](const URL* single) {
    std::vector<std::string> line;
    for (const auto& [text, isLiteral] : arguments) {
      if (isLiteral) {
        line.push_back(text);
        continue;
      }
      // %F and %U stand alone and become one argument per file.
      if (text == "%F" || text == "%U") {
        for (const auto& file : files) line.push_back(fileArgument(file, text == "%U"));
        continue;
      }
      std::string out;
      bool onlyCodes = true;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
          out += text[i];
          onlyCodes = false;
          continue;
        }
        const char code = text[++i];
        if (code == '%') {
          out += '%';
          onlyCodes = false;
        } else if ((code == 'f' || code == 'u') && single) {
          out += fileArgument(*single, code == 'u');
          onlyCodes = false;
        }
        // %i %c %k, the deprecated codes, and %F %U amid other text give nothing.
      }
      // An argument of codes that gave nothing is left out, not passed empty.
      if (!onlyCodes) line.push_back(std::move(out));
    }
    if (line.empty() || line.front().empty())
      throw NextStepError("The application entry “" + name + "” has an empty command.");
    return line;
  };
  std::vector<std::vector<std::string>> lines;
  if (perFile) {
    for (const auto& file : files) lines.push_back(expand(&file));
  } else {
    lines.push_back(expand(nullptr));
  }
  return lines;
}

void startDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty()) throw NextStepError("There is no program to start.");
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own: the program outlives us and our terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0)
    throw NextStepError("“" + arguments.front() + "” could not be started: " + std::strerror(error));
  // Reaped when it ends, so no zombie is left behind; refused a thread by
  // the system, it stays one until we end.
  (void)startDetachedThread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
}

NextStepClient NextStepClient::liveValue() {
  return {
      .reveal = [](const std::vector<URL>& files) { RevealInFileManagerKey::liveValue()(files); },
      .open =
          [](const std::vector<URL>& files, const URL& application) {
            if (!application.isFileURL())
              throw NextStepError("“" + application.absoluteString() + "” is not an application entry on disk.");
            const auto command = DesktopEntryCommand::read(application.fileSystemPath());
            for (const auto& line : command.commandLines(files)) startDetached(line);
          },
  };
}

NextStepClient NextStepClient::testValue() {
  return {
      .reveal = [](const std::vector<URL>&) { reportUnimplemented("NextStepClient.reveal"); },
      .open =
          [](const std::vector<URL>&, const URL&) {
            reportUnimplemented("NextStepClient.open");
            throw UnimplementedError("NextStepClient.open");
          },
  };
}

}  // namespace pelora
