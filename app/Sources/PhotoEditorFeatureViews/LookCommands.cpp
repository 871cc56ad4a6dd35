/*
 * Answers what the menus ask of the look and balance commands (title, shortcut, whether enabled)
 * from the editor store's state at that moment, and turns a performed command into an action sent
 * to that store. The look commands also work without a store: they then have no shortcut, are
 * disabled and send nothing. The balance step command expects its store to be there.
 */
#include "PhotoEditorFeatureViews/LookCommands.h"

#include "DetailEditorFeature/NumberRowShortcuts.h"

namespace pelora {

namespace {

// The "[" and "]" key positions.
constexpr int keyCodeLeftBracket = 33;
constexpr int keyCodeRightBracket = 30;

// Uses the same positions and translation mode as the help of the step keys in LooksButtonPanel,
// so menu and panel name the same key. Change both together.
AppShortcut atPosition(int keyCode) {
  return AppShortcut::positional(keyCode, KeyEquivalentTranslationMode::layoutCap);
}

}  // namespace

// False without a store, so a caller that gets true may use `store` directly, as
// `SetLookCommand::isEnabled` does.
bool PhotoEditorPanelCommand::targetsPhotos() const { return store && store->state().targetedItemsCount.get() > 0; }

NumberRowMode PhotoEditorPanelCommand::numberRowMode() const {
  return store ? store->state().numberRowMode.get() : NumberRowMode::preferRatings;
}

void PhotoEditorPanelCommand::send(PhotoEditorPanelFeature::Action action) const {
  if (store) store->send(std::move(action));
}

QString SetLookCommand::title() const {
  // Read in place: the menus ask at every notification of the window's store.
  if (store) {
    // Returns the name as a string of its own, so nothing refers to the looks once the read is
    // over.
    auto name = store->state().looks.read([&](const LooksList::Value& looks) -> std::optional<std::string> {
      if (const LookListItem* look = item(looks.shortcuts, lookShortcut)) return look->name();
      return std::nullopt;
    });
    if (name) return QString::fromStdString(*name);
  }
  // Reached without a store or when no look has this shortcut; the title then names the key
  // instead.
  return QStringLiteral("Look ") + lookKeyLabel(lookShortcut, numberRowMode());
}

AppShortcut SetLookCommand::shortcut() const {
  // The prefix reaches the free function, which the member of the same name would otherwise hide.
  return store ? pelora::lookShortcut(numberRowMode(), lookShortcut) : AppShortcut::none();
}

bool SetLookCommand::isEnabled() const {
  if (!targetsPhotos()) return false;
  return store->state().looks.read(
      [&](const LooksList::Value& looks) { return item(looks.shortcuts, lookShortcut) != nullptr; });
}

void SetLookCommand::perform() { send(PhotoEditorPanelFeature::setLookCommand{lookShortcut}); }

AppShortcut SetBaseLookCommand::shortcut() const {
  return store ? baseLookShortcut(numberRowMode()) : AppShortcut::none();
}
bool SetBaseLookCommand::isEnabled() const { return targetsPhotos(); }
// An empty id selects the base look.
void SetBaseLookCommand::perform() { send(PhotoEditorPanelFeature::setLook{std::nullopt}); }

AppShortcut SetPreviousLookCommand::shortcut() const {
  return store ? atPosition(keyCodeLeftBracket) : AppShortcut::none();
}
bool SetPreviousLookCommand::isEnabled() const { return store && store->state().canStepLooks(); }
void SetPreviousLookCommand::perform() { send(PhotoEditorPanelFeature::setPreviousLookCommand{}); }

AppShortcut SetNextLookCommand::shortcut() const {
  return store ? atPosition(keyCodeRightBracket) : AppShortcut::none();
}
bool SetNextLookCommand::isEnabled() const { return store && store->state().canStepLooks(); }
void SetNextLookCommand::perform() { send(PhotoEditorPanelFeature::setNextLookCommand{}); }

QString StepBalanceCommand::title() const {
  const std::string_view id = enumText(balanceId);
  const std::string_view way = enumText(direction);
  // The lengths are passed along because a string_view need not end in a zero.
  return QStringLiteral("Step ") + QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())) + QLatin1Char(' ') +
         QString::fromUtf8(way.data(), static_cast<qsizetype>(way.size()));
}
bool StepBalanceCommand::isEnabled() const { return store.state().targetedItemsCount.get() > 0; }
void StepBalanceCommand::perform() {
  store.send(PhotoEditorPanelFeature::stepBalanceCommand{balanceId, direction, modifier});
}

}  // namespace pelora
