/*
 * Drives the two places that show one photo large: the lightbox and the photo editors. In both, a
 * task turns the shared current id and next record into actions, and the reducer answers them by
 * presenting, preparing or clearing a child through the singlePhotoMode helpers, then passing the
 * record to the displays. The editors can also show a balance step or a look before it is stored:
 * `steppedRecord` holds that picture and `unstoredWrites` counts the writes still on their way, so
 * that older records arriving meanwhile do not replace it.
 */
#include "ProjectFeature/Primary/ModeFeatures.h"

#include <stop_token>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/SharedChanges.h"

namespace pelora {

namespace {

// Splits the modes between the editors' two displays. A mode not named here counts as not showing
// the content display.
bool showsContentDisplay(ProjectMode mode) { return mode == ProjectMode::grid || mode == ProjectMode::single; }

}  // namespace

// --- Lightbox

using L = LightboxEditorsFeature;

// Delegates with constant readers that never change, then replaces the context menu that the other
// constructor made for project 0.
L::State::State()
    : State(0, SharedReader<std::optional<std::int64_t>>::constant(std::nullopt),
            SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt),
            SharedReader<AppWindow>::constant(AppWindow::newWindow())) {
  // A state of no project observes nothing.
  photoContextMenu = PhotoContextMenuFeature::State();
}

// `this->nextItem` is the member, as the parameter of that name has been moved into it. Members
// are initialised in the order of their declaration, so `nextItem`, `currentItem` and
// `zoomSettings` must be declared before `lightboxDisplay`, which reads all three.
L::State::State(std::int64_t projectId, SharedReader<std::optional<std::int64_t>> currentItemId,
                SharedReader<std::optional<ResolvedPhoto>> nextItem, SharedReader<AppWindow> appWindow)
    : projectId(projectId),
      photoContextMenu(projectId, WorkingSetScope::primary),
      currentItemId(std::move(currentItemId)),
      nextItem(std::move(nextItem)),
      appWindow(std::move(appWindow)),
      lightboxDisplay(SharedReader<bool>::constant(true), currentItem.reader(), this->nextItem, zoomSettings,
                      Shared<double>(0.0)) {}

