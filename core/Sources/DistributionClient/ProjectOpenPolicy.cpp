/*
 * Turns the stored and current build tags into one opening decision, with VersionComparison
 * settling the order of versions on a shared channel.
 */
#include "DistributionClient/ProjectOpenPolicy.h"

#include "DistributionClient/SemanticVersion.h"

namespace pelora {

ProjectOpenPolicy ProjectOpenPolicy::evaluate(const ReleaseTag& stored, const ReleaseTag& current) {
  if (stored.channel == current.channel) {
    auto comparison = VersionComparison::compare(stored, current);
    if (comparison == VersionComparison::compatible) return proceed();
    if (comparison == VersionComparison::older) return blockedByNewerVersion(current.version);
    // An empty comparison equals neither case above, so it lands here too: dev "abc" opened by dev
    // "7" migrates.
    return migrateWithBackup(stored.version, current.version);
  }
  if (stored.channel == ReleaseChannel::beta && current.channel == ReleaseChannel::release) {
    return migrateWithBackup(stored.version, current.version);
  }
  return confirmChannelChange(stored.channel, current.channel);
}

}  // namespace pelora
