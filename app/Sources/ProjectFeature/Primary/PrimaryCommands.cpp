/*
 * Backs the primary area's menu commands: each one answers from the current state whether it is
 * enabled and, where these vary, its title and shortcut, and when performed sends one action to
 * the store without changing any state itself. The rules at the top are shared by commands that
 * must enable together, and they take a state pointer so that a missing state reads as disabled.
 * The background color commands work on a store scoped down to the canvas color picker. The
 * factories at the end pair each command with its store, key and, where it is fixed, its title.
 */
#include "ProjectFeature/Primary/PrimaryCommands.h"

#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"

namespace pelora {

namespace {

using State = PrimaryFeature::State;
using A = PrimaryFeature;

// The primary photo and the selection are tested apart: commands for one photo ask for the first,
// those that write to the selected photos ask for the second.
bool hasPrimary(const State* s) { return s && s->workingSet.get().primaryId.has_value(); }
bool hasSelection(const State* s) { return s && !s->workingSet.get().selectedIds.empty(); }
ProjectMode mode(const State& s) { return s.navSession.get().mode(); }

// True only for a visible lightbox placed in the project window. With any other placement the mode
// of the window still decides what zooming acts on.
bool lightboxInWindow(const State& s) {
  const LightboxState lightbox = s.appWindow.get().lightbox;
  return lightbox.isVisible && std::holds_alternative<LightboxState::ProjectWindow>(lightbox.placement.value);
}

// The lightbox is asked first because it can be open over any mode, grid and crop included, where
// the last line would answer false. It enables fitting without asking for a primary photo.
bool fitRule(const State* s) {
  if (!s) return false;
  if (lightboxInWindow(*s)) return true;
  return hasPrimary(s) && (mode(*s) == ProjectMode::develop || mode(*s) == ProjectMode::single);
}

// The zoom rules; `in` picks zooming in (fewer grid columns) or out.
bool zoomRule(const State* s, bool in) {
  if (!s) return false;
  auto canZoom = [in](const ZoomSettings& zoom) { return in ? zoom.canZoomIn() : zoom.canZoomOut(); };
  // The lightbox keeps zoom settings of its own, so its limits must be read here and not from the
  // photo editors. This has to come before the switch, or the mode behind the lightbox would
  // decide.
  if (lightboxInWindow(*s)) return hasPrimary(s) && canZoom(s->lightboxEditors->zoomSettings.get());
  switch (mode(*s)) {
    case ProjectMode::crop: return false;
    case ProjectMode::grid: {
      // The grid zooms by column count, so the directions cross over: zooming in asks whether a
      // column can be taken away, zooming out whether one can be added. No primary photo is
      // needed.
      const PhotoGridColumns columns = s->manyPhoto->gridColumns.get();
      return in ? columns.canDecrement() : columns.canIncrement();
    }
    case ProjectMode::develop:
    case ProjectMode::single: return hasPrimary(s) && canZoom(s->photoEditors->zoomSettings.get());
  }
  // Every mode named above returns, so this is reached only by a value outside those cases, and
  // zooming is then off.
  return false;
}

// Only the presence of copied components is tested, not which ones they are, so both paste
// commands enable together.
bool pasteRule(const State* s) { return s && s->copiedEditingComponents.has_value() && hasSelection(s); }
bool previousPhotoRule(const State* s) { return s && previousId(s->workingSet.get()).has_value(); }

// Command is always part of the result and `more` is added to it: `U'c'` with shift gives
// Command-Shift-C, and the default adds nothing.
AppShortcut withCommand(char32_t key, EventModifiers more = {}) {
  return AppShortcut::character(KeyEquivalent{key}, EventModifiers(EventModifiers::command | more.flags));
}

}  // namespace

// A command can be built without a store; performing it then does nothing.
void PrimaryCommand::send(PrimaryFeature::Action action) const {
  if (store) store->send(std::move(action));
}

void EscapeCommand::perform() { send(A::escapeKeyCommand{}); }
void ReturnCommand::perform() { send(A::returnKeyCommand{}); }
void SpaceCommand::perform() { send(A::spacebarCommand{}); }
void CropModeCommand::perform() { send(A::cropModeCommand{}); }

bool ZoomToContentNativeCommand::isEnabled() const { return fitRule(state()); }
void ZoomToContentNativeCommand::perform() { send(A::zoomToContentNativeCommand{}); }
bool ZoomToFitCommand::isEnabled() const { return fitRule(state()); }
void ZoomToFitCommand::perform() { send(A::zoomToFitCommand{}); }
bool ZoomToFillCommand::isEnabled() const { return fitRule(state()); }
void ZoomToFillCommand::perform() { send(A::zoomToFillCommand{}); }
bool ZoomInCommand::isEnabled() const { return zoomRule(state(), true); }
void ZoomInCommand::perform() { send(A::zoomInCommand{}); }
bool ZoomOutCommand::isEnabled() const { return zoomRule(state(), false); }
void ZoomOutCommand::perform() { send(A::zoomOutCommand{}); }

bool CopyAdjustmentsCommand::isEnabled() const { return hasPrimary(state()); }
void CopyAdjustmentsCommand::perform() { send(A::copyAdjustmentsCommand{}); }
bool PasteSelectedAdjustmentsCommand::isEnabled() const { return pasteRule(state()); }
void PasteSelectedAdjustmentsCommand::perform() { send(A::pasteSelectedAdjustmentsCommand{}); }
bool PasteBalanceCommand::isEnabled() const { return pasteRule(state()); }
void PasteBalanceCommand::perform() { send(A::pasteBalanceCommand{}); }
bool ApplySelectedAdjustmentsFromPreviousPhotoCommand::isEnabled() const { return previousPhotoRule(state()); }
void ApplySelectedAdjustmentsFromPreviousPhotoCommand::perform() {
  send(A::applySelectedAdjustmentsFromPreviousPhotoCommand{});
}
bool ApplyBalanceFromPreviousPhotoCommand::isEnabled() const { return previousPhotoRule(state()); }
void ApplyBalanceFromPreviousPhotoCommand::perform() { send(A::applyBalanceFromPreviousPhotoCommand{}); }
void SelectAdjustmentsCommand::perform() { send(A::selectAdjustmentsCommand{}); }
bool ResetAllEditsCommand::isEnabled() const { return hasSelection(state()); }
void ResetAllEditsCommand::perform() { send(A::resetAllEditsCommand{}); }

// The title is the star character repeated by the rating's value, so a rating of 3 reads as three
// stars. The absent rating needs words of its own, as it has no number to repeat.
QString SetRatingCommand::title() const {
  if (!rating) return QStringLiteral("No Stars");
  return QString(static_cast<int>(*rating), QChar(0x2605));
}
// The key depends on the current number row mode, so it has to be worked out on each call. Without
// a state the mode that prefers ratings is assumed.
AppShortcut SetRatingCommand::shortcut() const {
  const State* s = state();
  return ratingShortcut(s ? s->numberRowMode.get() : NumberRowMode::preferRatings, rating);
}
bool SetRatingCommand::isEnabled() const { return hasSelection(state()); }
void SetRatingCommand::perform() { send(A::setRatingCommand{rating}); }

// One type serves both directions: `isClockwise` picks the title, the bracket key and the value
// sent, so the three stay in step.
QString RotateCropOrientation::title() const {
  return isClockwise ? QStringLiteral("Rotate Right") : QStringLiteral("Rotate Left");
}
AppShortcut RotateCropOrientation::shortcut() const { return withCommand(isClockwise ? U']' : U'['); }
bool RotateCropOrientation::isEnabled() const { return hasPrimary(state()); }
void RotateCropOrientation::perform() { send(A::cropOrientationCommand{isClockwise}); }

bool AuditionCommand::isOn() const { return store && store->state().audition.get().has_value(); }
void AuditionCommand::perform() {
  if (store) store->send(A::auditionToggleCommand{});
}

// The title names what the toggle will do next, not the present mode: the extended grid offers to
// hide the metadata. Without a state it reads "Show Metadata".
QString ToggleGridModeCommand::title() const {
  const State* s = state();
  return s && s->manyPhoto->gridMode.get() == PhotoGridMode::extended ? QStringLiteral("Hide Metadata")
                                                                       : QStringLiteral("Show Metadata");
}
bool ToggleGridModeCommand::isEnabled() const { return state() && mode(*state()) == ProjectMode::grid; }
void ToggleGridModeCommand::perform() { send(A::toggleGridModeCommand{}); }

// Only the title looks at the mode here. The action sent carries none, so a change to this
// condition must be matched where the action is handled.
QString ResetContextualEditsCommand::title() const {
  const State* s = state();
  return s && mode(*s) == ProjectMode::crop ? QStringLiteral("Reset Crop") : QStringLiteral("Reset Balance");
}
bool ResetContextualEditsCommand::isEnabled() const { return hasSelection(state()); }
void ResetContextualEditsCommand::perform() { send(A::resetContextualEditsCommand{}); }

// `store` here views the color picker's state, not the primary area's. It is tested before the
// state is read, so without one the command is disabled.
bool PreviousBackgroundColorCommand::isEnabled() const { return store && store->state().hasPreviousColor(); }
void PreviousBackgroundColorCommand::perform() {
  if (store) store->send(CanvasColorPickerFeature::previousColorCommand{});
}
bool NextBackgroundColorCommand::isEnabled() const { return store && store->state().hasNextColor(); }
void NextBackgroundColorCommand::perform() {
  if (store) store->send(CanvasColorPickerFeature::nextColorCommand{});
}

// The first key picks the picker's state out of the primary state; the second wraps the picker's
// actions as primary actions, so they still go through the primary feature. No primary store gives
// no picker store.
std::optional<CanvasColorPickerStoreView> canvasColorPickerStore(const std::optional<PrimaryStoreView>& store) {
  if (!store) return std::nullopt;
  return store->scope(&PrimaryFeature::State::canvasColorPicker, &PrimaryFeature::canvasColorPicker::action);
}

namespace primaryMenuCommands {

namespace {
AppShortcut key(char32_t character) { return AppShortcut::character(KeyEquivalent{character}); }
// Takes a key code, not a character. A character literal would also compile, being converted to a
// number, and would bind another key.
AppShortcut at(int keyCode) { return AppShortcut::positional(keyCode, KeyEquivalentTranslationMode::layoutCap); }
}  // namespace

EscapeCommand escape(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Grid", key(KeyEquivalent::escape)};
}
ReturnCommand returnKey(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Develop", key(KeyEquivalent::returnKey)};
}
// The values in braces follow the order each command type takes them in; this one has the shortcut
// before the title, unlike its neighbours.
CropModeCommand cropMode(std::optional<PrimaryStoreView> store) { return {std::move(store), at(40), "Crop"}; }
SpaceCommand space(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "View", key(KeyEquivalent::space)};
}
ZoomInCommand zoomIn(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Zoom In", withCommand(U'+')};
}
ZoomOutCommand zoomOut(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Zoom Out", withCommand(U'-')};
}
// Shift alone tells this from Zoom In, and Fit Window from Zoom Out; without it the pairs would
// share a shortcut.
ZoomToContentNativeCommand zoomToContentNative(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "1:1 Pixels", withCommand(U'+', EventModifiers::shift)};
}
ZoomToFitCommand zoomToFit(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Fit Window", withCommand(U'-', EventModifiers::shift)};
}
ZoomToFillCommand zoomToFill(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Fill Window", withCommand(U'0', EventModifiers::shift)};
}
AuditionCommand audition(std::optional<PrimaryStoreView> store) { return {std::move(store), key(U'\\')}; }
PreviousBackgroundColorCommand previousBackgroundColor(std::optional<CanvasColorPickerStoreView> store) {
  return {std::move(store), "Darker Surround Color", at(43)};
}
NextBackgroundColorCommand nextBackgroundColor(std::optional<CanvasColorPickerStoreView> store) {
  return {std::move(store), "Lighter Surround Color", at(47)};
}
// No title is passed, since the command works it out from the grid mode.
ToggleGridModeCommand toggleGridMode(std::optional<PrimaryStoreView> store) { return {std::move(store), at(44)}; }
CopyAdjustmentsCommand copyAdjustments(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Copy Adjustments", withCommand(U'c', EventModifiers::shift)};
}
PasteSelectedAdjustmentsCommand pasteSelectedAdjustments(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Paste Adjustments", withCommand(U'v', EventModifiers::shift)};
}
ApplySelectedAdjustmentsFromPreviousPhotoCommand applySelectedAdjustmentsFromPreviousPhoto(
    std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Adjust From Previous Photo", withCommand(U'j')};
}
SelectAdjustmentsCommand selectAdjustments(std::optional<PrimaryStoreView> store) {
  return {std::move(store), QStringLiteral("Select Adjustments\u2026"), withCommand(U'j', EventModifiers::shift)};
}
PasteBalanceCommand pasteBalance(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Paste Balance", withCommand(U'b', EventModifiers::shift)};
}
ApplyBalanceFromPreviousPhotoCommand applyBalanceFromPreviousPhoto(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Balance From Previous Photo", withCommand(U'b')};
}
// Plain Command-R resets what the current mode is about, while the Shift form below resets all
// adjustments. The title again comes from the command itself.
ResetContextualEditsCommand resetContextualEdits(std::optional<PrimaryStoreView> store) {
  return {std::move(store), withCommand(U'r')};
}
ResetAllEditsCommand resetAllEdits(std::optional<PrimaryStoreView> store) {
  return {std::move(store), "Reset All Adjustments", withCommand(U'r', EventModifiers::shift)};
}

}  // namespace primaryMenuCommands

}  // namespace pelora
