// How release versions read and order: a semantic version with an optional
// beta and release-candidate number, and how the running build's version
// stands to a stored one on the same channel.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "DistributionClient/ReleaseChannel.h"

namespace pelora {

// MAJOR.MINOR.PATCH, optionally -beta.N, optionally then -rc.M. Parsing:
// split at every "-" (empty pieces kept); the first piece split at "."
// (empty pieces dropped) must give exactly three numbers; a second piece
// starting "beta." must end in a number, any other second piece is ignored
// (no pre-release); after a beta, a third piece starting "rc." must end in a
// number, any other is ignored; later pieces are always ignored. Numbers are
// whole decimal texts with an optional "+" that fit 64 bits.
//
// Order: numbers first; with equal numbers the release candidates of a beta
// come before the beta, every beta before the final release:
//   1.2.3-beta.4-rc.1 < 1.2.3-beta.4 < 1.2.3-beta.5-rc.1 < 1.2.3-beta.5 < 1.2.3
struct SemanticVersion {
  struct PreRelease {
    std::int64_t beta = 0;
    std::optional<std::int64_t> rc;

    bool operator==(const PreRelease&) const = default;
    friend std::strong_ordering operator<=>(const PreRelease& a, const PreRelease& b);
  };

  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::int64_t patch = 0;
  std::optional<PreRelease> preRelease;

  static std::optional<SemanticVersion> parse(std::string_view text);

  bool operator==(const SemanticVersion&) const = default;
  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
};

// The current version relative to a stored one on the same channel.
struct VersionComparison {
  enum Case { compatible, newer, older };

  // How `current` stands to `stored`. Absent when the channels differ, or
  // when the versions cannot be read and their texts differ. dev: whole
  // numbers (sign allowed); beta: semantic versions, pre-release included;
  // release: the same major and minor are compatible, whatever the patch.
  // Unreadable equal texts are compatible.
  static std::optional<Case> compare(const ReleaseTag& stored, const ReleaseTag& current);
};

// The whole signed decimal number a text holds, or nothing (overflow included).
std::optional<std::int64_t> wholeNumber(std::string_view text);

}  // namespace pelora
