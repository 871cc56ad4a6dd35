// The looks column of a photo's side panel: the project's looks as the
// number-key slots and the organised list, the photo's choice among them,
// and every change of them. The feature never edits its list: each change
// is one synchronous write of the project database inside the reducer, a
// named undo step but for the import of a dropped look document, and the
// observed list follows the commit. A failed write (not a cancellation) is
// reported as a runtime issue and changes nothing else; a failed export is
// reported and also shown, naming the file.
//
//   action                       write (undo name)                       then
//   lookRowTapped                the photo's look   ("Set Look")         -
//   newLookButtonTapped,         a new look, applied to the photo         expanded
//     duplicateButtonTapped ø      ("Create Look")
//   duplicateButtonTapped id     a copy after it    ("Duplicate Look")   expanded
//   onSubmitRename               the name as typed  ("Rename Look")      -
//   removeButtonTapped           the look           ("Delete Look")      -
//   setShortcutButtonTapped,     the shortcut, swapped with its holder   -
//     setShortcutFromDrop          ("Set Look Shortcut")
//   unsetShortcutButtonTapped    no shortcut        ("Unset Look Shortcut") -
//   move, setPositionFromDrop    a place in the list, no shortcut         expanded
//                                  ("Reorder Looks")
//   importLookDocumentFromDrop   a look from the document, placed and     -
//                                  given the slot (no undo step)
// "expanded": the organizer list is unfolded afterwards, also when the write
// failed.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "LookDocument/LookDocument.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/LooksList.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// The expansion of the organizer list, kept in "isLooksListExpanded.json"
// of the application-support folder; true without that file. The detail
// editor's shell opens the same key.
Shared<bool> sharedIsLooksListExpanded();

// What the export of a look came to: the file the user chose and, when it
// could not be written, why.
struct LookExportResult {
  URL file;
  std::optional<std::string> error;
  PELORA_RECORD(LookExportResult, file, error)
};

struct LooksListFeature {
  // The alert of a failed export has only its default button.
  enum class AlertAction {};

  struct State {
    std::int64_t projectId = 0;
    // The project's looks; empty until the first fetch delivers.
    SharedFetch<LooksList::Value> looksList{LooksList::Value::empty};
    // The photo open in the editor.
    SharedReader<std::optional<ResolvedPhoto>> editableItem =
        SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt);
    Shared<bool> isLooksListExpanded{true};
    // Read by the views only.
    Shared<NumberRowMode> numberRowMode{NumberRowMode::preferRatings};
    // The look being exported, while its save dialog shows.
    std::optional<LookDocument> exportingLook;
    // A failed export, while it is shown.
    Presentation<AlertState<AlertAction>> alert;

    // Observes nothing; for previews and view tests.
    State();
    // The column of the project `projectId` over the editor's photo: the
    // list follows the default database, the expansion its file and the
    // number-row mode its preference.
    State(std::int64_t projectId, SharedReader<std::optional<ResolvedPhoto>> editableItem);
    // Defined in the feature's source: left implicit, every unit that
    // copies or destroys the column compiles the fetch's and the exported
    // look's copies again.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, projectId, looksList, editableItem, isLooksListExpanded, numberRowMode, exportingLook, alert)
  };

  struct binding {
    BindingAction<State> action;
    PELORA_UNLABELLED_CASE(binding, "binding", action)
  };
  // No look: the base look.
  struct lookRowTapped {
    std::optional<std::int64_t> lookId;
    PELORA_UNLABELLED_CASE(lookRowTapped, "lookRowTapped", lookId)
  };
  struct looksListExpandedChanged {
    bool isExpanded = false;
    PELORA_UNLABELLED_CASE(looksListExpandedChanged, "looksListExpandedChanged", isExpanded)
  };
  // `position`: the index of `items` it goes to; `shortcut`: the slot it
  // was dropped on.
  struct importLookDocumentFromDrop {
    LookDocument document;
    std::optional<std::int64_t> position;
    std::optional<LookShortcut> shortcut;
    PELORA_CASE(importLookDocumentFromDrop, "importLookDocumentFromDrop", document, position, shortcut)
  };
  struct setShortcutFromDrop {
    std::int64_t lookId = 0;
    LookShortcut shortcut = LookShortcut::one;
    PELORA_CASE(setShortcutFromDrop, "setShortcutFromDrop", lookId, shortcut)
  };
  struct setPositionFromDrop {
    std::int64_t lookId = 0;
    std::int64_t position = 0;
    PELORA_CASE(setPositionFromDrop, "setPositionFromDrop", lookId, position)
  };
  // Indices of `items` moved to the index `destination` (of `items` before
  // the move); only the first index counts.
  struct move {
    std::set<std::int64_t> source;
    std::int64_t destination = 0;
    PELORA_CASE(move, "move", source, destination)
  };
  struct onSubmitRename {
    std::int64_t lookId = 0;
    std::string name;
    PELORA_CASE(onSubmitRename, "onSubmitRename", lookId, name)
  };
  // No look: a new one.
  struct duplicateButtonTapped {
    std::optional<std::int64_t> lookId;
    PELORA_UNLABELLED_CASE(duplicateButtonTapped, "duplicateButtonTapped", lookId)
  };
  struct removeButtonTapped {
    std::int64_t lookId = 0;
    PELORA_UNLABELLED_CASE(removeButtonTapped, "removeButtonTapped", lookId)
  };
  struct setShortcutButtonTapped {
    std::int64_t lookId = 0;
    LookShortcut shortcut = LookShortcut::one;
    PELORA_CASE(setShortcutButtonTapped, "setShortcutButtonTapped", lookId, shortcut)
  };
  struct unsetShortcutButtonTapped {
    std::int64_t lookId = 0;
    PELORA_UNLABELLED_CASE(unsetShortcutButtonTapped, "unsetShortcutButtonTapped", lookId)
  };
  struct exportLookButtonTapped {
    std::int64_t lookId = 0;
    PELORA_UNLABELLED_CASE(exportLookButtonTapped, "exportLookButtonTapped", lookId)
  };
  struct lookExportIsPresented {
    bool isPresented = false;
    PELORA_UNLABELLED_CASE(lookExportIsPresented, "lookExportIsPresented", isPresented)
  };
  struct lookExportResult {
    LookExportResult result;
    PELORA_UNLABELLED_CASE(lookExportResult, "lookExportResult", result)
  };
  struct newLookButtonTapped {
    PELORA_EMPTY_CASE(newLookButtonTapped, "newLookButtonTapped")
  };
  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct Action
      : std::variant<binding, lookRowTapped, looksListExpandedChanged, importLookDocumentFromDrop, setShortcutFromDrop,
                     setPositionFromDrop, move, onSubmitRename, duplicateButtonTapped, removeButtonTapped,
                     setShortcutButtonTapped, unsetShortcutButtonTapped, exportLookButtonTapped, lookExportIsPresented,
                     lookExportResult, newLookButtonTapped, alert> {
    PELORA_ACTION(Action)
  };

  // Every action returns no effect.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
