/*
 * Sorts per-root outcomes into summary counts, and derives from a recorded delivery the copies
 * that should exist under a root. `expectedFiles` first picks the run's root, then turns each file
 * with a present copy there into an `ExpectedFile` that carries the recorded hash.
 */
#include "TransferCore/VerificationResults.h"

#include <algorithm>

#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& verifierLog() {
  static const Logger logger("TransferVerifier", "TransferCore");
  return logger;
}

}  // namespace

const URL* VerifyOutcome::url() const {
  if (const auto* present = std::get_if<Present>(&value)) return &present->url;
  if (const auto* unconfirmed = std::get_if<Unconfirmed>(&value)) return &unconfirmed->url;
  if (const auto* changed = std::get_if<Changed>(&value)) return &changed->url;
  return nullptr;
}

void VerifySummary::add(const std::vector<DestinationVerifyResult>& destinations, const SourceFile& file) {
  auto any = [&](auto predicate) {
    return std::any_of(destinations.begin(), destinations.end(),
                       [&](const DestinationVerifyResult& result) { return predicate(result.outcome); });
  };
  // The order of the tests makes the worst outcome decide, and each file raises one count only:
  // `present`, `unconfirmed` and `absent` on three roots add 1 to `missing` and nothing else.
  if (any([](const VerifyOutcome& o) {
        return std::holds_alternative<VerifyOutcome::Changed>(o.value) ||
               std::holds_alternative<VerifyOutcome::Absent>(o.value);
      })) {
    ++missing;
  } else if (any([](const VerifyOutcome& o) { return o.isUnconfirmed(); })) {
    ++unconfirmed;
  } else {
    ++verified;
    bytesVerified += file.byteCount;
  }
}

std::optional<std::vector<ExpectedFile>> expectedFiles(const TransferDelivery& delivery, std::string_view rootText) {
  const TransferOpened::Destination* chosen = nullptr;
  for (const auto& destination : delivery.opening.destinations)
    if (rootText.starts_with(destination.root.rawValue())) {
      chosen = &destination;
      break;
    }
  if (!chosen) return std::nullopt;
  // When the text is not a valid root, no copy gets a path, and the result is an empty list rather
  // than none.
  auto given = RootURL::fromRawValue(rootText);

  std::vector<ExpectedFile> expected;
  for (const auto& file : delivery.deliveries) {
    const FileDelivery::Destination* entry = nullptr;
    for (const auto& destination : file.destinations)
      if (destination.root.rawValue() == chosen->root.rawValue()) {
        entry = &destination;
        break;
      }
    if (!entry || !entry->outcome.isPresent()) continue;
    auto copy = URL::fromString(chosen->root.rawValue() + entry->url.rawValue());
    if (!copy) {
      verifierLog().error("The recorded copy %s%s is not a URL", chosen->root.rawValue().c_str(),
                          entry->url.rawValue().c_str());
      continue;
    }
    // A copy of the run's root outside the part of it being checked.
    std::optional<RelativeURL> path = given ? RelativeURL::fromURL(*copy, *given) : std::nullopt;
    if (!path) continue;
    // The size is the recorded source's, not one read from disk, so a copy altered since then
    // shows up as a mismatch when it is checked.
    auto rebuilt = SourceFile::fromURL(*copy, file.file.byteCount, file.file.modificationDate);
    if (!rebuilt) {
      verifierLog().error("The recorded copy %s is not a file", copy->absoluteString().c_str());
      continue;
    }
    expected.push_back({std::move(*rebuilt), file.hash, std::move(*path)});
  }
  return expected;
}

}  // namespace pelora
