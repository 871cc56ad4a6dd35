// The folders whose files cannot be imported as files: what lies there is
// short-lived (a drag from another program, a mail attachment) and would be
// gone by the time the import engine reads it. Registered as
// `temporaryDirectories`.
#pragma once

#include <string_view>
#include <vector>

#include "URL/URL.h"

namespace pelora {

struct TemporaryDirectoriesKey {
  using Value = std::vector<URL>;
  static constexpr std::string_view dependencyName = "temporaryDirectories";
  // "/tmp", "/var/tmp" and, when $TMPDIR names another absolute folder,
  // that folder, in this order.
  static Value liveValue();
  static Value previewValue() { return liveValue(); }
  // None: tests set the folders they refuse.
  static Value testValue() { return {}; }
};

}  // namespace pelora
