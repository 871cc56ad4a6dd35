// The primary area's menu commands: the mode keys, crop, zoom, surround
// colour, metadata, audition, star ratings, crop rotation and the adjustment
// commands. Each reads the area's current state whenever it is asked for its
// title, shortcut, enabled or on state, and performs by sending one action;
// without a store it is disabled and does nothing. `perform()` tests only
// that a store is present: a disabled menu item cannot be chosen.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"

namespace pelora {

using PrimaryStoreView = StoreView<PrimaryFeature::State, PrimaryFeature::Action>;
using CanvasColorPickerStoreView = StoreView<CanvasColorPickerFeature::State, CanvasColorPickerFeature::Action>;

// The store every primary-area command holds, and the sending.
class PrimaryCommand : public AppCommand {
 public:
  explicit PrimaryCommand(std::optional<PrimaryStoreView> store) : store(std::move(store)) {}
  std::optional<PrimaryStoreView> store;

  bool isEnabled() const override { return store.has_value(); }

 protected:
  // The area's current state; null without a store.
  const PrimaryFeature::State* state() const { return store ? &store->state() : nullptr; }
  void send(PrimaryFeature::Action action) const;
};

using TitledPrimaryCommand = TitledCommand<PrimaryCommand>;

#define PELORA_PRIMARY_COMMAND(Name, ...)                  \
  class Name : public TitledPrimaryCommand {               \
   public:                                                 \
    using TitledPrimaryCommand::TitledPrimaryCommand;      \
    __VA_ARGS__                                            \
    void perform() override;                               \
  };
#define PELORA_ENABLED_WHEN bool isEnabled() const override;

// "Grid", "Develop", "View": the mode keys.
PELORA_PRIMARY_COMMAND(EscapeCommand)
PELORA_PRIMARY_COMMAND(ReturnCommand)
PELORA_PRIMARY_COMMAND(SpaceCommand)
// Fit rule: the lightbox is in the window, or a photo is shown in develop or
// single mode.
PELORA_PRIMARY_COMMAND(ZoomToContentNativeCommand, PELORA_ENABLED_WHEN)
PELORA_PRIMARY_COMMAND(ZoomToFitCommand, PELORA_ENABLED_WHEN)
PELORA_PRIMARY_COMMAND(ZoomToFillCommand, PELORA_ENABLED_WHEN)
// The lightbox's zoom while it is in the window; else the grid's column
// count (in: fewer columns, down to 2; out: more, up to the grid's maximum)
// or the photo editors' zoom; never in crop mode.
PELORA_PRIMARY_COMMAND(ZoomInCommand, PELORA_ENABLED_WHEN)
PELORA_PRIMARY_COMMAND(ZoomOutCommand, PELORA_ENABLED_WHEN)
// Needs the shown photo.
PELORA_PRIMARY_COMMAND(CopyAdjustmentsCommand, PELORA_ENABLED_WHEN)
// Need something copied and a selection.
PELORA_PRIMARY_COMMAND(PasteSelectedAdjustmentsCommand, PELORA_ENABLED_WHEN)
PELORA_PRIMARY_COMMAND(PasteBalanceCommand, PELORA_ENABLED_WHEN)
// Need a shown photo that has one before it in the working set.
PELORA_PRIMARY_COMMAND(ApplySelectedAdjustmentsFromPreviousPhotoCommand, PELORA_ENABLED_WHEN)
PELORA_PRIMARY_COMMAND(ApplyBalanceFromPreviousPhotoCommand, PELORA_ENABLED_WHEN)
PELORA_PRIMARY_COMMAND(SelectAdjustmentsCommand)
// Needs a selection.
PELORA_PRIMARY_COMMAND(ResetAllEditsCommand, PELORA_ENABLED_WHEN)

#undef PELORA_ENABLED_WHEN
#undef PELORA_PRIMARY_COMMAND

// "Crop" (its fields in this order: store, shortcut, title).
class CropModeCommand : public PrimaryCommand {
 public:
  CropModeCommand(std::optional<PrimaryStoreView> store, AppShortcut shortcut, QString title)
      : PrimaryCommand(std::move(store)), shortcut_(std::move(shortcut)), title_(std::move(title)) {}
  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return shortcut_; }
  void perform() override;

 private:
  AppShortcut shortcut_;
  QString title_;
};

// One to five "★", or "No Stars"; the number row's key for it under the
// user's number-row mode (ratings' own keys without a store). Needs a
// selection.
class SetRatingCommand : public PrimaryCommand {
 public:
  SetRatingCommand(std::optional<PrimaryStoreView> store, std::optional<Rating> rating)
      : PrimaryCommand(std::move(store)), rating(rating) {}
  std::optional<Rating> rating;

  QString title() const override;
  AppShortcut shortcut() const override;
  bool isEnabled() const override;
  void perform() override;
};

