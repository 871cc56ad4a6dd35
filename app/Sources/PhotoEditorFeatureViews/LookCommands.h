// The photo editor panel's commands, as the window's menus show them: one per
// number-row look shortcut, the base look, stepping to the previous or next
// look, and stepping one balance adjustment. Each reads the panel's current
// state when asked (nothing is cached); the number-row mode decides the look
// keys. Without a store the look commands are disabled, have no shortcut and
// do nothing.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "FeatureStore/Store.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"

namespace pelora {

using PhotoEditorPanelStoreView = StoreView<PhotoEditorPanelFeature::State, PhotoEditorPanelFeature::Action>;

class PhotoEditorPanelCommand : public AppCommand {
 public:
  explicit PhotoEditorPanelCommand(std::optional<PhotoEditorPanelStoreView> store) : store(std::move(store)) {}
  std::optional<PhotoEditorPanelStoreView> store;

 protected:
  // A photo is targeted.
  bool targetsPhotos() const;
  NumberRowMode numberRowMode() const;
  void send(PhotoEditorPanelFeature::Action action) const;
};

// The look bound to `lookShortcut`: titled by its name ("Untitled" without
// one), or "Look " and the key label while no look holds the shortcut, and
// then disabled.
class SetLookCommand : public PhotoEditorPanelCommand {
 public:
  SetLookCommand(std::optional<PhotoEditorPanelStoreView> store, LookShortcut lookShortcut)
      : PhotoEditorPanelCommand(std::move(store)), lookShortcut(lookShortcut) {}
  LookShortcut lookShortcut;

  QString title() const override;
  AppShortcut shortcut() const override;
  bool isEnabled() const override;
  void perform() override;
};

// "Base Look": the targeted photos back to no look.
class SetBaseLookCommand : public PhotoEditorPanelCommand {
 public:
  using PhotoEditorPanelCommand::PhotoEditorPanelCommand;
  QString title() const override { return QStringLiteral("Base Look"); }
  AppShortcut shortcut() const override;
  bool isEnabled() const override;
  void perform() override;
};

// "Previous Look" and "Next Look", on the "[" and "]" key positions; they
// need a targeted photo and more than one look.
class SetPreviousLookCommand : public PhotoEditorPanelCommand {
 public:
  using PhotoEditorPanelCommand::PhotoEditorPanelCommand;
  QString title() const override { return QStringLiteral("Previous Look"); }
  AppShortcut shortcut() const override;
  bool isEnabled() const override;
  void perform() override;
};

class SetNextLookCommand : public PhotoEditorPanelCommand {
 public:
  using PhotoEditorPanelCommand::PhotoEditorPanelCommand;
  QString title() const override { return QStringLiteral("Next Look"); }
  AppShortcut shortcut() const override;
  bool isEnabled() const override;
  void perform() override;
};

// "Step exposure up": one step of one adjustment of the targeted photos. The
// modifier is carried to the write, not shown. No shortcut: the window's
// balance keys send the same action.
class StepBalanceCommand : public AppCommand {
 public:
  StepBalanceCommand(PhotoEditorPanelStoreView store, BalanceID balanceId, BalanceDirection direction,
                     BalanceModifier modifier)
      : store(std::move(store)), balanceId(balanceId), direction(direction), modifier(modifier) {}
  PhotoEditorPanelStoreView store;
  BalanceID balanceId;
  BalanceDirection direction;
  BalanceModifier modifier;

  QString title() const override;
  AppShortcut shortcut() const override { return AppShortcut::none(); }
  bool isEnabled() const override;
  void perform() override;
};

}  // namespace pelora
