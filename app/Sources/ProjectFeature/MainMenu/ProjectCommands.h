// The commands a project window's menus offer on its photos. Each reads the
// window's state afresh whenever it is asked for its title or whether it is
// enabled, and performs by sending one action to the window; without a
// window it is disabled and does nothing.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "AppCommand/MenuCommandButton.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"

namespace pelora {

using ProjectStoreView = StoreView<ProjectFeature::State, ProjectFeature::Action>;

// The parts every command shares: the optional window and the sending.
class ProjectCommand : public AppCommand {
 public:
  explicit ProjectCommand(std::optional<ProjectStoreView> store) : store(std::move(store)) {}
  std::optional<ProjectStoreView> store;

 protected:
  bool hasSelection() const;
  void send(ProjectFeature::Action action) const;
};

using TitledProjectCommand = TitledCommand<ProjectCommand>;

class SelectNoneCommand : public TitledProjectCommand {
 public:
  using TitledProjectCommand::TitledProjectCommand;
  bool isEnabled() const override;
  void perform() override;
};

// "Remove from Group" while the sidebar shows a group, else "Remove".
class RemoveCommand : public ProjectCommand {
 public:
  RemoveCommand(std::optional<ProjectStoreView> store, AppShortcut shortcut)
      : ProjectCommand(std::move(store)), shortcut_(std::move(shortcut)) {}
  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  bool showsGroup() const;
  AppShortcut shortcut_;
};

class RejectCommand : public TitledProjectCommand {
 public:
  using TitledProjectCommand::TitledProjectCommand;
  bool isEnabled() const override;
  void perform() override;
};

class RemoveFromProjectCommand : public TitledProjectCommand {
 public:
  using TitledProjectCommand::TitledProjectCommand;
  bool isEnabled() const override;
  void perform() override;
};

// Enabled only while every source image of the shown photo is a file.
class MoveToTrashCommand : public ProjectCommand {
 public:
  MoveToTrashCommand(std::optional<ProjectStoreView> store, AppShortcut shortcut)
      : ProjectCommand(std::move(store)), shortcut_(std::move(shortcut)) {}
  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

class ReImportCommand : public ProjectCommand {
 public:
  explicit ReImportCommand(std::optional<ProjectStoreView> store) : ProjectCommand(std::move(store)) {}
  QString title() const override;
  AppShortcut shortcut() const override { return AppShortcut::none(); }
  bool isEnabled() const override;
  void perform() override;
};

class ToggleDebugHUDCommand : public TitledProjectCommand {
 public:
  using TitledProjectCommand::TitledProjectCommand;
  bool isEnabled() const override { return store.has_value(); }
  void perform() override;
};

// The commands with the titles and shortcuts the window's menus give them;
// the menus and the window's key handling build them here, so both agree.
namespace projectMenuCommands {
SelectNoneCommand selectNone(std::optional<ProjectStoreView> store);
RemoveCommand remove(std::optional<ProjectStoreView> store);
RejectCommand reject(std::optional<ProjectStoreView> store);
RemoveFromProjectCommand removeFromProject(std::optional<ProjectStoreView> store);
MoveToTrashCommand moveToTrash(std::optional<ProjectStoreView> store);
ToggleDebugHUDCommand toggleDebugHUD(std::optional<ProjectStoreView> store);
}  // namespace projectMenuCommands

// A menu entry for toggling the debug overlay ("Toggle Debug HUD",
// Ctrl+Alt+H); not placed in the window's own menus.
class ToggleDebugHUDMainMenuButton : public MenuCommandButton {
 public:
  explicit ToggleDebugHUDMainMenuButton(std::optional<ProjectStoreView> store, QObject* parent = nullptr);
};

}  // namespace pelora
