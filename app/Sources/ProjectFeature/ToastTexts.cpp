/*
 * Turns a toast event into the symbol, stars and English text that the toast shows. The public
 * entry point visits the event's kind and either builds the content there or passes the outcome to
 * a helper for imports, relocations, metadata re-reads or changes to photos, which visits or tests
 * it in turn. The small builders at the top fill in the result, and the counting functions word
 * the numbers, so plurals follow one rule. Nothing is stored between calls: a result depends on
 * the event alone.
 */
#include "ProjectFeature/ToastTexts.h"

#include "IssueReporting/ReasonSentence.h"
#include "LocalizedText/CountedNoun.h"

namespace pelora {

namespace {

using Event = ToastEvent;
using Import = ToastEvent::ImportOutcome;
using Locate = ToastEvent::LocateOutcome;
using Item = ToastEvent::ProjectItemEvent;

// U+00B7 between the parts of a longer text, U+2019 in "couldn’t".
constexpr std::string_view kDot = " \u00B7 ";
// A `string_view` does not convert to `std::string` implicitly, so both constants are wrapped in
// `std::string(...)` wherever they are joined to other text.
constexpr std::string_view kCouldnt = "Couldn\u2019t";

std::string str(std::int64_t n) { return std::to_string(n); }

// Leaves the rating absent, so a toast built here shows its symbol and never stars.
ToastContent content(std::string symbol, std::string text, bool monochrome = false) {
  return ToastContent{std::move(symbol), monochrome, std::nullopt, std::move(text)};
}
ToastContent textOnly(std::string text) { return ToastContent{std::nullopt, false, std::nullopt, std::move(text)}; }

// Shared by the import outcomes that added files, so their texts open alike: 5 files give "Added 5
// images".
std::string added(std::int64_t files) { return "Added " + countedNoun(files, "image"); }

ToastContent importing(const Import& outcome) {
  // One generic lambda is instantiated for each outcome type. `decay_t` strips the const reference
  // from the parameter's type; without it no `is_same_v` test would match and each outcome would
  // end in the last branch.
  return std::visit(
      [](const auto& o) -> ToastContent {
        using O = std::decay_t<decltype(o)>;
        const std::string tray = "tray.and.arrow.down";
        const std::string warning = "exclamationmark.triangle";
        if constexpr (std::is_same_v<O, Import::Imported>) {
          if (o.skipped <= 0) return content(tray, added(o.files));
          return content(tray, added(o.files) + std::string(kDot) + "skipped " + str(o.skipped));
        } else if constexpr (std::is_same_v<O, Import::ImportedAndFiled>) {
          // Files and photos are counted apart because the two numbers may differ: 6 files and 3
          // photos in a group named Trip read "Added 6 images · 3 photos in Trip".
          return content(tray, added(o.files) + std::string(kDot) + countedNoun(o.photos, "photo") + " in " +
                                    o.groupName);
        } else if constexpr (std::is_same_v<O, Import::AllAlreadyImported>) {
          return content("tray.full", "No new images to add (skipped " + str(o.files) + ")");
        } else if constexpr (std::is_same_v<O, Import::FiledExisting>) {
          return content("square.stack.3d.down.right", "Added " + countedNoun(o.photos, "photo") + " to " + o.groupName,
                         true);
        } else if constexpr (std::is_same_v<O, Import::AllAlreadyInGroup>) {
          return content("tray.full", "Already in " + o.groupName);
        } else if constexpr (std::is_same_v<O, Import::ImportedPartly>) {
          // Spelled out in lower case because it stands mid-text, where the capitalised constant
          // would not fit.
          return content(warning, added(o.files) + std::string(kDot) + "couldn\u2019t read " +
                                      countedNoun(o.foldersNotRead, "folder"));
        } else if constexpr (std::is_same_v<O, Import::NothingFound>) {
          return content("tray", "No images to add");
        } else if constexpr (std::is_same_v<O, Import::NothingReadable>) {
          return content(warning, std::string(kCouldnt) + " read any files");
        } else if constexpr (std::is_same_v<O, Import::DiskFull>) {
          return content(warning, std::string(kCouldnt) + " add images: the disk is full");
        } else if constexpr (std::is_same_v<O, Import::Refused>) {
          // One line as the others: the reason without its period.
          std::string text = sentenceWithReason(std::string(kCouldnt) + " add images yet", o.reason);
          // Takes off a single final period and leaves any others inside the reason alone.
          if (text.ends_with('.')) text.pop_back();
          return content(warning, std::move(text));
        } else {
          // Takes every outcome not tested above, so a newly added one compiles and shows this
          // general text until it gets its own branch.
          return content(warning, std::string(kCouldnt) + " add images");
        }
      },
      outcome.value);
}

ToastContent locating(const Locate& outcome) {
  return std::visit(
      [](const auto& o) -> ToastContent {
        using O = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<O, Locate::Located>) {
          return content("folder", "Updated location of " + countedNoun(o.files, "file"));
        } else if constexpr (std::is_same_v<O, Locate::LocatedPartly>) {
          return content("folder", "Updated location of " + countedNoun(o.files, "file") + std::string(kDot) +
                                       countedNoun(o.foldersNotFound, "folder") + " not found");
        } else {
          return content("folder.badge.questionmark", "No matching files in that folder");
        }
      },
      outcome.value);
}

// The order of the tests matters: with nothing skipped the plain count is returned first, so the
// later branches know that at least one file was skipped. The two failure texts need nothing
// re-read and a single cause; everything else gets the combined text, such as 4 re-read, 2
// unavailable and 1 unreadable: "Updated metadata of 4 images · skipped 3".
ToastContent reImporting(const ToastEvent::ReImportOutcome& o) {
  const std::string updated = "Updated metadata of " + countedNoun(o.reread, "image");
  if (o.unavailable == 0 && o.unreadable == 0) return content("arrow.clockwise", updated);
  if (o.reread == 0 && o.unreadable == 0)
    return content("exclamationmark.triangle",
                   std::string(kCouldnt) + " read " + countedNoun(o.unavailable, "offline file"));
  if (o.reread == 0 && o.unavailable == 0)
    return content("exclamationmark.triangle", std::string(kCouldnt) + " read " + countedNoun(o.unreadable, "file"));
  return content("arrow.clockwise", updated + std::string(kDot) + "skipped " + str(o.unavailable + o.unreadable));
}

ToastContent projectItem(const ToastEvent::ProjectItem& item) {
  // The number of ids is the photo count for every text below, signed to match the counting
  // helpers and the subtraction of failures.
  const auto n = static_cast<std::int64_t>(item.ids->size());
  return std::visit(
      [n](const auto& e) -> ToastContent {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Item::AddToGroup>) {
          return textOnly(countedText("Added to " + e.groupName, n));
        } else if constexpr (std::is_same_v<E, Item::RemoveFromGroup>) {
          return textOnly(countedText("Removed from " + e.groupName, n));
        } else if constexpr (std::is_same_v<E, Item::MoveToTrash>) {
          // Tested before the total failure, so an empty set of ids, where both numbers are 0,
          // does not read as a failure. One id gives "Moved File to Trash", three give "Moved
          // Files to Trash (3 photos)".
          if (e.failed == 0) return textOnly(countedText(n == 1 ? "Moved File to Trash" : "Moved Files to Trash", n));
          // The straight apostrophe is this text's own.
          if (e.failed == n) return textOnly(countedText("Couldn't Move to Trash", e.failed));
          // Only a partial failure gets here: 5 ids with 2 failed read "Moved 3 of 5 photos to
          // Trash".
          return textOnly("Moved " + str(n - e.failed) + " of " + countedNoun(n, "photo") + " to Trash");
        } else if constexpr (std::is_same_v<E, Item::PasteAdjustments>) {
          return textOnly(countedText("Pasted Adjustments", n));
        } else if constexpr (std::is_same_v<E, Item::PasteAdjustmentsFromPrevious>) {
          return textOnly(countedText("Adjusted from Previous Photo", n));
        } else if constexpr (std::is_same_v<E, Item::ResetAdjustments>) {
          return textOnly(countedText(resetLabel(e.scopes), n));
        } else if constexpr (std::is_same_v<E, Item::CopyAdjustments>) {
          return textOnly(countedText("Copied Adjustments", n));
        } else if constexpr (std::is_same_v<E, Item::SetLook>) {
          return content("photo.badge.plus", countedText(e.lookName, n), true);
        } else if constexpr (std::is_same_v<E, Item::SetDefaultLook>) {
          return content("photo.badge.minus", countedText("Base", n), true);
        } else if constexpr (std::is_same_v<E, Item::SetRating>) {
          if (!e.rating) return textOnly(countedText("No Stars", n));
          // The stars take the place of a label, so the text is only the count: empty for one
          // photo, "(3 photos)" for three.
          return ToastContent{std::nullopt, false, std::optional<Rating>(e.rating), countedSuffix(n)};
        } else if constexpr (std::is_same_v<E, Item::SetRejected>) {
          return textOnly(countedText("Rejected", n));
        } else if constexpr (std::is_same_v<E, Item::RemoveFromRejected>) {
          return textOnly(countedText("Removed from Rejected", n));
        } else if constexpr (std::is_same_v<E, Item::RemoveFromStarred>) {
          return textOnly(countedText("Removed from Starred", n));
        } else {
          // Stops the build when a new item event has no branch of its own, rather than letting it
          // pass as a removal.
          static_assert(std::is_same_v<E, Item::RemoveFromProject>);
          return textOnly(countedText("Removed from Project", n));
        }
      },
      item.event.value);
}

}  // namespace