namespace {

// While the lightbox is visible, the current id and the next record as they
// are; while it is hidden, none for both. Each stream sends its distinct
// values, the one at the start included. One joined stream serves both, so
// the task holds as few waiting workers as it can.
Effect<L::Action> followWhileVisible(const L::State& state) {
  return Effect<L::Action>::run([ids = state.currentItemId, nextItems = state.nextItem,
                                 appWindow = state.appWindow](Send<L::Action> send, std::stop_token stop) {
    // Reduced to the visibility flag before joining, so other changes of the window do not wake
    // the loop.
    auto visibility =
        appWindow.changes().map([](const AppWindow& window) { return window.lightbox.isVisible; }).removeDuplicates();
    auto joined = combineLatest(combineLatest(ids.changes(), nextItems.changes()), std::move(visibility));
    // The loop blocks in next(), so a stop request has to cancel the stream to get it out. The
    // callback is declared after `joined` and so is destroyed before it.
    std::stop_callback cancelOnStop(stop, [&joined] { joined.cancel(); });
    // The outer optional tells whether anything was sent yet, the inner one whether the value sent
    // was none. Started hidden, the loop sends none for both; when the window then shows photo 7
    // with no next record, only the id 7 is sent.
    std::optional<std::optional<std::int64_t>> lastId;
    std::optional<std::optional<ResolvedPhoto>> lastNext;
    while (auto value = joined.next()) {
      const auto& [values, visible] = *value;
      const std::optional<std::int64_t> id = visible ? values.first : std::nullopt;
      const std::optional<ResolvedPhoto> next = visible ? values.second : std::nullopt;
      // A joined value arrives when any one of the sources changes, so the id and the record are
      // each compared with what was last sent.
      if (!lastId || *lastId != id) {
        lastId = id;
        send(L::currentItemIdChanged{id});
      }
      if (!lastNext || *lastNext != next) {
        lastNext = next;
        send(L::nextItemChanged{next});
      }
    }
  });
}

LightboxItemFeature::State makeItem(const L::State& state, std::int64_t id, std::optional<ResolvedPhoto> record) {
  return LightboxItemFeature::State(state.projectId, id, std::move(record));
}

void setCurrentItem(L::State& state, std::int64_t id) {
  // Presenting the same photo again would save and restore its interaction state and display it
  // anew for nothing.
  if (state.current && state.current->projectItemId == id) return;
  // Saving comes first, while the display still holds the outgoing photo's state; the restore on
  // the next line overwrites it.
  singlePhotoMode::saveInteractionState(state, state.lightboxDisplay.interactionState());
  state.lightboxDisplay.restoreInteractionState(singlePhotoMode::storedInteractionState(state, id));
  const auto record = singlePhotoMode::presentCurrent(
      state, id, [&](std::int64_t itemId, std::optional<ResolvedPhoto> item) { return makeItem(state, itemId, item); });
  state.lightboxDisplay.displayItem(record);
}

void clearCurrentItem(L::State& state) {
  // Saved before clearing, while the state still knows which photo is current.
  singlePhotoMode::saveInteractionState(state, state.lightboxDisplay.interactionState());
  singlePhotoMode::clearCurrent(state);
}

Effect<L::Action> reduceLightbox(L::State& state, const L::Action& action) {
  if (std::holds_alternative<L::task>(action)) {
    return followWhileVisible(state);
  }
  if (const auto* changed = std::get_if<L::currentItemIdChanged>(&action)) {
    changed->id ? setCurrentItem(state, *changed->id) : clearCurrentItem(state);
  } else if (const auto* changed = std::get_if<L::nextItemChanged>(&action)) {
    singlePhotoMode::prepareNext(state, changed->item, [&](std::int64_t id, std::optional<ResolvedPhoto> item) {
      return makeItem(state, id, std::move(item));
    });
  } else if (const auto* child = std::get_if<L::current>(&action)) {
    // Null when the child's action is not one from the presented item, in which case there is no
    // record to follow.
    const auto* presented = child->action.presentedAction();
    if (presented) {
      if (const auto* reported = std::get_if<LightboxItemFeature::editableItemChanged>(presented))
        singlePhotoMode::followCurrentRecord(state, reported->item);
    }
  }
  return Effect<L::Action>::none();
}

}  // namespace

Effect<L::Action> L::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(scope<L>(&State::photoContextMenu, &photoContextMenu::action, PhotoContextMenuFeature{}),
              scope<L>(&State::lightboxDisplay, &lightboxDisplay::action, ActivePhotoDisplayFeature{}),
              reducer<L>(reduceLightbox)
                  .ifLet(&State::current, &current::action, LightboxItemFeature{})
                  .ifLet(&State::next, &next::action, LightboxItemFeature{}));
  return body.reduce(state, action);
}

// --- Photo editors

using P = PhotoEditorsFeature;

// As with the lightbox, the placeholder arguments are constants or fresh shared values, and there
// is no scopes model.
P::State::State()
    : State(0, SharedReader<std::optional<std::int64_t>>::constant(std::nullopt),
            SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt), Shared<ZoomSettings>(ZoomSettings()),
            Shared<NavSession>(NavSession()), SharedReader<bool>::constant(true), nullptr) {
  // A state of no project observes nothing.
  photoContextMenu = PhotoContextMenuFeature::State();
}

// Both displays take copies of the parameters that later initialisers move away, so they have to
// be initialised before `nextItem`, `zoomSettings` and `navSession`, and after `currentItem`,
// whose reader they use.
P::State::State(std::int64_t projectId, SharedReader<std::optional<std::int64_t>> currentItemId,
                SharedReader<std::optional<ResolvedPhoto>> nextItem, Shared<ZoomSettings> zoomSettings,
                Shared<NavSession> navSession, SharedReader<bool> isLoadingWorkingSet,
                std::shared_ptr<ScopesModel> scopesModel)
    : projectId(projectId),
      photoContextMenu(projectId, WorkingSetScope::primary),
      contentDisplay(navSession.map([](const NavSession& s) { return showsContentDisplay(s.mode()); }),
                     currentItem.reader(), nextItem, zoomSettings, Shared<double>(0.0)),
      stageDisplay(navSession.map([](const NavSession& s) { return s.mode() == ProjectMode::develop; }),
                   currentItem.reader(), nextItem, zoomSettings, Shared<double>(0.0)),
      currentItemId(std::move(currentItemId)),
      nextItem(std::move(nextItem)),
      zoomSettings(std::move(zoomSettings)),
      navSession(std::move(navSession)),
      isLoadingWorkingSet(std::move(isLoadingWorkingSet)),
      scopesModel(std::move(scopesModel)) {}

