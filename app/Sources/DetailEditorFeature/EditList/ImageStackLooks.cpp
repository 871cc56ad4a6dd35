/*
 * Saves a photo's edits as a look, either over the look it references or as a new one. A tap on
 * save enters saveLookButtonTapped, which puts a confirmation alert in the state or goes straight
 * on to saveLook; saveAsLookButtonTapped proposes a name and saveAsLook takes the chosen one. Both
 * saving paths flatten the edits with savedLook, then hand `write` an operation that stores the
 * look and turns the photo's edit row into a bare reference to it. The photo is read from the
 * state beforehand, so the queued operation works on copies.
 */
#include "DetailEditorFeature/EditList/ImageStackLooks.h"

#include <exception>

#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/IssueReporting.h"
#include "LocalizedText/CountedNoun.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Editing/LookUsage.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

using ImageStack = ImageStackFeature;

// `otherPhotoCount` leaves out the photo being edited. Cancel carries no action.
AlertState<ImageStack::LookSaveAlertAction> ImageStack::updateLookAlert(const std::string& lookName, std::int64_t otherPhotoCount) {
  AlertState<LookSaveAlertAction> alert;
  alert.title = "Update " + lookName + "?";
  alert.message = "Updating will modify " + countedNoun(otherPhotoCount, "other photo") + " in this project";
  alert.buttons = {ButtonState<LookSaveAlertAction>{"Save", ButtonRole::none, LookSaveAlertAction::updateButtonTapped},
                   ButtonState<LookSaveAlertAction>{"Cancel", ButtonRole::cancel, std::nullopt}};
  return alert;
}

// Counts photos, not edit rows: DISTINCT makes two edits of one photo count once. The edited photo
// is part of the count when its stored edit uses the look. A cancelled read gives 0 silently, any
// other std::exception gives 0 after a report.
std::int64_t ImageStack::countPhotosUsingLook(std::int64_t lookId) {
  try {
    return dependency<DefaultDatabaseKey>().read([&](Connection& c) {
      const SQLFragment uses = projectEditUsesLook(lookId);
      return c.fetchOne<std::int64_t>("SELECT COUNT(DISTINCT projectImageId) FROM projectEdits WHERE " + uses.text,
                                      lookId)
          .value_or(0);
    });
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    reportIssue(error.what());
  }
  return 0;
}

// Flattens the photo into one self-contained look. Formation type and formations come from the
// resolved look; the graph starts as the default one and takes in three graphs in turn.
ResolvedLook ImageStack::savedLook(const ResolvedPhoto& photo) {
  const ResolvedLook look = photo.resolvedLook();
  ResolvedLook saved{look.formationType, look.formations, IntermediateGraph::defaultValue()};
  auto put = [&](const IntermediateGraph& graph) {
    for (const auto& node : graph.nodes) {
      // A node whose id is already there is replaced in place and keeps its position; a new id
      // goes to the end.
      if (IntermediateNode* present = saved.graph.nodes.find(node.id))
        *present = node;
      else
        saved.graph.nodes.append(node);
    }
  };
  // The order decides both position and precedence. With A in the pre-look graph, A and B in the
  // look and C in the post-look graph, the look's A overwrites the first one in its place, and B
  // and C follow, apart from nodes the default graph already holds.
  put(photo.intermediateComponent.preLookGraph);
  put(look.graph);
  put(photo.intermediateComponent.postLookGraph);
  return saved;
}