// A count of 1 or less leaves the label bare: "Rejected" for one photo, "Rejected (4 photos)" for
// four.
std::string countedText(const std::string& label, std::int64_t count) {
  if (count > 1) return label + " (" + countedNoun(count, "photo") + ")";
  return label;
}

// Must keep the same threshold as `countedText`, so that rating toasts and labelled toasts start
// to show a number at the same count.
std::string countedSuffix(std::int64_t count) {
  if (count >= 2) return "(" + countedNoun(count, "photo") + ")";
  return {};
}

std::string resetLabel(const EditingScopes& scopes) {
  // The two whole groups are matched by equality, before the search for a single scope. A set
  // holding just part of a group, or more than it, falls through to the loop.
  if (scopes == EditingScope::defaultScopes()) return "Reset All Adjustments";
  if (scopes == EditingScope::balanceScopes()) return "Reset Balance";
  // The first scope of the declared order that the set holds decides, so
  // the label does not depend on how the set iterates.
  for (const EditingScope& scope : EditingScope::allCases()) {
    if (!scopes.contains(scope)) continue;
    const auto id = scope.balanceID();
    // The first held scope decides even when it has no balance value: the plain label is returned
    // at once, without looking at later scopes that might have one.
    if (!id) return "Reset";
    // Without a `default`, compilers that check enum switches can point out a balance value that
    // has no label here.
    switch (*id) {
      case BalanceID::contrast: return "Reset Contrast";
      case BalanceID::exposure: return "Reset Exposure";
      case BalanceID::highlights: return "Reset Highlights";
      case BalanceID::saturation: return "Reset Saturation";
      case BalanceID::shadows: return "Reset Shadows";
      case BalanceID::temperature: return "Reset Temperature";
      case BalanceID::tint: return "Reset Tint";
    }
  }
  // Reached when the set holds none of the declared scopes, as an empty set would unless it equals
  // one of the groups above.
  return "Reset";
}

ToastContent toastContent(const ToastEvent& event) {
  return std::visit(
      [](const auto& e) -> ToastContent {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, Event::Export>) {
          // `std::get` throws `std::bad_variant_access` for any other alternative, so an export
          // event passed here must hold `Completed`.
          const auto& completed = std::get<Event::ExportEvent::Completed>(e.event.value);
          return content("square.and.arrow.down", countedText("Export Completed", completed.count));
        } else if constexpr (std::is_same_v<E, Event::Importing>) {
          return importing(e.outcome);
        } else if constexpr (std::is_same_v<E, Event::Locating>) {
          return locating(e.outcome);
        } else if constexpr (std::is_same_v<E, Event::ProjectItem>) {
          return projectItem(e);
        } else if constexpr (std::is_same_v<E, Event::ReImporting>) {
          return reImporting(e.outcome);
        } else if constexpr (std::is_same_v<E, Event::Undo>) {
          return content("arrow.uturn.backward", e.name);
        } else {
          // Takes every kind not tested above; such a kind must have a `name`, or this branch does
          // not compile.
          return content("arrow.uturn.forward", e.name);
        }
      },
      event.value);
}

}  // namespace pelora
