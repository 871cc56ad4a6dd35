// What an installation or a reload of the Lensfun data reports: the data
// folder and whether a Lensfun database is loaded from it. Kept apart from
// the client so that features carrying it in their actions need not see the
// lens-correction readers.
#pragma once

#include "URL/URL.h"

namespace pelora {

struct LensfunInstallationResponse {
  enum class Status { installed, missing };
  URL url;  // the Lensfun data folder
  Status status = Status::missing;
  bool operator==(const LensfunInstallationResponse&) const = default;
};

}  // namespace pelora
