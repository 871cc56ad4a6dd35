#include "PhotoEditorFeature/PhotoEditorFeature.h"

#include <memory>
#include <utility>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "DetailEditorFeature/EditList/CommittedEdits.h"
#include "DetailEditorFeature/EditListFeature.h"
#include "FeatureStore/EachValue.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/SharedChanges.h"
#include "SQLiteUndo/UndoEngine.h"

namespace pelora {

namespace {

// The develop editor over the photo editor's photo, widths and scopes.
DetailEditorFeature::State detailEditorFor(const PhotoEditorFeature::State& state) {
  return DetailEditorFeature::State(state.projectId, state.editableItem.reader(),
                                    state.detailEditorPreferences.field(&DetailEditorPreferences::sidebarWidth),
                                    state.detailEditorPreferences.field(&DetailEditorPreferences::inspectorWidth),
                                    state.scopesModel, state.scopeIsExpandedInDetail, state.scopeSelection);
}

// The geometry editor of the photo `item` holds now, following its later
// records; a record of none leaves it on the last photo (the editor goes
// then, and until it does it keeps the photo it was made for).
GeometryEditorFeature::State geometryEditorFor(const SharedReader<std::optional<ResolvedPhoto>>& item) {
  auto last = std::make_shared<ResolvedPhoto>(*item.get());
  return GeometryEditorFeature::State(item.map([last](const std::optional<ResolvedPhoto>& photo) {
    if (photo) *last = *photo;
    return *last;
  }));
}

void presentGeometryEditor(PhotoEditorFeature::State& state) {
  if (!state.geometryEditor && state.editableItem.get()) state.geometryEditor = geometryEditorFor(state.editableItem.reader());
}

void presentDetailEditor(PhotoEditorFeature::State& state) {
  if (!state.detailEditor) state.detailEditor = detailEditorFor(state);
}

// Each later record of the photo that differs from the one before it. An
// editor made without the record (the photo was not resolved yet) reads it
// once more first; the read comes after the subscription, so what it finds
// is told like any later record. Its first fetch, started with the editor,
// may have landed before the task: the record it found is told at once, or
// the owner, which published none, would never show the photo.
Effect<PhotoEditorFeature::Action> followRecord(const PhotoEditorFeature::State& state) {
  // Holds no thread while the record stays as it is: an editor lives long,
  // and a thread held for it is one the window's next picture may lack
  // where the process may start no more.
  using Record = std::optional<ResolvedPhoto>;
  return eachValueEffect<PhotoEditorFeature::Action>(
      [item = state.editableItem] { return item.changes(); },
      [item = state.editableItem, id = state.projectItemId, madeWithRecord = state.madeWithRecord,
       database = dependency<DefaultDatabaseKey>(),
       last = std::make_shared<std::optional<Record>>()](Record value, const Send<PhotoEditorFeature::Action>& send) {
        if (!*last) {
          *last = value;
          if (!value) {
            item.load(FetchRequest<Record>(ResolvedPhotoRequest{id}), database);
          } else if (!madeWithRecord) {
            send(PhotoEditorFeature::editableItemChanged{std::move(value)});
          }
          return;
        }
        if (value == **last) return;
        *last = value;
        send(PhotoEditorFeature::editableItemChanged{std::move(value)});
      });
}

Effect<PhotoEditorFeature::Action> reduceCore(PhotoEditorFeature::State& state,
                                              const PhotoEditorFeature::Action& action) {
  if (std::holds_alternative<PhotoEditorFeature::task>(action)) {
    // A mode change made while no view ran the editor's task reached no
    // stream: the rule is applied once as the task starts.
    state.presentEditorForMode();
    // Each later mode of the window that differs from the one before it.
    return Effect<PhotoEditorFeature::Action>::merge(
        followRecord(state),
        sendLaterChanges<PhotoEditorFeature::Action>(
            state.navSession.map([](const NavSession& session) { return session.mode(); }),
            [](ProjectMode mode) { return PhotoEditorFeature::modeChanged{mode}; }));
  }
  // The mode is read from the session as it is now, which a later change
  // may already have moved on from the one reported.
  if (std::holds_alternative<PhotoEditorFeature::modeChanged>(action)) {
    state.presentEditorForMode();
  } else if (const auto* changed = std::get_if<PhotoEditorFeature::editableItemChanged>(&action)) {
    if (!changed->item) {
      state.geometryEditor = std::nullopt;
      state.detailEditor = std::nullopt;
      return Effect<PhotoEditorFeature::Action>::none();
    }
    state.presentEditorForMode();
  } else if (std::holds_alternative<PhotoEditorFeature::cropButtonTapped>(action)) {
    presentGeometryEditor(state);
    // One locked change: every holder of the session sees the mode and the
    // way back change together.
    state.navSession.withLock([](NavSession& session) { session.enterCrop(); });
  }
  return Effect<PhotoEditorFeature::Action>::none();
}

// What the two editors last stored or took from the record.
struct StoredByEditors {
  std::optional<GeometryComponent> geometry;
  std::optional<CommittedEdits> edits;
  bool operator==(const StoredByEditors&) const = default;
};

StoredByEditors storedByEditors(const PhotoEditorFeature::State& state) {
  StoredByEditors stored;
  if (state.geometryEditor) stored.geometry = state.geometryEditor->lastWrittenGeometry();
  if (state.detailEditor) stored.edits = state.detailEditor->lastCommittedEdits();
  return stored;
}

bool recordHolds(const std::optional<ResolvedPhoto>& record, const StoredByEditors& stored) {
  if (!record) return true;
  return (!stored.geometry || *stored.geometry == record->geometryComponent) &&
         (!stored.edits || *stored.edits == CommittedEdits::of(record));
}

// Once the writes queued so far have run, whether the record holds what the
// editors stored: read by the writer in a turn of its own, behind those
// writes and before any queued after them (an undo), so that nothing falls
// between the editors' write and the read. Dropped when steps wait at its
// turn (one refused since it was queued, for another program's lock): begun,
// it would wait there for that lock, and every write behind it with it.
Effect<PhotoEditorFeature::Action> readRecordOnceWritten(std::int64_t projectItemId, StoredByEditors stored,
                                                         std::uint64_t store) {
  return eachValueEffect<PhotoEditorFeature::Action>(
      [database = dependency<DefaultDatabaseKey>(), waitingSteps = dependency<UndoEngine>().waitingSteps,
       projectItemId, stored = std::move(stored)] {
        auto [read, written] = AsyncStream<bool>::makeStream();
        auto holds = std::make_shared<bool>(false);
        database.asyncWriteAdmitted(
            [waitingSteps] {
              if (waitingSteps && waitingSteps()) throw StepHeldBack();
            },
            [projectItemId, stored, holds](Connection& c) {
              *holds = recordHolds(ResolvedPhotoRequest{projectItemId}.fetch(c), stored);
            },
            [written, holds](std::exception_ptr error) {
              written.yield(!error && *holds);
              written.finish();
            });
        return read;
      },
      [store](bool held, const Send<PhotoEditorFeature::Action>& send) {
        if (held) send(PhotoEditorFeature::recordStored{store});
      });
}

// Each editor shows a change before it is stored and follows the stored
// record after it. Once one has stored something the record does not hold
// yet, the record is read again: holding what was stored, the field takes a
// later write that puts the earlier record back (an undo pressed before the
// observation's next read) for the change it is. Without that read such an
// undo would leave the field as it was, nothing would tell the editor, and
// it would go on showing the undone change (and store it again with its
// next one). The editors' writes are queued, so it is read at once (for a
// write that has run already) and again once the write has run.
Effect<PhotoEditorFeature::Action> readRecordAfterEditorsStored(PhotoEditorFeature::State& state,
                                                                const StoredByEditors& before) {
  const StoredByEditors now = storedByEditors(state);
  if (now == before) return Effect<PhotoEditorFeature::Action>::none();
  if (state.editableItem.read([&](const std::optional<ResolvedPhoto>& record) { return recordHolds(record, now); }))
    return Effect<PhotoEditorFeature::Action>::none();
  state.editableItem.load(FetchRequest<std::optional<ResolvedPhoto>>(ResolvedPhotoRequest{state.projectItemId}),
                          dependency<DefaultDatabaseKey>());
  // Not while steps wait after a refusal (another program's lock): the
  // change waits among them, the read's turn would wait for the lock, and
  // the record is followed once they are written.
  if (Dependency<UndoEngine>()->waitingSteps()) return Effect<PhotoEditorFeature::Action>::none();
  return readRecordOnceWritten(state.projectItemId, now, ++state.storesByEditors);
}

// The write of the latest change an editor stored has run. The record read
// now holds it, or holds what a later write (an undo) made of it: a record
// the field may hold already from before the change, which then tells
// nobody. The editors are given that record themselves.
Effect<PhotoEditorFeature::Action> followStoredRecord(PhotoEditorFeature::State& state,
                                                      const PhotoEditorFeature::recordStored& stored) {
  using Action = PhotoEditorFeature::Action;
  if (stored.store != state.storesByEditors) return Effect<Action>::none();
  const std::optional<ResolvedPhoto> before = state.editableItem.get();
  state.editableItem.load(FetchRequest<std::optional<ResolvedPhoto>>(ResolvedPhotoRequest{state.projectItemId}),
                          dependency<DefaultDatabaseKey>());
  const std::optional<ResolvedPhoto> record = state.editableItem.get();
  // A changed field tells the editors through their streams.
  if (!(record == before) || !record || recordHolds(record, storedByEditors(state))) return Effect<Action>::none();
  std::vector<Effect<Action>> told;
  if (state.geometryEditor)
    told.push_back(Effect<Action>::send(PhotoEditorFeature::geometryEditor{
        PresentationAction<GeometryEditorFeature::Action>::presented(GeometryEditorFeature::editableItemChanged{*record})}));
  if (state.detailEditor)
    told.push_back(Effect<Action>::send(PhotoEditorFeature::detailEditor{
        PresentationAction<DetailEditorFeature::Action>::presented(DetailEditorFeature::editableItemChanged{record})}));
  return Effect<Action>::merge(std::move(told));
}

}  // namespace

PhotoEditorFeature::State::State(std::int64_t projectId, std::int64_t projectItemId,
                                 std::optional<ResolvedPhoto> editableItem, Shared<NavSession> navSession,
                                 Shared<DetailEditorPreferences> detailEditorPreferences,
                                 Shared<ZoomSettings> zoomSettings, std::shared_ptr<ScopesModel> scopesModel)
    : projectId(projectId),
      projectItemId(projectItemId),
      info(projectItemId),
      navSession(std::move(navSession)),
      madeWithRecord(editableItem.has_value()),
      editableItem(std::move(editableItem), FetchRequest<std::optional<ResolvedPhoto>>(ResolvedPhotoRequest{projectItemId}),
                   dependency<DefaultDatabaseKey>()),
      detailEditorPreferences(std::move(detailEditorPreferences)),
      zoomSettings(std::move(zoomSettings)),
      scopeSelection(pelora::scopeSelection()),
      scopeIsExpandedInDetail(pelora::scopeIsExpanded()),
      scopesModel(std::move(scopesModel)) {
  presentEditorForMode();
}

void PhotoEditorFeature::State::presentEditorForMode() {
  switch (navSession.get().mode()) {
    case ProjectMode::develop: presentDetailEditor(*this); break;
    case ProjectMode::crop: presentGeometryEditor(*this); break;
    case ProjectMode::grid:
    case ProjectMode::single: break;
  }
}

Effect<PhotoEditorFeature::Action> PhotoEditorFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<PhotoEditorFeature>(&State::info, &info::action, PhotoInfoFeature{}),
                                   reducer<PhotoEditorFeature>(reduceCore)
                                       .ifLet(&State::geometryEditor, &geometryEditor::action, GeometryEditorFeature{})
                                       .ifLet(&State::detailEditor, &detailEditor::action, DetailEditorFeature{}));
  if (const auto* stored = std::get_if<recordStored>(&action)) return followStoredRecord(state, *stored);
  if (!std::holds_alternative<geometryEditor>(action) && !std::holds_alternative<detailEditor>(action))
    return body.reduce(state, action);
  const StoredByEditors before = storedByEditors(state);
  Effect<Action> effect = body.reduce(state, action);
  return Effect<Action>::merge(std::move(effect), readRecordAfterEditorsStored(state, before));
}

PhotoEditorFeature::State::State() = default;
PhotoEditorFeature::State::State(const State&) = default;
PhotoEditorFeature::State::State(State&&) noexcept = default;
PhotoEditorFeature::State& PhotoEditorFeature::State::operator=(const State&) = default;
PhotoEditorFeature::State& PhotoEditorFeature::State::operator=(State&&) noexcept = default;
PhotoEditorFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(PhotoEditorFeature)
PELORA_STATE_DEFINITION(PhotoEditorFeature)

}  // namespace pelora
