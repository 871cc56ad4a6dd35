/*
 * Fills the window's menus with the primary area's commands. The append methods add to a builder
 * the caller already has, while the two add methods take Qt menus and make their own builders with
 * the given change source and keyboard layout. Each command receives an optional store, or one
 * scoped from it to a child, so most entries are built even with no project open. The number row's
 * looks are the exception: they need the panel's store, and their visibility follows its
 * number-row mode.
 */
#include "ProjectFeature/Primary/PrimaryMenuItems.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "FeatureStore/IndirectScope.h"
#include "FiltersFeatureViews/FilterCommands.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "PhotoEditorFeatureViews/LookCommands.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/PrimaryCommands.h"
#include "ProjectFeature/Primary/PrimaryMainMenu.h"

namespace pelora {

namespace {

// Keeps an observation for as long as its owner lives.
class LooksObservationHolder : public QObject {
 public:
  // As a QObject child of the owner, the holder is deleted with it, and the token goes at that
  // moment. Nobody has to keep a pointer to the holder.
  LooksObservationHolder(QObject* owner, ObservationToken token) : QObject(owner), token_(std::move(token)) {}

 private:
  ObservationToken token_;
};

}  // namespace

void PrimaryMenuItems::appendAdjustments(MenuCommandButtonBuilder& menu) const {
  PrimaryMainMenu::ApplyAdjustmentsButtons{store}.appendTo(menu);
}

void PrimaryMenuItems::appendZoom(MenuCommandButtonBuilder& menu) const {
  namespace p = primaryMenuCommands;
  menu.add(p::zoomIn(store)).add(p::zoomOut(store));
}

void PrimaryMenuItems::appendImageSize(MenuCommandButtonBuilder& menu) const {
  namespace p = primaryMenuCommands;
  menu.add(p::zoomToContentNative(store)).add(p::zoomToFit(store)).add(p::zoomToFill(store));
}

void PrimaryMenuItems::appendDisplay(MenuCommandButtonBuilder& menu) const {
  namespace p = primaryMenuCommands;
  const auto picker = canvasColorPickerStore(store);
  menu.separator()
      .add(p::audition(store))
      .separator()
      .add(p::previousBackgroundColor(picker))
      .add(p::nextBackgroundColor(picker))
      .add(p::toggleGridMode(store))
      .separator();
}

void PrimaryMenuItems::appendModes(MenuCommandButtonBuilder& menu) const {
  namespace p = primaryMenuCommands;
  menu.add(p::escape(store)).add(p::returnKey(store)).add(p::cropMode(store)).add(p::space(store)).separator();
}

void PrimaryMenuItems::appendStars(MenuCommandButtonBuilder& menu) const {
  for (Rating rating : {Rating::one, Rating::two, Rating::three, Rating::four, Rating::five}) {
    menu.add(SetRatingCommand(store, rating));
  }
  menu.separator().add(SetRatingCommand(store, std::nullopt));
}

// All nine look items are built; those the number-row mode gives no key (six
// to nine in split mode) have no shortcut and are hidden whenever the menu
// shows.
void PrimaryMenuItems::addLooks(QMenu* menu, const StoreChanges& changes, KeyboardLayoutModel& keyboard) const {
  std::optional<PhotoEditorPanelStoreView> panel;
  if (store)
    panel = scopeIndirect(*store, &PrimaryFeature::State::photoEditorPanel, &PrimaryFeature::photoEditorPanel::action);
  MenuCommandButtonBuilder items(menu, changes, keyboard);
  if (panel) {
    // The numbers 1 to 9 are cast straight to LookShortcut, so its values must stay in step with
    // this range.
    for (int number = 1; number <= 9; ++number) items.add(SetLookCommand(panel, static_cast<LookShortcut>(number)));
    // Taken before the separator and the base, previous and next look commands are added: the cast
    // in showAvailable holds only while every button in this list carries a SetLookCommand.
    const std::vector<MenuCommandButton*> looks = items.buttons();
    auto showAvailable = [looks, panel] {
      const auto available = availableLookShortcuts(panel->state().numberRowMode.get());
      for (MenuCommandButton* look : looks) {
        const auto& command = static_cast<const SetLookCommand&>(look->command());
        look->setVisible(std::find(available.begin(), available.end(), command.lookShortcut) != available.end());
      }
    };
    // Run once by hand, since aboutToShow comes only when the menu opens and a change only when
    // something differs from now.
    showAvailable();
    QObject::connect(menu, &QMenu::aboutToShow, menu, showAvailable);
    // A hidden item's key never fires: a look that the mode now gives a key
    // shows at once, not only once the menu was opened.
    if (changes) {
      // The lambda holds plain button pointers, so the guard is tested first: once the menu is
      // gone, a late notification touches none of them.
      new LooksObservationHolder(menu, changes([guard = QPointer<QMenu>(menu), showAvailable] {
        if (guard) showAvailable();
      }));
    }
  }
  items.separator().add(SetBaseLookCommand(panel)).add(SetPreviousLookCommand(panel)).add(SetNextLookCommand(panel));
}

void PrimaryMenuItems::appendRotations(MenuCommandButtonBuilder& menu) const {
  menu.separator().add(RotateCropOrientation(store, true)).add(RotateCropOrientation(store, false));
}

void PrimaryMenuItems::addFilters(QMenu* filter, QMenu* organize, const StoreChanges& changes,
                                  KeyboardLayoutModel& keyboard) const {
  std::optional<FiltersStoreView> filters;
  if (store) {
    // Two steps lead to the filters: into the boxed grid area first, then to its filters. Without
    // a store the optional stays empty, and the commands below are still added.
    filters = scopeIndirect(*store, &PrimaryFeature::State::manyPhoto, &PrimaryFeature::manyPhoto::action)
                  .scope(&ManyFeature::State::filters, &ManyFeature::filters::action);
  }
  MenuCommandButtonBuilder filterItems(filter, changes, keyboard);
  filterItems.add(ResetFiltersCommand(filters)).separator();
  for (Rating rating : kAllRatings) filterItems.add(FilterByRatingCommand(filters, rating));
  filterItems.add(FilterByRatingCommand(filters, std::nullopt));
  MenuCommandButtonBuilder(organize, changes, keyboard).add(ToggleFiltersVisibleCommand(filters));
}

}  // namespace pelora
