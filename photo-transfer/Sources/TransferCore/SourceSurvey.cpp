/*
 * Sorts the entries of a scan into the lists a transfer works with and numbers the photos among
 * the included files. With a ledger this takes two passes: the first finds the included files to
 * look up, the second sorts again knowing their earlier deliveries. Narrowing a survey builds a
 * new one through the same constructor, so the photo positions always come from the included list
 * handed to it. Positions are stored and looked up under one path key, which both sides must
 * compute alike.
 */
#include "TransferCore/SourceSurvey.h"

#include <unordered_map>

#include "TransferCore/TransferLedger.h"

namespace pelora {

namespace {

std::string surveyedPathKey(const SourceFile& file) {
  if (file.root.cameraSource()) return file.path.path();
  auto normalised = AbsoluteURL::fromRawValue(file.url().absoluteString());
  return normalised ? normalised->path() : file.url().fileSystemPath();
}

// Numbers photos in order of first appearance by their whole path without extension: a/IMG_1.CR2,
// a/IMG_1.JPG and a/IMG_2.JPG get 1, 1 and 2, while b/IMG_1.JPG starts a new photo with 3.
std::map<std::string, std::int64_t> photoPositionsOf(const std::vector<SourceFile>& included) {
  std::map<std::string, std::int64_t> positions;
  std::unordered_map<std::string, std::int64_t> stems;
  for (const SourceFile& file : included) {
    std::string key = surveyedPathKey(file);
    // The size is read before the insertion, so the first stem gets 1; for a known stem the
    // offered number is dropped and no gap arises.
    auto [stem, added] = stems.try_emplace(deletingPathExtension(key), std::int64_t(stems.size()) + 1);
    positions[key] = stem->second;
  }
  return positions;
}

// The tests run in a fixed order: scope, then kind, then earlier deliveries. A file of an excluded
// kind therefore stays in `excluded` even if it was delivered before, and one with only partial
// coverage stays included.
SourceSurvey classify(const SourceScan& scan, const FileKindFilter& kinds, std::map<URL, PriorDelivery> prior,
                      bool isIncremental) {
  std::vector<SourceFile> included, excluded, previouslyTransferred;
  for (const SourceScan::Entry& entry : scan.entries) {
    FileKind kind = entry.kind();
    if (!kinds.isInScope(kind)) continue;
    if (!kinds.includes(kind)) {
      excluded.push_back(entry.file);
      continue;
    }
    if (isIncremental) {
      auto found = prior.find(entry.file.url());
      if (found != prior.end() && found->second.coverage.isFull()) {
        previouslyTransferred.push_back(entry.file);
        continue;
      }
    }
    included.push_back(entry.file);
  }
  // `prior` is given away only here, after the loop has finished its lookups in it; it is kept in
  // the survey for non-incremental transfers too.
  SourceSurvey survey(scan.root, std::move(included), std::move(excluded), std::move(previouslyTransferred),
                      std::move(prior));
  for (const UnreadableFile& file : scan.unreadable)
    if (kinds.includes(file.kind())) survey.unreadable.push_back(file);
  return survey;
}

}  // namespace

// `photoPositions` is declared after `included` and so is initialised after it; `this->` reaches
// the filled member, since the parameter of that name has been moved from.
SourceSurvey::SourceSurvey(SourceRoot root, std::vector<SourceFile> included, std::vector<SourceFile> excluded,
                           std::vector<SourceFile> previouslyTransferred, std::map<URL, PriorDelivery> priorDeliveries)
    : root(std::move(root)),
      included(std::move(included)),
      excluded(std::move(excluded)),
      previouslyTransferred(std::move(previouslyTransferred)),
      priorDeliveries(std::move(priorDeliveries)),
      photoPositions(photoPositionsOf(this->included)) {}

SourceSurvey SourceSurvey::of(const SourceScan& scan, const FileKindFilter& kinds) {
  return classify(scan, kinds, {}, false);
}

SourceSurvey SourceSurvey::of(const SourceScan& scan, const FileKindFilter& kinds, const TransferLedger& ledger,
                              const std::vector<RootURL>& destinations, bool isIncremental) {
  SourceSurvey preliminary = of(scan, kinds);
  auto prior = ledger.priorDeliveries(preliminary).priorDeliveries(destinations);
  return classify(scan, kinds, std::move(prior), isIncremental);
}

// URLs that match no included file have no effect. Positions are computed anew from the selection:
// dropping the second of three photos turns the third's position from 3 into 2.
SourceSurvey SourceSurvey::selecting(const std::set<URL>& urls) const {
  std::vector<SourceFile> selected;
  std::vector<SourceFile> dropped = excluded;
  for (const SourceFile& file : included) (urls.contains(file.url()) ? selected : dropped).push_back(file);
  SourceSurvey narrowed(root, std::move(selected), std::move(dropped), previouslyTransferred, priorDeliveries);
  // The constructor takes no unreadable files, so without this line the narrowed survey would lose
  // them.
  narrowed.unreadable = unreadable;
  return narrowed;
}

std::int64_t SourceSurvey::includedByteCount() const {
  std::int64_t total = 0;
  for (const SourceFile& file : included) total += file.byteCount;
  return total;
}

std::int64_t SourceSurvey::photoPosition(const SourceFile& file) const {
  auto found = photoPositions.find(surveyedPathKey(file));
  return found == photoPositions.end() ? 1 : found->second;
}

SourceSurvey::SourceSurvey(const SourceSurvey&) = default;
SourceSurvey::SourceSurvey(SourceSurvey&&) noexcept = default;
SourceSurvey& SourceSurvey::operator=(const SourceSurvey&) = default;
SourceSurvey& SourceSurvey::operator=(SourceSurvey&&) noexcept = default;
SourceSurvey::~SourceSurvey() = default;

}  // namespace pelora
