/*
 * Sorts the command line into three answers: text to print for help or version, the first option
 * nobody knows, and the files to open. The three functions share no state; each walks the
 * arguments from the front and gives the first "--" its own handling. The option checks stop
 * there, while the path list drops that one and reads on. The path list does not filter out
 * options, so a "-x" that reaches it comes back as a path.
 */
#include "ProjectApp/LaunchArguments.h"

#include <QUrl>

#include "ApplicationResources/ApplicationResources.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

// "scheme:" at the start, as RFC 3986 spells a scheme; a path never starts
// so unless it is relative and holds a colon in its first component, which
// a file manager never passes.
bool hasURLScheme(const std::string& argument) {
  const auto colon = argument.find(':');
  if (colon == std::string::npos || colon < 2) return false;  // "C:" and "" are no schemes
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = argument[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  // Without "//" only a lowercase "file:" counts, so "file:/tmp/a" is a URL, while "notes:today"
  // stays a path.
  return argument.compare(colon, 3, "://") == 0 || argument.compare(0, colon + 1, "file:") == 0;
}

// A missing key reads as empty, which lets the version text leave that part out.
std::string infoEntry(const char* key) {
  const auto& info = ApplicationResources::application().info;
  const auto found = info.find(key);
  return found == info.end() ? std::string() : found->second;
}

}  // namespace

// With version 1.2, build 34 and channel beta this gives "Pelora 1.2 (34), beta channel"; an empty
// or "release" channel adds nothing.
std::string programVersionText() {
  std::string text = "Pelora " + infoEntry("ShortVersion");
  if (const std::string build = infoEntry("BuildNumber"); !build.empty()) text += " (" + build + ")";
  if (const std::string channel = infoEntry("DistributionChannel"); !channel.empty() && channel != "release")
    text += ", " + channel + " channel";
  return text + "\n";
}

std::string programHelpText() {
  return "Usage: pelora [OPTION]... [FILE]...\n"
         "Pelora keeps photos in projects: cull them, develop RAW files and export\n"
         "them. With no FILE it opens the projects window. Each FILE, a path or a\n"
         "file:// URL, is opened: a project package (.peloraproject) or project\n"
         "folder in its own window, a look (.peloralook) into the open project's\n"
         "looks, photos and folders of photos as an import into the open project\n"
         "(or into a new one). When Pelora is already running, that instance opens\n"
         "them.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "  --             end of options: every later argument is a FILE\n"
         "\n"
         "The options of the Qt toolkit (such as -platform NAME or -display DISPLAY)\n"
         "are taken too. See pelora(1).\n";
}

std::optional<int> answerProgramOptions(const std::vector<std::string>& arguments, std::FILE* out) {
  for (const auto& argument : arguments) {
    if (argument == "--") break;
    const bool help = argument == "--help" || argument == "-h";
    if (help || argument == "--version") {
      const std::string text = help ? programHelpText() : programVersionText();
      std::fputs(text.c_str(), out);
      // Output is buffered, so a failed write may show only at the flush; the status is then 1
      // instead of 0.
      return std::fflush(out) == 0 ? 0 : 1;
    }
  }
  return std::nullopt;
}

std::optional<std::string> unknownOption(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    if (argument == "--") break;
    // A lone "-" names no option (it is a file name by custom).
    if (argument.size() > 1 && argument[0] == '-') return argument;
  }
  return std::nullopt;
}

std::vector<std::string> launchPaths(const std::vector<std::string>& arguments) {
  std::vector<std::string> paths;
  bool optionsEnded = false;
  for (const auto& argument : arguments) {
    // Only the first "--" is taken out: "-- a --" gives "a" and "--". URLs after it are still
    // decoded.
    if (argument == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (!hasURLScheme(argument)) {
      paths.push_back(argument);
      continue;
    }
    // Strict parsing makes a malformed URL invalid instead of repairing it, so it ends in the log
    // and not as a guessed path.
    const QUrl url(QString::fromStdString(argument), QUrl::StrictMode);
    const QString host = url.host();
    if (url.isValid() && url.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0 &&
        (host.isEmpty() || host == QStringLiteral("localhost"))) {
      // Decoded as bytes, so that a name in another encoding than UTF-8
      // stays the file's name.
      const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
      if (!path.isEmpty()) {
        paths.emplace_back(path.constData(), path.size());
        continue;
      }
    }
    Logger("ProjectApp").error("Cannot open %s: only local files can be opened", argument.c_str());
  }
  return paths;
}

}  // namespace pelora