// "Rotate Right" (Ctrl+]) or "Rotate Left" (Ctrl+[); needs the shown photo.
class RotateCropOrientation : public PrimaryCommand {
 public:
  RotateCropOrientation(std::optional<PrimaryStoreView> store, bool isClockwise)
      : PrimaryCommand(std::move(store)), isClockwise(isClockwise) {}
  bool isClockwise;

  QString title() const override;
  AppShortcut shortcut() const override;
  bool isEnabled() const override;
  void perform() override;
};

// "Before Edits": on while an audition runs, whatever started it.
class AuditionCommand : public AppCommandToggle {
 public:
  AuditionCommand(std::optional<PrimaryStoreView> store, AppShortcut shortcut)
      : store(std::move(store)), shortcut_(std::move(shortcut)) {}
  std::optional<PrimaryStoreView> store;

  QString title() const override { return QStringLiteral("Before Edits"); }
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override { return store.has_value(); }
  bool isOn() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

// "Show Metadata" / "Hide Metadata" for the grid's extended layout; only in
// the grid.
class ToggleGridModeCommand : public PrimaryCommand {
 public:
  ToggleGridModeCommand(std::optional<PrimaryStoreView> store, AppShortcut shortcut)
      : PrimaryCommand(std::move(store)), shortcut_(std::move(shortcut)) {}
  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

// "Reset Crop" in crop mode, else "Reset Balance"; needs a selection.
class ResetContextualEditsCommand : public PrimaryCommand {
 public:
  ResetContextualEditsCommand(std::optional<PrimaryStoreView> store, AppShortcut shortcut)
      : PrimaryCommand(std::move(store)), shortcut_(std::move(shortcut)) {}
  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

// The surround-colour steps, on the area's canvas colour picker: enabled
// while the current colour is among the picker's options and not the first
// (darker) or the last (lighter).
class SurroundColorCommand : public AppCommand {
 public:
  SurroundColorCommand(std::optional<CanvasColorPickerStoreView> store, QString title, AppShortcut shortcut)
      : store(std::move(store)), title_(std::move(title)), shortcut_(std::move(shortcut)) {}
  std::optional<CanvasColorPickerStoreView> store;

  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return shortcut_; }

 private:
  QString title_;
  AppShortcut shortcut_;
};

class PreviousBackgroundColorCommand : public SurroundColorCommand {
 public:
  using SurroundColorCommand::SurroundColorCommand;
  bool isEnabled() const override;
  void perform() override;
};

class NextBackgroundColorCommand : public SurroundColorCommand {
 public:
  using SurroundColorCommand::SurroundColorCommand;
  bool isEnabled() const override;
  void perform() override;
};

// The commands with the titles and shortcuts the window's menus give them,
// so that every menu building them agrees.
namespace primaryMenuCommands {
EscapeCommand escape(std::optional<PrimaryStoreView> store);
ReturnCommand returnKey(std::optional<PrimaryStoreView> store);
CropModeCommand cropMode(std::optional<PrimaryStoreView> store);
SpaceCommand space(std::optional<PrimaryStoreView> store);
ZoomInCommand zoomIn(std::optional<PrimaryStoreView> store);
ZoomOutCommand zoomOut(std::optional<PrimaryStoreView> store);
ZoomToContentNativeCommand zoomToContentNative(std::optional<PrimaryStoreView> store);
ZoomToFitCommand zoomToFit(std::optional<PrimaryStoreView> store);
ZoomToFillCommand zoomToFill(std::optional<PrimaryStoreView> store);
AuditionCommand audition(std::optional<PrimaryStoreView> store);
PreviousBackgroundColorCommand previousBackgroundColor(std::optional<CanvasColorPickerStoreView> store);
NextBackgroundColorCommand nextBackgroundColor(std::optional<CanvasColorPickerStoreView> store);
ToggleGridModeCommand toggleGridMode(std::optional<PrimaryStoreView> store);
CopyAdjustmentsCommand copyAdjustments(std::optional<PrimaryStoreView> store);
PasteSelectedAdjustmentsCommand pasteSelectedAdjustments(std::optional<PrimaryStoreView> store);
ApplySelectedAdjustmentsFromPreviousPhotoCommand applySelectedAdjustmentsFromPreviousPhoto(
    std::optional<PrimaryStoreView> store);
SelectAdjustmentsCommand selectAdjustments(std::optional<PrimaryStoreView> store);
PasteBalanceCommand pasteBalance(std::optional<PrimaryStoreView> store);
ApplyBalanceFromPreviousPhotoCommand applyBalanceFromPreviousPhoto(std::optional<PrimaryStoreView> store);
ResetContextualEditsCommand resetContextualEdits(std::optional<PrimaryStoreView> store);
ResetAllEditsCommand resetAllEdits(std::optional<PrimaryStoreView> store);
}  // namespace primaryMenuCommands

// The canvas colour picker's store of the area's store.
std::optional<CanvasColorPickerStoreView> canvasColorPickerStore(const std::optional<PrimaryStoreView>& store);

}  // namespace pelora
