// The release channel and release version of a build of the application,
// with their text, JSON and stored forms (the raw text in each).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"

namespace pelora {

// Channels have no order: two channels are equal or different. The raw text
// is matched exactly (enumFromText<ReleaseChannel>): "Beta" names no channel.
enum class ReleaseChannel { dev, beta, release };
PELORA_ENUM_TEXTS(ReleaseChannel, {dev, "dev"}, {beta, "beta"}, {release, "release"})

// The version text exactly as a build declares it; any text is a version.
struct ReleaseVersion {
  std::string rawValue;

  static ReleaseVersion local() { return {"local"}; }

  PELORA_SINGLE_VALUE(ReleaseVersion, rawValue)
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(rawValue);
  }
};

}  // namespace pelora
