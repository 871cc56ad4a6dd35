// How a build may open a project database that records the build that
// opened it last: as it is, after a backup and a migration, after the user
// confirms a change of release channel, or not at all.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "DistributionClient/ReleaseChannel.h"

namespace pelora {

// JSON: an object with one member named after the case, holding an object of
// the case's labelled payload ({"proceed": {}}, {"confirmChannelChange":
// {"from": "beta", "to": "dev"}}); "from" of migrateWithBackup is left out
// when absent.
struct ProjectOpenPolicy {
  struct Proceed {
    PELORA_EMPTY_CASE(Proceed, "proceed")
  };
  struct MigrateWithBackup {
    std::optional<ReleaseVersion> from;
    ReleaseVersion to;
    PELORA_CASE(MigrateWithBackup, "migrateWithBackup", from, to)
  };
  struct ConfirmChannelChange {
    ReleaseChannel from = ReleaseChannel::dev;
    ReleaseChannel to = ReleaseChannel::dev;
    PELORA_CASE(ConfirmChannelChange, "confirmChannelChange", from, to)
  };
  struct BlockedByNewerVersion {
    ReleaseVersion currentVersion;
    PELORA_CASE(BlockedByNewerVersion, "blockedByNewerVersion", currentVersion)
  };

  std::variant<Proceed, MigrateWithBackup, ConfirmChannelChange, BlockedByNewerVersion> value;

  static ProjectOpenPolicy proceed() { return {Proceed{}}; }
  static ProjectOpenPolicy migrateWithBackup(std::optional<ReleaseVersion> from, ReleaseVersion to) {
    return {MigrateWithBackup{std::move(from), std::move(to)}};
  }
  static ProjectOpenPolicy confirmChannelChange(ReleaseChannel from, ReleaseChannel to) {
    return {ConfirmChannelChange{from, to}};
  }
  static ProjectOpenPolicy blockedByNewerVersion(ReleaseVersion currentVersion) {
    return {BlockedByNewerVersion{std::move(currentVersion)}};
  }

  // The decision for a project last opened by `stored`, opened by `current`.
  // On one channel by VersionComparison: compatible proceeds, a newer
  // running build migrates from the stored version (as do versions that
  // cannot be compared), an older one is blocked. Between channels, beta to
  // release migrates without comparing; every other move asks to confirm.
  static ProjectOpenPolicy evaluate(const ReleaseTag& stored, const ReleaseTag& current);

  PELORA_SINGLE_VALUE(ProjectOpenPolicy, value)
};

}  // namespace pelora
