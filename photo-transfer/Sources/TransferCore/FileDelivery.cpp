/*
 * Turns what the copier returned, or the error that stopped it, into the record of one file in one
 * run. Each copy is matched to an opened root and split into root and relative path, while the
 * verdict is judged from the copier's full result. A copy under none of the roots therefore gets
 * no entry yet still affects the verdict.
 */
#include "TransferCore/FileDelivery.h"

namespace pelora {

std::optional<FileDelivery::Destination> FileDelivery::Destination::fromResult(const DestinationCopyResult& result,
                                                                            const std::vector<RootURL>& roots) {
  auto asRoot = RootURL::fromURL(result.url);
  // A result URL that has no root form cannot be matched by text, so it gets no entry.
  if (!asRoot) return std::nullopt;
  for (const RootURL& root : roots) {
    if (!asRoot->rawValue().starts_with(root.rawValue())) continue;
    // The first root that holds the copy decides, even when the path below
    // it cannot be formed.
    auto relative = RelativeURL::fromURL(result.url, root);
    if (!relative) return std::nullopt;
    return Destination{root, std::move(*relative), result.outcome, result.arrived};
  }
  return std::nullopt;
}

FileDelivery::Verdict FileDelivery::Verdict::of(const FileCopyResult& result) {
  bool created = false;
  bool problem = false;
  for (const auto& destination : result.destinations) {
    created = created || destination.isCreated();
    problem = problem || destination.outcome.isProblem();
  }
  // Without the empty test, a copy with no destinations would count as skipped instead of copied.
  // One created copy beside one failed destination passes this line and becomes incomplete.
  if (!result.destinations.empty() && !created && !problem) return skipped();
  if (problem) return incomplete();
  return copied();
}

// The roots keep the order in which they were opened, which decides between nested roots. `origin`
// is not set here and stays none.
FileDelivery FileDelivery::of(SourceFile file, const FileCopyResult& result, const TransferOpened& opening) {
  std::vector<RootURL> roots;
  roots.reserve(opening.destinations.size());
  for (const auto& destination : opening.destinations) roots.push_back(destination.root);
  std::vector<Destination> destinations;
  for (const auto& copy : result.destinations)
    if (auto entry = Destination::fromResult(copy, roots)) destinations.push_back(std::move(*entry));
  return {opening.runID, std::move(file), result.hash, std::move(destinations), Verdict::of(result)};
}

FileDelivery FileDelivery::of(SourceFile file, FileCopyError error, const TransferOpened& opening) {
  return {opening.runID, std::move(file), std::nullopt, {}, Verdict::failed(std::move(error))};
}

std::vector<FileDelivery::Destination> FileDelivery::createdDestinations() const {
  std::vector<Destination> found;
  for (const auto& destination : destinations)
    if (destination.outcome.isCreated()) found.push_back(destination);
  return found;
}

// Looks at the kept entries alone, so an incomplete delivery can give an empty list when its
// trouble lay outside the roots.
std::vector<FileDelivery::Destination> FileDelivery::problems() const {
  std::vector<Destination> found;
  for (const auto& destination : destinations)
    if (destination.outcome.isProblem()) found.push_back(destination);
  return found;
}

std::optional<std::string> FileDelivery::shortHash() const {
  if (!hash) return std::nullopt;
  // A text shorter than 12 digits would be returned whole.
  return hash->hex().substr(0, 12);
}

FileDelivery::FileDelivery(TransferRunID runID, SourceFile file, std::optional<ContentHash> hash,
                           std::vector<Destination> destinations, Verdict verdict)
    : runID(std::move(runID)),
      file(std::move(file)),
      hash(std::move(hash)),
      destinations(std::move(destinations)),
      verdict(std::move(verdict)) {}
FileDelivery::FileDelivery(const FileDelivery&) = default;
// Being `noexcept` lets a growing `std::vector` move deliveries instead of copying them.
FileDelivery::FileDelivery(FileDelivery&&) noexcept = default;
FileDelivery& FileDelivery::operator=(const FileDelivery&) = default;
FileDelivery& FileDelivery::operator=(FileDelivery&&) noexcept = default;
FileDelivery::~FileDelivery() = default;

}  // namespace pelora
