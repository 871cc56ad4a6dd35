/*
 * Matches surveyed files with the copies that earlier transfers made of them, then judges those
 * copies against a set of destinations. The ledger is queried once per file and the surviving
 * deliveries are kept under the file's URL. The judgement works from that kept result alone, so it
 * can be repeated for other destinations without asking the ledger again.
 */
#include "TransferCore/PriorDeliveries.h"

#include <algorithm>
#include <unordered_set>

#include "TransferCore/SourceOrigin.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferLedger.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

PriorDeliveries TransferLedger::priorDeliveries(const SourceSurvey& survey) const {
  PriorDeliveries result;
  // A source whose volume cannot be told has no earlier delivery the survey
  // could be sure of.
  const auto origin = SourceOrigin::of(survey.root);
  if (!origin) return result;
  for (const SourceFile& file : survey.included) {
    auto found = deliveries(file.identity());
    const std::string fileOrigin = origin->fileOrigin(file);
    // The identity has only name, size and date, so files from different origins can share it;
    // deliveries recorded for another origin are dropped here.
    std::erase_if(found, [&](const FileDelivery& delivery) { return delivery.origin != fileOrigin; });
    if (!found.empty()) result.deliveries[file.url()] = std::move(found);
  }
  return result;
}

std::optional<PriorDelivery> PriorDelivery::make(const std::vector<FileDelivery>& deliveries,
                                                 const std::vector<RootURL>& destinations) {
  std::unordered_set<std::string> coveredRoots;
  // Per place, its earliest local arrival; in order of first sight.
  std::vector<PriorPlacement> placements;
  std::map<PriorPlacementKey, std::size_t> index;
  for (const FileDelivery& delivery : deliveries) {
    for (const FileDelivery::Destination& destination : delivery.destinations) {
      if (!destination.outcome.isPresent()) continue;
      coveredRoots.insert(destination.root.rawValue());
      PriorPlacementKey key{destination.root, destination.url};
      // The index stores the position that the push below is about to fill: the third new place
      // gets 2, and a later delivery to the same place finds that 2 again.
      auto [it, inserted] = index.try_emplace(key, placements.size());
      if (inserted) placements.push_back({destination.root, destination.url, std::nullopt});
      if (destination.arrived) {
        // Taking off the offset makes stamps comparable: a stamp of 7200 with an offset of 3600
        // counts as 3600.
        Date local(destination.arrived->date.secondsSinceReferenceDate - destination.arrived->offsetFromLocal);
        std::optional<Date>& arrived = placements[it->second].arrived;
        if (!arrived || local < *arrived) arrived = local;
      }
    }
  }
  if (placements.empty()) return std::nullopt;

  std::vector<RootURL> missing;
  for (const RootURL& root : destinations)
    if (!coveredRoots.contains(root.rawValue())) missing.push_back(root);
  // The empty test must come first, since without destinations nothing is missing either and the
  // result would read as full. With destinations A and B, a copy on A alone is partial with B
  // missing; a copy on C alone leaves two of two missing, so none.
  PriorDeliveryCoverage coverage = destinations.empty() || missing.size() == destinations.size()
                                       ? PriorDeliveryCoverage::noCoverage()
                                   : missing.empty() ? PriorDeliveryCoverage::fullCoverage()
                                                     : PriorDeliveryCoverage::partialCoverage(std::move(missing));

  // Sorting invalidates the positions held in the index, so it has to follow the last lookup.
  std::stable_sort(placements.begin(), placements.end(), [](const PriorPlacement& a, const PriorPlacement& b) {
    std::string aRoot = a.root.path(), bRoot = b.root.path();
    if (!canonicallyEqual(aRoot, bRoot)) return canonicallyLess(aRoot, bRoot);
    return canonicallyLess(a.path.path(), b.path.path());
  });
  return PriorDelivery{std::move(coverage), std::move(placements)};
}

std::map<URL, PriorDelivery> PriorDeliveries::priorDeliveries(const std::vector<RootURL>& destinations) const {
  std::map<URL, PriorDelivery> result;
  for (const auto& [url, list] : deliveries)
    if (auto prior = PriorDelivery::make(list, destinations)) result.emplace(url, std::move(*prior));
  return result;
}

}  // namespace pelora
