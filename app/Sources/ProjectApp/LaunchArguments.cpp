#include "ProjectApp/LaunchArguments.h"

#include <QUrl>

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
  return argument.compare(colon, 3, "://") == 0 || argument.compare(0, colon + 1, "file:") == 0;
}

}  // namespace

std::vector<std::string> launchPaths(const std::vector<std::string>& arguments) {
  std::vector<std::string> paths;
  for (const auto& argument : arguments) {
    if (!hasURLScheme(argument)) {
      paths.push_back(argument);
      continue;
    }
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