// None without a current photo or while its detail editor is not there, so a caller has to allow
// for both.
std::optional<RenderConfig> P::State::currentRenderConfig() const {
  if (!current || !current->detailEditor) return std::nullopt;
  return current->detailEditor->interactiveRenderConfig();
}

bool P::State::hasUncommittedEdits() const {
  return current && current->detailEditor && current->detailEditor->hasUncommittedEdits();
}

const ActivePhotoDisplayFeature::State& P::State::activeDisplay() const {
  // The mode is read at each call, so the answer can change between two calls. The reference
  // points into this state and lives no longer than it does.
  return showsContentDisplay(navSession.get().mode()) ? contentDisplay : stageDisplay;
}

namespace {

void renderCurrentRecordNow(P::State& state) {
  // Both displays are told whatever the mode, so the one not in use does not keep an older
  // picture.
  state.contentDisplay.renderCurrentRecordNow();
  state.stageDisplay.renderCurrentRecordNow();
}

// Whether `record` holds what was shown ahead of the writer: the balance and
// the look (the photo's own formation or the look it refers to).
bool holdsShownAhead(const std::optional<ResolvedPhoto>& record, const ResolvedPhoto& stepped) {
  // Only the photo and these three components are compared; a record that differs elsewhere still
  // counts as holding the step.
  return record && record->projectItemId == stepped.projectItemId &&
         record->balanceComponent == stepped.balanceComponent &&
         record->formationComponent == stepped.formationComponent &&
         record->referencedLookComponent == stepped.referencedLookComponent;
}

// The record the displays show ahead of the writer for `photoId`: the one
// shown with the writes not stored yet, or none when the editors show
// another photo.
std::optional<ResolvedPhoto> recordShownAhead(const P::State& state, std::optional<std::int64_t> photoId) {
  if (!photoId || !state.current || state.current->projectItemId != *photoId) return std::nullopt;
  // The stepped record wins over the current one so that quick steps add up: a second step made
  // before the first is stored starts from the first step's result, not from the stored values.
  std::optional<ResolvedPhoto> shown = state.steppedRecord ? state.steppedRecord : state.currentItem.get();
  if (!shown || shown->projectItemId != *photoId) return std::nullopt;
  return shown;
}

void showAhead(P::State& state, ResolvedPhoto shown) {
  // Copied here and moved on the next line, so both hold the same record. Rendering comes last,
  // because the displays read `currentItem`.
  state.steppedRecord = shown;
  state.currentItem.withLock([&](std::optional<ResolvedPhoto>& item) { item = std::move(shown); });
  renderCurrentRecordNow(state);
}

}  // namespace

void P::State::showBalanceStepAhead(std::optional<std::int64_t> photoId, BalanceID id, const BalanceConfigs& configs,
                                    BalanceDirection direction, BalanceModifier modifier) {
  // Counted before any early return, because the write is on its way even if nothing can be shown
  // for it. Were it skipped, the matching writeShownAheadStored would count off some other write.
  ++unstoredWrites;
  std::optional<ResolvedPhoto> shown = recordShownAhead(*this, photoId);
  if (!shown) return;
  BalanceComponent& balance = shown->balanceComponent;
  // A step needs both the context and the values; without them the picture waits for the stored
  // record.
  if (!balance.context || !balance.values) return;
  balance.values->step(id, *balance.context, configs, direction, modifier);
  showAhead(*this, std::move(*shown));
}

void P::State::showLookAhead(std::optional<std::int64_t> photoId, std::optional<std::int64_t> lookId,
                             const LooksList::Value& looks, bool toggle) {
  ++unstoredWrites;
  std::optional<ResolvedPhoto> shown = recordShownAhead(*this, photoId);
  if (!shown) return;
  const LookListItem* look = nullptr;
  // The shortcuts are searched first, then the full list. An id found in neither shows nothing
  // ahead, though the write stays counted.
  if (lookId && !(look = item(looks.shortcuts, *lookId))) look = item(looks.items, *lookId);
  if (lookId && !look) return;
  // The write tests the edit's look column, which the joined look row gives
  // here; an own formation keeps the look it came from in that column.
  const bool carriesTheLook = lookId && shown->referencedLookComponent &&
                              shown->referencedLookComponent->lookReference.intValue() == *lookId;
  // With `toggle` set and `lookId` 5, a record whose referenced look is 5 takes no look, and any
  // other record takes look 5. Without `toggle`, look 5 is taken either way.
  shown->takeLook(toggle && carriesTheLook ? nullptr : look);
  showAhead(*this, std::move(*shown));
}