namespace image_stack {

Effect<ImageStack::Action> write(std::string name, std::function<void(Connection&)> operation) {
  // Queued: a write the database refuses for the moment (a full disk,
  // another program's lock) waits and is written later instead of being
  // lost. `operation` owns what it writes.
  return Effect<ImageStack::Action>::run([name = std::move(name), operation = std::move(operation)](Send<ImageStack::Action>) {
    // Shared by both ways a failure can arrive: handed over by the queue or thrown while queueing.
    // A null pointer means there is nothing to report. Rethrowing is how the type is recovered, so
    // that a cancellation stays silent.
    const auto report = [](std::exception_ptr error) {
      if (!error) return;
      try {
        std::rethrow_exception(error);
      } catch (const CancellationError&) {
      } catch (const std::exception& failure) {
        reportIssue(failure.what());
      }
    };
    try {
      queueUndoableWrite(name, operation, report);
    } catch (...) {
      report(std::current_exception());
    }
  });
}

namespace {

// The photo's edit row referencing `lookId`, without a formation or nodes
// of its own: they live in the look now.
void referenceLook(Connection& c, std::int64_t editId, std::optional<std::int64_t> lookId) {
  // One statement sets the reference, empties the formation and node columns and stamps a new edit
  // version, so the row is never stored with both the reference and the old components.
  SQLAssignments set{ProjectEdit::Updates::setLookId(lookId)};
  for (auto& a : ProjectEdit::Updates::setFormationComponent(std::nullopt)) set.push_back(std::move(a));
  for (auto& a : ProjectEdit::Updates::setIntermediateComponent(std::nullopt)) set.push_back(std::move(a));
  set.push_back(ProjectEdit::stampNewEditVersion());
  execute(c, updateStatement<ProjectEdit>(set, SQLFragment("id = ?", {DatabaseValue(editId)})));
}

// Empty when no look is selected or the selected one carries no reference to a stored look.
std::optional<std::int64_t> referencedLookId(const ResolvedPhoto& photo) {
  const auto selected = photo.selectedLook();
  if (!selected || !selected->lookReference) return std::nullopt;
  return selected->lookReference->intValue();
}

}  // namespace

Effect<ImageStack::Action> saveLookButtonTapped(ImageStack::State& state) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  const std::optional<std::int64_t> lookId = photo ? referencedLookId(*photo) : std::nullopt;
  if (!lookId) {
    reportIssue("Cannot save look without a referencedLookId");
    return Effect<ImageStack::Action>::none();
  }
  // Takes off the edited photo itself. A count of 3 leaves 2 others and raises the alert; a count
  // of 1 leaves 0 and saves at once.
  const std::int64_t others = ImageStack::countPhotosUsingLook(*lookId) - 1;
  if (others > 0) {
    state.lookSaveAlert = ImageStack::updateLookAlert(photo->referencedLookName.value_or("Look"), others);
    return Effect<ImageStack::Action>::none();
  }
  return saveLook(state);
}

// Checks everything again rather than relying on saveLookButtonTapped, as it can be called without
// it.
Effect<ImageStack::Action> saveLook(const ImageStack::State& state) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  const std::optional<std::int64_t> lookId = photo ? referencedLookId(*photo) : std::nullopt;
  if (!photo || !photo->projectEditId || !lookId) {
    reportIssue("saveLook precondition 1");
    return Effect<ImageStack::Action>::none();
  }
  const ResolvedLook saved = ImageStack::savedLook(*photo);
  const std::int64_t editId = *photo->projectEditId;
  // Everything is captured by value because the write may run after the state has changed. The
  // look is updated before the row drops its own components, both within this one operation.
  return write("Save Look", [saved, editId, lookId = *lookId](Connection& c) {
    execute(c, updateStatement<ProjectLook>(ProjectLook::Updates::setResolvedLook(saved),
                                            SQLFragment("id = ?", {DatabaseValue(lookId)})));
    referenceLook(c, editId, lookId);
  });
}

void saveAsLookButtonTapped(ImageStack::State& state) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  const std::optional<std::string> name = photo ? photo->referencedLookName : std::nullopt;
  state.creatingLook = ImageStack::CreatingLookState{name ? *name + " Copy" : "Untitled"};
}

Effect<ImageStack::Action> saveAsLook(const ImageStack::State& state, const std::string& typed) {
  // The naming alert sends the name trimmed and nothing for an empty one;
  // the same holds for a name from anywhere else.
  const auto first = typed.find_first_not_of(" \t\r\n");
  // A name of nothing but whitespace ends here without a report.
  if (first == std::string::npos) return Effect<ImageStack::Action>::none();
  // For "  Warm " the first kept index is 2 and the last is 5, so the length is 5 - 2 + 1 = 4 and
  // the name is "Warm".
  const std::string name = typed.substr(first, typed.find_last_not_of(" \t\r\n") - first + 1);
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) {
    reportIssue("saveAsLook precondition 1");
    return Effect<ImageStack::Action>::none();
  }
  const ResolvedLook saved = ImageStack::savedLook(*photo);
  const std::int64_t editId = *photo->projectEditId;
  return write("Save As Look", [saved, editId, name, projectId = state.projectId](Connection& c) {
    ProjectLook::Draft draft;
    draft.projectId = projectId;
    draft.dataVersion = ProjectLookDataVersion::v1;
    draft.name = name;
    draft.position = 0;
    draft.editVersion = EditVersion{0};
    draft.lookComponentFields = lookComponentFields(saved);
    // The insert has to come first: its new id is what the edit row then references.
    const std::int64_t lookId = insert(c, draft);
    referenceLook(c, editId, lookId);
  });
}

}  // namespace image_stack
}  // namespace pelora
