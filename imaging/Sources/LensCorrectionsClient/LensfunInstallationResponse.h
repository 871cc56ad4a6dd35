// What an installation or a reload of the Lensfun data reports: the data
// folder and whether a Lensfun database is loaded from it. Kept apart from
// the client so that features carrying it in their actions need not see the
// lens-correction readers.
#pragma once

#include <cstdint>
#include <optional>

#include "URL/URL.h"

namespace pelora {

struct LensfunInstallationResponse {
  enum class Status { installed, missing };
  // Where the database in use comes from: the download into the data
  // folder, or the system's Lensfun data.
  enum class Source { downloaded, system };
  URL url;  // the Lensfun data folder, where a download goes
  Status status = Status::missing;
  // The database in use (installed only): its source, its folder and the
  // date of its data in seconds since 1970.
  std::optional<Source> source;
  std::optional<URL> databaseURL;
  std::optional<std::int64_t> databaseTimestamp;
  bool operator==(const LensfunInstallationResponse&) const = default;
};

}  // namespace pelora
