/*
 * Builds the adjustments block and gives the menus a signal for refreshing themselves. The block
 * is a fixed chain of commands, each handed the same optional store, so it has the same entries
 * with or without an open project. For the signal, the area's state is reduced to one comparable
 * value, and the store is observed through that value.
 */
#include "ProjectFeature/Primary/PrimaryMainMenu.h"

#include <vector>

#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"

namespace pelora {

void PrimaryMainMenu::ApplyAdjustmentsButtons::appendTo(MenuCommandButtonBuilder& menu) const {
  namespace c = primaryMenuCommands;
  menu.add(c::copyAdjustments(store))
      .add(c::pasteSelectedAdjustments(store))
      .add(c::applySelectedAdjustmentsFromPreviousPhoto(store))
      .add(c::selectAdjustments(store))
      .separator()
      .add(c::pasteBalance(store))
      .add(c::applyBalanceFromPreviousPhoto(store))
      .separator()
      .add(c::resetContextualEdits(store))
      .add(c::resetAllEdits(store));
}

namespace {

// Everything the commands read, as plain values.
struct CommandInputs {
  std::vector<std::int64_t> selection;
  std::optional<std::int64_t> primaryId;
  // Whether there is a previous photo is kept, not which one it is.
  bool hasPreviousPhoto = false;
  ProjectMode mode = ProjectMode::grid;
  LightboxState lightbox;
  bool isAuditioning = false;
  bool hasCopiedAdjustments = false;
  NumberRowMode numberRowMode = NumberRowMode::preferRatings;
  PhotoGridMode gridMode = PhotoGridMode::extended;
  PhotoGridColumns gridColumns;
  ZoomSettings lightboxZoom, editorsZoom;
  std::vector<CanvasColor> colorOptions;
  CanvasColor currentColor = CanvasColor::middleGray;
  bool operator==(const CommandInputs&) const = default;
};

// The braces fill CommandInputs by position, so this list must keep the order of its fields.
// Neighbours of one type, such as the two flags after the lightbox or the two zoom settings, would
// swap without a compile error.
CommandInputs inputsOf(const PrimaryFeature::State& s) {
  const WorkingSet::Value workingSet = s.workingSet.get();
  return {{workingSet.selectedIds.begin(), workingSet.selectedIds.end()},
          workingSet.primaryId,
          previousId(workingSet).has_value(),
          s.navSession.get().mode(),
          s.appWindow.get().lightbox,
          s.audition.get().has_value(),
          s.copiedEditingComponents.has_value(),
          s.numberRowMode.get(),
          s.manyPhoto->gridMode.get(),
          s.manyPhoto->gridColumns.get(),
          s.lightboxEditors->zoomSettings.get(),
          s.photoEditors->zoomSettings.get(),
          s.canvasColorPicker.options,
          s.canvasColorPicker.currentColor.get()};
}

}  // namespace

StoreChanges primaryCommandChanges(const std::optional<PrimaryStoreView>& store) {
  if (!store) return {};
  // The view is copied into the function, which can therefore outlive the optional passed in. The
  // observed value is dropped, as `changed` takes no argument.
  return [store = *store](std::function<void()> changed) {
    return store.observe(inputsOf, [changed](const CommandInputs&) { changed(); });
  };
}

}  // namespace pelora
