/*
 * Answers a project window's key presses by asking a chain of handlers, each deciding from the
 * state at that moment. handleProjectKeyPress runs the chain: the sheet check, deletion, the Ctrl
 * and Meta check, then the balance letters, the look keys and the fixed keys, the first claim
 * ending it. The balance and look handlers send to the photo editor panel themselves, through a
 * store narrowed to it. fixedKeyEffect sends nothing: it computes an answer from the press and the
 * state, and its caller sends the action.
 */
#include "ProjectFeature/ProjectKeys/ProjectKeys.h"

#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "FeatureStore/IndirectScope.h"
#include "Logging/Logger.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"

namespace pelora {

namespace {

using Phase = GlobalKeyPress::Phase;
using Fixed = KeyPressEffect<FixedKeyAction>;

// Key positions of the key-position table.
constexpr std::uint16_t auditionHoldKeyCode = 42;  // backslash on a U.S. keyboard
constexpr std::uint16_t nextLookKeyCode = 30;      // "]"
constexpr std::uint16_t previousLookKeyCode = 33;  // "["

const Logger& log() {
  static const Logger logger("ProjectFeature");
  return logger;
}

// A press may carry no key, so the optional is tested first; such a press matches no character but
// can still be matched by its key code.
bool isKey(const GlobalKeyPress& press, char32_t character) {
  return press.key && press.key->character == character;
}

// Narrows twice, window to primary area to panel, so an action sent to the result reaches the
// window wrapped as a primary action that holds a panel action.
StoreView<PhotoEditorPanelFeature::State, PhotoEditorPanelFeature::Action> panelStore(const ProjectStoreView& store) {
  return scopeIndirect(scopeIndirect(store, &ProjectFeature::State::primary, &ProjectFeature::primary::action),
                       &PrimaryFeature::State::photoEditorPanel, &PrimaryFeature::photoEditorPanel::action);
}

// Compares the whole modifier set, not single flags: Shift with Alt equals neither set and gives a
// normal step, as no modifier does.
BalanceModifier balanceModifierOf(EventModifiers modifiers) {
  if (modifiers == EventModifiers(EventModifiers::shift)) return BalanceModifier::large;
  if (modifiers == EventModifiers(EventModifiers::option)) return BalanceModifier::small;
  return BalanceModifier::normal;
}

// Both tests are needed: a visible lightbox placed elsewhere must not make Escape the window's
// while the grid is shown.
bool lightboxInWindow(const ProjectFeature::State& state) {
  const LightboxState lightbox = state.appWindow.get().lightbox;
  return lightbox.isVisible && std::holds_alternative<LightboxState::ProjectWindow>(lightbox.placement.value);
}

}  // namespace

bool projectKeysEnabled(const ProjectFeature::State& state) { return !state.primary->destination; }

KeyPressResult handleRejectKey(RejectCommand command) { return command.performIfEnabled(); }

// Does not refuse Ctrl or Meta itself; it relies on handleProjectKeyPress having returned for them
// before the call.
KeyPressResult handleBalanceStepKey(const GlobalKeyPress& press, const ProjectStoreView& store) {
  const auto step = BalanceKeyMap::step(press.keyCode);
  if (!step || press.phase != Phase::down) return KeyPressResult::ignored;
  const auto panel = panelStore(store);
  if (panel.state().targetedItemsCount.get() < 1) return KeyPressResult::ignored;
  panel.send(
      PhotoEditorPanelFeature::stepBalanceCommand{step->id, step->direction, balanceModifierOf(press.modifiers)});
  return KeyPressResult::handled;
}

KeyPressResult handleLookKey(const GlobalKeyPress& press, const ProjectStoreView& store) {
  if (press.phase != Phase::down || !press.modifiers.isEmpty()) return KeyPressResult::ignored;
  const auto panel = panelStore(store);
  const PhotoEditorPanelFeature::State& state = panel.state();
  if (press.keyCode == nextLookKeyCode || press.keyCode == previousLookKeyCode) {
    // When no step is possible the bracket is not claimed, so it goes on to fixedKeyEffect like
    // any other key.
    if (!state.canStepLooks()) return KeyPressResult::ignored;
    if (press.keyCode == nextLookKeyCode)
      panel.send(PhotoEditorPanelFeature::setNextLookCommand{});
    else
      panel.send(PhotoEditorPanelFeature::setPreviousLookCommand{});
    return KeyPressResult::handled;
  }
  // Only a base-look key given by position is a plain key of its own; the
  // other modes' "0" belongs to the menus.
  const AppShortcut baseLook = baseLookShortcut(store.state().primary->numberRowMode.get());
  if (!baseLook.matches(press.keyCode) || state.targetedItemsCount.get() < 1) return KeyPressResult::ignored;
  panel.send(PhotoEditorPanelFeature::setLook{std::nullopt});
  return KeyPressResult::handled;
}

KeyPressEffect<FixedKeyAction> fixedKeyEffect(const GlobalKeyPress& press, const ProjectFeature::State& state) {
  using K = FixedKeyAction;
  // Releases are settled before mode and focus are looked at, so here the audition key's release
  // gives auditionHoldReleased whatever those have become since the press. The cases below can
  // then take the press as going down.
  if (press.phase == Phase::up)
    return press.keyCode == auditionHoldKeyCode ? Fixed::send(K::auditionHoldReleased) : Fixed::ignored();

  const ProjectMode mode = state.navSession.get().mode();
  if (isKey(press, KeyEquivalent::escape))
    return mode == ProjectMode::grid && !lightboxInWindow(state) ? Fixed::ignored() : Fixed::send(K::escapePressed);
  if (isKey(press, KeyEquivalent::returnKey)) return Fixed::send(K::returnPressed);
  if (isKey(press, KeyEquivalent::space)) return Fixed::send(K::spacePressed);
  // Holding the key gives one auditionHoldPressed; the repeats answer handled, which has no
  // action, so the caller claims them and the hold is not started again.
  if (press.keyCode == auditionHoldKeyCode)
    return press.isRepeat ? Fixed::handled() : Fixed::send(K::auditionHoldPressed);
  if (press.keyCode == AppCommand::keyCodeLeftOfOne) return Fixed::send(K::graveKeyPressed);

  const bool left = isKey(press, KeyEquivalent::leftArrow), right = isKey(press, KeyEquivalent::rightArrow);
  if (!left && !right) return Fixed::ignored();
  const std::optional<AppWindowFocus> focus = state.appWindow.get().focus;
  // A left arrow with no focus gives sidebarLeftArrowPressed even in the grid, while with the
  // stage focused in the grid it falls to the end and is ignored.
  if (!focus || *focus == AppWindowFocus::sidebar)
    return Fixed::send(left ? K::sidebarLeftArrowPressed : K::sidebarRightArrowPressed);
  if (*focus == AppWindowFocus::stage && mode != ProjectMode::grid)
    return Fixed::send(left ? K::primarySingleLeftArrowPressed : K::primarySingleRightArrowPressed);
  return Fixed::ignored();
}

KeyPressResult handleProjectKeyPress(const GlobalKeyPress& press, const ProjectStoreView& store) {
  const ProjectFeature::State& state = store.state();
  if (!projectKeysEnabled(state)) return KeyPressResult::ignored;

  // Must stand before the general Ctrl and Meta check, or Alt+Ctrl+Delete would be ignored instead
  // of rejecting. Each branch returns, so Delete going down never reaches the log or the later
  // handlers.
  if (press.phase == Phase::down && press.isDelete()) {
    // Alt decides first, whatever else is held.
    if (press.modifiers.contains(EventModifiers::option))
      return handleRejectKey(projectMenuCommands::reject(store));
    // Ctrl+Delete belongs to the menu's "Remove from Project".
    if (press.modifiers.contains(EventModifiers::command)) return KeyPressResult::ignored;
    return projectMenuCommands::remove(store).performIfEnabled();
  }
  if (press.modifiers.contains(EventModifiers::command) || press.modifiers.contains(EventModifiers::control))
    return KeyPressResult::ignored;

  // Written before the handlers are asked, so it also appears for releases and for presses that
  // end up ignored.
  log().info("onKeyPress handled %s", press.description().c_str());

  if (handleBalanceStepKey(press, store) == KeyPressResult::handled) return KeyPressResult::handled;
  if (handleLookKey(press, store) == KeyPressResult::handled) return KeyPressResult::handled;

  const auto fixed = fixedKeyEffect(press, state);
  if (const FixedKeyAction* key = fixed.action()) {
    store.send(ProjectFeature::keyAction{{ProjectKeyAction::fixed{*key}}});
    return KeyPressResult::handled;
  }
  return fixed.isHandled() ? KeyPressResult::handled : KeyPressResult::ignored;
}

}  // namespace pelora
