/*
 * Builds toast events as nested variants: a factory wraps its values in a case, the case in an
 * outcome, and the outcome in a ToastEvent. ImportOutcome::make picks the case from an import's
 * counts. The hash functions let events serve as keys, with sets of editing scopes hashed
 * separately by the cases that carry them.
 */
#include "ToastClient/ToastEvent.h"

namespace pelora {

namespace detail {
std::size_t hashEditingScopes(const EditingScopes& scopes) {
  // A sum of the members' hashes does not depend on the iteration order.
  std::size_t sum = 0;
  // Overflow simply wraps, as the sum is unsigned, and the result still does not depend on order.
  for (const auto& scope : scopes) sum += hashValue(scope);
  Hasher hasher;
  // The count is mixed in too, so sets of different sizes whose sums happen to agree feed the
  // hasher different values.
  hasher.combineBits(scopes.size());
  hasher.combineBits(sum);
  return hasher.finalize();
}
}  // namespace detail

// The inner braces make the case, the outer ones the struct whose variant holds it; the other
// factories follow the same pattern.
ToastEvent::ExportEvent ToastEvent::ExportEvent::completed(std::int64_t count) { return {Completed{count}}; }

ToastEvent::ImportOutcome ToastEvent::ImportOutcome::nothingFound() { return {NothingFound{}}; }
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::imported(std::int64_t files, std::int64_t skipped) {
  return {Imported{files, skipped}};
}
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::importedAndFiled(std::int64_t files, std::int64_t photos,
                                                                      std::string groupName) {
  // `files` and `photos` have the same type, so the compiler will not notice if they are swapped.
  return {ImportedAndFiled{files, photos, std::move(groupName)}};
}
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::allAlreadyImported(std::int64_t files) {
  return {AllAlreadyImported{files}};
}
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::filedExisting(std::int64_t photos, std::string groupName) {
  return {FiledExisting{photos, std::move(groupName)}};
}
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::allAlreadyInGroup(std::int64_t files, std::string groupName) {
  return {AllAlreadyInGroup{files, std::move(groupName)}};
}
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::importedPartly(std::int64_t files,
                                                                    std::int64_t foldersNotRead) {
  return {ImportedPartly{files, foldersNotRead}};
}
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::nothingReadable() { return {NothingReadable{}}; }
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::failed() { return {Failed{}}; }
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::diskFull() { return {DiskFull{}}; }
ToastEvent::ImportOutcome ToastEvent::ImportOutcome::refused(std::string reason) {
  return {Refused{std::move(reason)}};
}

ToastEvent::LocateOutcome ToastEvent::LocateOutcome::located(std::int64_t files) { return {Located{files}}; }
ToastEvent::LocateOutcome ToastEvent::LocateOutcome::locatedPartly(std::int64_t files,
                                                                   std::int64_t foldersNotFound) {
  return {LocatedPartly{files, foldersNotFound}};
}
ToastEvent::LocateOutcome ToastEvent::LocateOutcome::nothingFound() { return {NothingFound{}}; }

ToastEvent ToastEvent::exportCompleted(std::int64_t count) { return {Export{ExportEvent::completed(count)}}; }
ToastEvent ToastEvent::importing(ImportOutcome outcome) { return {Importing{std::move(outcome)}}; }
ToastEvent ToastEvent::locating(LocateOutcome outcome) { return {Locating{std::move(outcome)}}; }
ToastEvent ToastEvent::projectItem(std::set<std::int64_t> ids, ProjectItemEvent event) {
  // As the ids arrive in a set, an id given twice counts once.
  return {ProjectItem{std::move(ids), std::move(event)}};
}
ToastEvent ToastEvent::reImporting(ReImportOutcome outcome) { return {ReImporting{outcome}}; }
ToastEvent ToastEvent::undo(std::string name) { return {Undo{std::move(name)}}; }
ToastEvent ToastEvent::redo(std::string name) { return {Redo{std::move(name)}}; }

ToastEvent::ImportOutcome ToastEvent::ImportOutcome::make(std::int64_t added, std::int64_t skipped,
                                                          std::int64_t filed,
                                                          const std::optional<std::string>& groupName) {
  // Whether a name is present decides, not its text. Without one, `filed` is ignored.
  if (!groupName) {
    if (added > 0) return imported(added, skipped);
    if (skipped > 0) return allAlreadyImported(skipped);
    return nothingFound();
  }
  if (added > 0) {
    // The skipped count is dropped here. With 5 added, 2 skipped and none filed, the next line
    // returns imported(5, 2) instead and the group's name is lost.
    if (filed > 0) return importedAndFiled(added, filed, *groupName);
    return imported(added, skipped);
  }
  // Tested before `skipped`, because known photos can be both: 0 added, 3 skipped and 2 filed
  // gives filedExisting(2), not allAlreadyInGroup(3).
  if (filed > 0) return filedExisting(filed, *groupName);
  if (skipped > 0) return allAlreadyInGroup(skipped, *groupName);
  return nothingFound();
}

}  // namespace pelora

std::size_t std::hash<pelora::ToastEvent>::operator()(const pelora::ToastEvent& event) const noexcept {
  // Declared noexcept, so an exception thrown while hashing would end the program.
  return pelora::hashValue(event);
}
