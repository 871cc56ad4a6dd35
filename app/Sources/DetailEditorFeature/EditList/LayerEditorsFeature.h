// The editor panels of every row of a photo's edit list, and the commit of
// what they change. Every panel control reads and writes one field of a
// single live working copy of the photo's components (`currentEdits`); the
// feature writes that copy to the photo's edit row as one named undo step
// once it changed and no interaction (a slider drag, a held audition) is in
// progress anywhere in the application, so a drag writes once, when it ends.
// The written row comes back through `editableItem`; the host then reloads
// the working copy and synchronises the panels with the rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Concurrency/LockIsolated.h"
#include "DetailEditorFeature/EditLayer.h"
#include "DetailEditorFeature/EditList/CommittedEdits.h"
#include "DetailEditorFeature/EditList/LayerEditorsSnapshots.h"
#include "DetailEditorFeature/EditList/LayerEditorsFeatureFwd.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelFeature.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditsModel/Edits.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Reducer.h"
#include "InteractionTracking/InteractionTracker.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "SharedState/Shared.h"

namespace pelora {

// The working copy with the count of reloads it belongs to and the photo's
// item and edit row it was taken from: a commit carries the count it was
// made under, so edits made before a reload (another photo, an undo) are
// never written over what it brought.
struct LayerEditorsFeature::WorkingCopy {
  CommittedEdits edits;
  std::uint64_t reload = 0;
  std::optional<std::int64_t> itemId;
  std::optional<std::int64_t> editId;
  PELORA_RECORD(WorkingCopy, edits, reload, itemId, editId)
};

struct LayerEditorsFeature::State {
  // One panel per row that has one, keyed by the row's id.
  IdentifiedArray<Editor::State> editors;
  // The parent context of every panel: constantly on.
  EnabledContext isEnabled;
  SharedReader<std::optional<ResolvedPhoto>> editableItem;
  Shared<WorkingCopy> workingCopy;
  // The live components: `workingCopy`'s edits.
  Shared<CommittedEdits> currentEdits;
  // Working copies of the looks that back the look rows' panels; never
  // written to the database.
  Shared<std::optional<ReferencedLookComponent>> referencedLookComponent;
  Shared<std::optional<DefaultLookComponent>> defaultLookComponent;
  // The application's interactions in progress.
  SharedReader<InteractionTracker> interactionTracker;
  // What was last written, or loaded from the photo.
  CommittedEdits lastCommitted;
  // A queued commit that failed, told from the writer's thread: its edits
  // and what was written before them, which is the last written again
  // (while `lastCommitted` is still those edits), so they stay pending.
  struct FailedCommit {
    CommittedEdits edits;
    CommittedEdits previous;
    bool operator==(const FailedCommit&) const = default;
  };
  SharedSlot<FailedCommit> failedCommit;
  // `lastCommitted`, with a failed commit's edits put back.
  CommittedEdits lastWritten() const;

  // No panels; the working copies from the photo as it reads now.
  explicit State(SharedReader<std::optional<ResolvedPhoto>> editableItem);
  // Defined in the feature's source: left implicit, every unit that copies
  // or destroys the state would compile the panels' and the components'
  // copies again.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // Takes the photo's components again (last committed and working copy),
  // and its looks. Pending edits (changed since the last write and not
  // written yet) of another photo or edit row are discarded; those of the
  // same edit row are carried onto what the photo now reads
  // (`CommittedEdits::rebased`): the reading is of a write asked before
  // them (an undo queued behind the input lands after the next touch of a
  // slider), and what the photographer has just done stays, to be written
  // over it.
  void reloadFromEditableItem();
  // Brings the panels in step with the rows, in their display order:
  // panels of vanished rows are removed, panels that still fit stay with
  // their whole state, others are built (appended) or replaced in place.
  void synchronizeEditors(const std::vector<EditLayer>& layers);
  void synchronizeEditor(const EditLayer& layer);
  // Whether the panel of `id` can stay with the photo's pipeline: a RAW
  // input panel while that decoder is current, a formation panel while
  // that formation is; every other panel always fits.
  bool editorFits(const EditLayer::ID& id, const PipelineDescriptor& pipeline) const;
  // The photo's edit document with the live components over the stored
  // ones; none without a photo.
  std::optional<Edits> editDocument() const;
  bool hasUncommittedEdits() const;

  PELORA_STATE(State, editors, isEnabled, editableItem, workingCopy, currentEdits, referencedLookComponent,
               defaultLookComponent, interactionTracker, lastCommitted)
};

// An action of one panel.
struct LayerEditorsFeature::editor {
  IdentifiedAction<EditLayer::ID, Editor::Action> action;
  PELORA_UNLABELLED_CASE(editor, "editor", action)
};
// Sent by the commit pipeline with the working copy that passed it.
struct LayerEditorsFeature::commitIfNeeded {
  CommittedEdits edits;
  std::uint64_t reload = 0;
  PELORA_CASE(commitIfNeeded, "commitIfNeeded", edits, reload)
};
// Sent when the edit list is shown: runs the commit pipeline until then.
struct LayerEditorsFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};
struct LayerEditorsFeature::Action : std::variant<editor, commitIfNeeded, task> {
  PELORA_ACTION(Action)
};

// The default look's working copy: no formation type, the default
// formations, the empty graph.
DefaultLookComponent defaultLookPlaceholder();

}  // namespace pelora

// The working copy's test snapshot, compiled with the feature's dumps; the other
// shared values' are in LayerEditorsSnapshots.h.
namespace pelora::detail {
extern template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<LayerEditorsFeature::WorkingCopy>(void*);
}  // namespace pelora::detail
