/*
 * Builds the View menu's entries for the window's panes and lightbox. Titles and check marks are
 * read from the store, and choosing an entry only sends an action, so the menu keeps no state of
 * its own that could drift from the window. The placement submenu is rebuilt before each show,
 * while changes of the window in between only move its check marks.
 */
#include "AppWindowFeature/AppWindowMainMenu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "AppCommand/DesktopModifiers.h"
#include "AppWindowFeature/AppWindowController.h"

namespace pelora {

namespace {


// Hide or show one side pane.
class PaneToggleCommand : public AppCommand {
 public:
  enum class Pane { sidebar, inspector };
  PaneToggleCommand(std::optional<AppWindowStore> store, Pane pane) : store_(std::move(store)), pane_(pane) {}

  QString title() const override {
    // Without a store this is false, which gives the "Show" form. With one, `isSidebarCollapsed ==
    // false` gives "Hide Organizer".
    const bool isShown = store_ && !(pane_ == Pane::sidebar ? store_->state().window.get().isSidebarCollapsed
                                                            : store_->state().window.get().isInspectorCollapsed);
    const QString name = pane_ == Pane::sidebar ? QStringLiteral("Organizer") : QStringLiteral("Inspector");
    return (isShown ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + name;
  }
  AppShortcut shortcut() const override {
    // Ctrl+Alt+I adds images from the last source, so the inspector's
    // takes Shift as well.
    if (pane_ == Pane::sidebar) return AppShortcut::character(KeyEquivalent{U'o'}, controlKeyStandIn);
    return AppShortcut::character(KeyEquivalent{U'i'}, EventModifiers(controlKeyStandIn.flags | EventModifiers::shift));
  }
  bool isEnabled() const override { return store_.has_value(); }
  void perform() override {
    // Checked again here because `perform` can be called without asking `isEnabled` first.
    if (!store_) return;
    if (pane_ == Pane::sidebar) {
      store_->send(AppWindowFeature::toggleSidebarButtonTapped{});
    } else {
      store_->send(AppWindowFeature::toggleInspectorButtonTapped{});
    }
  }

 private:
  std::optional<AppWindowStore> store_;
  Pane pane_;
};

// Keeps an observation for as long as its owner lives.
class ObservationHolder : public QObject {
 public:
  ObservationHolder(QObject* owner, ObservationToken token) : QObject(owner), token_(std::move(token)) {}

 private:
  ObservationToken token_;
};

// Without a store the default placement is returned, the same value that "Same as Project" sends.
LightboxState::Placement placementOf(const std::optional<AppWindowStore>& store) {
  return store ? store->state().window.get().lightbox.placement : LightboxState::Placement{};
}

void markPlacement(QMenu* menu, const std::optional<AppWindowStore>& store) {
  const auto placement = placementOf(store);
  const auto* display = std::get_if<LightboxState::Display>(&placement.value);
  for (QAction* entry : menu->actions()) {
    if (entry->isSeparator()) continue;
    const QVariant number = entry->data();
    // An entry without data is "Same as Project", checked when the placement is no display. With
    // Display{7}, the entry holding 7 is checked, while the one holding 9 and "Same as Project"
    // are not. Validity is tested rather than the number, so a screen numbered 0 still counts as a
    // screen.
    entry->setChecked(number.isValid() ? display && display->number == number.toUInt() : !display);
  }
}

void fillPlacements(QMenu* menu, const std::optional<AppWindowStore>& store) {
  // Clearing deletes the old actions the menu owns, and their connections with them, so refilling
  // leaves no stale entries or doubled handlers.
  menu->clear();
  // Holds its own copy of the store, since the handlers run long after the reference passed in may
  // be gone.
  auto choose = [store](LightboxState::Placement placement) {
    if (store) store->send(AppWindowFeature::setLightboxPlacement{std::move(placement)});
  };
  QAction* same = menu->addAction(QStringLiteral("Same as Project"));
  same->setCheckable(true);
  // `triggered` is not emitted by `setChecked`, so marking entries never sends a placement. A
  // click flips a checkable entry by itself: choosing the one already checked would uncheck it, so
  // the marks are set again from the store after the send.
  QObject::connect(same, &QAction::triggered, menu, [choose, menu, store] {
    choose(LightboxState::Placement{});
    markPlacement(menu, store);
  });
  menu->addSeparator();
  for (QScreen* screen : QGuiApplication::screens()) {
    const std::uint32_t number = screenNumber(screen);
    QAction* entry = menu->addAction(screen->name());
    entry->setCheckable(true);
    entry->setData(QVariant::fromValue(number));
    QObject::connect(entry, &QAction::triggered, menu, [choose, menu, store, number] {
      choose(LightboxState::Placement{LightboxState::Display{number}});
      markPlacement(menu, store);
    });
  }
  markPlacement(menu, store);
}

}  // namespace

QString LightboxCommand::title() const {
  return store && store->state().window.get().lightbox.isVisible ? QStringLiteral("Close Lightbox")
                                                                  : QStringLiteral("Open Lightbox");
}

void LightboxCommand::perform() {
  if (store) store->send(AppWindowFeature::toggleLightboxButtonTapped{});
}

StoreChanges appWindowChanges(const std::optional<AppWindowStore>& store) {
  // An empty function means there is nothing to observe; callers must test it before calling, as
  // `LightboxPlacementMenu` does.
  if (!store) return {};
  return [store = *store](std::function<void()> changed) {
    return store.observe([](const AppWindowFeature::State& s) { return s.window.get(); }, [changed](const AppWindow&) { changed(); });
  };
}

namespace AppWindowMainMenu {

void UIStateButtons::addTo(QMenu* menu, const StoreChanges& changes, KeyboardLayoutModel& keyboard) const {
  MenuCommandButtonBuilder(menu, changes, keyboard)
      .add(PaneToggleCommand(store, PaneToggleCommand::Pane::sidebar))
      .add(PaneToggleCommand(store, PaneToggleCommand::Pane::inspector))
      .separator()
      .add(LightboxCommand(store, AppShortcut::positional(37, KeyEquivalentTranslationMode::layoutCap)));
  // `addMenu` does not take ownership of the submenu, so `menu` is also passed as its parent and
  // deletes it.
  menu->addMenu(LightboxPlacementMenu(store, changes, menu));
}

QMenu* LightboxPlacementMenu(const std::optional<AppWindowStore>& store, const StoreChanges& changes,
                             QWidget* parent) {
  auto* menu = new QMenu(QStringLiteral("Lightbox Screen"), parent);
  menu->setEnabled(store.has_value());
  menu->menuAction()->setEnabled(store.has_value());
  // Filled now so that entries and marks exist before the first show; the refill on `aboutToShow`
  // then picks up screens connected or removed since.
  fillPlacements(menu, store);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, store] { fillPlacements(menu, store); });
  // The callback holds a bare pointer to the menu, so the observation is tied to the menu's life
  // by making its holder a child of it.
  if (changes) new ObservationHolder(menu, changes([menu, store] { markPlacement(menu, store); }));
  return menu;
}

}  // namespace AppWindowMainMenu

}  // namespace pelora