void P::State::writeShownAheadStored() {
  // Stops at zero, so a surplus call cannot push the count below it.
  if (unstoredWrites > 0) --unstoredWrites;
  // Three quick steps bring the count to 3. The first two calls leave 2 and 1 and return here; the
  // third reaches 0 and hands the display back to the stored record.
  if (unstoredWrites > 0 || !steppedRecord) return;
  // Taken out and cleared in one go, so that from here on nothing treats the step as still
  // pending.
  const ResolvedPhoto stepped = *std::exchange(steppedRecord, std::nullopt);
  // The user may have moved to another photo since; its record must not be replaced by this one.
  if (!current || current->projectItemId != stepped.projectItemId) return;
  // The store is committed by now; the observation may not have told yet.
  if (!holdsShownAhead(current->editableItem.get(), stepped))
    current->editableItem.load(FetchRequest<std::optional<ResolvedPhoto>>(ResolvedPhotoRequest{current->projectItemId}),
                               dependency<DefaultDatabaseKey>());
  singlePhotoMode::followCurrentRecord(*this, current->editableItem.get());
  renderCurrentRecordNow(*this);
}

PhotoEditorFeature::State P::State::makeEditorState(std::int64_t projectItemId,
                                                    std::optional<ResolvedPhoto> editableItem) const {
  return PhotoEditorFeature::State(projectId, projectItemId, std::move(editableItem), navSession,
                                   detailEditorPreferences, zoomSettings, scopesModel);
}

namespace {

void setCurrentItem(P::State& state, std::int64_t id) {
  // The step belongs to the outgoing photo. The count of unstored writes is kept, since those
  // writes still finish and are still counted off.
  state.steppedRecord.reset();
  // Only the display in use has the state the user last left, so that one is saved. The incoming
  // photo's state goes to both displays, which keeps them alike when the mode changes.
  singlePhotoMode::saveInteractionState(state, state.activeDisplay().interactionState());
  const auto stored = singlePhotoMode::storedInteractionState(state, id);
  state.contentDisplay.restoreInteractionState(stored);
  state.stageDisplay.restoreInteractionState(stored);
  // Must leave `state.current` filled, because it is dereferenced right after.
  const auto record = singlePhotoMode::presentCurrent(
      state, id, [&](std::int64_t itemId, std::optional<ResolvedPhoto> item) {
        return state.makeEditorState(itemId, std::move(item));
      });
  // The prepared editor was made for the mode of its day; the mode may have
  // changed since (browsing, then Return into develop).
  state.current->presentEditorForMode();
  state.contentDisplay.displayItem(record);
  state.stageDisplay.displayItem(record);
}

void clearCurrentItem(P::State& state) {
  state.steppedRecord.reset();
  singlePhotoMode::saveInteractionState(state, state.activeDisplay().interactionState());
  singlePhotoMode::clearCurrent(state);
}

Effect<P::Action> reduceEditors(P::State& state, const P::Action& action) {
  if (std::holds_alternative<P::task>(action)) {
    // The current photo may have been chosen before the editors were shown:
    // they catch up with it here, and then follow its later changes.
    const std::optional<std::int64_t> id = state.currentItemId.get();
    // The id of the photo on show, in the same optional form as the chosen id, so that none
    // compares with none.
    const std::optional<std::int64_t> presented =
        state.current ? std::optional<std::int64_t>(state.current->projectItemId) : std::nullopt;
    // With photo 7 on show, a chosen 7 does nothing, a chosen 9 presents 9, and none clears the
    // editors.
    if (id != presented) id ? setCurrentItem(state, *id) : clearCurrentItem(state);
    // These streams leave out the value present at the start, which for the current photo the
    // lines above have covered.
    return Effect<P::Action>::merge(
        sendLaterChanges<P::Action>(state.currentItemId,
                                    [](const std::optional<std::int64_t>& id) { return P::currentItemIdChanged{id}; }),
        sendLaterChanges<P::Action>(state.nextItem,
                                    [](const std::optional<ResolvedPhoto>& item) { return P::nextItemChanged{item}; }));
  }
  if (const auto* changed = std::get_if<P::currentItemIdChanged>(&action)) {
    changed->id ? setCurrentItem(state, *changed->id) : clearCurrentItem(state);
  } else if (const auto* changed = std::get_if<P::nextItemChanged>(&action)) {
    singlePhotoMode::prepareNext(state, changed->item, [&](std::int64_t id, std::optional<ResolvedPhoto> item) {
      return state.makeEditorState(id, std::move(item));
    });
  } else if (const auto* child = std::get_if<P::current>(&action)) {
    if (const auto* presented = child->action.presentedAction()) {
      if (const auto* reported = std::get_if<PhotoEditorFeature::editableItemChanged>(presented)) {
        // Say two steps are waiting. The record of the first does not match the stepped one and is
        // dropped here; the record of the second matches, ends the wait and is followed. Once no
        // write is left, whatever record arrives is taken, matching or not.
        if (state.steppedRecord) {
          // A record of an earlier step, while later ones wait for the
          // writer, would show an older picture.
          if (state.unstoredWrites > 0 && !holdsShownAhead(reported->item, *state.steppedRecord))
            return Effect<P::Action>::none();
          state.steppedRecord.reset();
        }
        singlePhotoMode::followCurrentRecord(state, reported->item);
        // The displays show the new record now; their streams would tell
        // them only after a round through a task and the main queue.
        state.contentDisplay.renderCurrentRecordNow();
        state.stageDisplay.renderCurrentRecordNow();
      }
    }
  }
  return Effect<P::Action>::none();
}

}  // namespace

Effect<P::Action> P::reduce(State& state, const Action& action) const {
  static const auto body = combine(
      scope<P>(&State::photoContextMenu, &photoContextMenu::action, PhotoContextMenuFeature{}),
      scope<P>(&State::contentDisplay, &contentDisplay::action, ActivePhotoDisplayFeature{}),
      scope<P>(&State::stageDisplay, &stageDisplay::action, ActivePhotoDisplayFeature{}),
      reducer<P>(reduceEditors)
          .ifLet(&State::current, &current::action, PhotoEditorFeature{})
          .ifLet(&State::next, &next::action, PhotoEditorFeature{})
          // The develop editor's edits reach the stage display as they are
          // made; a request that goes away leaves the display as it is.
          .onChange([](const State& s) { return s.currentRenderConfig(); },
                    [](const std::optional<RenderConfig>&, State& s) {
                      // The configuration is read from the state again, and it is applied only to
                      // the stage display, the one used in develop mode.
                      if (auto config = s.currentRenderConfig()) s.stageDisplay.applyRenderConfig(*config);
                      return Effect<Action>::none();
                    }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(LightboxEditorsFeature)
PELORA_STATE_DEFINITION(LightboxEditorsFeature)
PELORA_BOXED_FEATURE_DEFINITION(LightboxEditorsFeature)
PELORA_ACTION_DEFINITION(PhotoEditorsFeature)
PELORA_STATE_DEFINITION(PhotoEditorsFeature)
PELORA_BOXED_FEATURE_DEFINITION(PhotoEditorsFeature)
LightboxEditorsFeature::State::State(const State&) = default;
LightboxEditorsFeature::State::State(State&&) noexcept = default;
LightboxEditorsFeature::State& LightboxEditorsFeature::State::operator=(const State&) = default;
LightboxEditorsFeature::State& LightboxEditorsFeature::State::operator=(State&&) noexcept = default;
LightboxEditorsFeature::State::~State() = default;
PhotoEditorsFeature::State::State(const State&) = default;
PhotoEditorsFeature::State::State(State&&) noexcept = default;
PhotoEditorsFeature::State& PhotoEditorsFeature::State::operator=(const State&) = default;
PhotoEditorsFeature::State& PhotoEditorsFeature::State::operator=(State&&) noexcept = default;
PhotoEditorsFeature::State::~State() = default;

}  // namespace pelora
