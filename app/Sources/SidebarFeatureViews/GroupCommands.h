// The Groups section's commands: values over the section's store (absent
// without an open project) that the window's menus and the group rows'
// context menu show.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "AppCommand/AppCommand.h"
#include "FeatureStore/Store.h"
#include "SidebarFeature/GroupsFeature.h"

namespace pelora {

using GroupsStoreView = StoreView<GroupsFeature::State, GroupsFeature::Action>;
using OptionalGroupsStore = std::optional<GroupsStoreView>;

// The collect key: the key at B's place on an ANSI keyboard, labelled as the
// current layout labels it. One item of the window's menu holds it at a time.
AppShortcut collectGroupShortcut();

// What the commands show, as functions of the section's state (null without
// a store), so that the entry-list menus read the same rules.
namespace groupCommands {
// "Collect"; "Remove from “<target>”" when the scope is all in the target;
// otherwise the target's name.
QString collectTitle(const GroupsFeature::State* state);
// A target exists and the scope is not empty.
bool collectEnabled(const GroupsFeature::State* state);
// The collect key unless the collect command holds it (a target exists).
AppShortcut newTargetGroupShortcut(const GroupsFeature::State* state);
// `groupId` is the target.
bool isTarget(const GroupsFeature::State* state, std::int64_t groupId);
}  // namespace groupCommands

class GroupsCommand : public AppCommand {
 public:
  explicit GroupsCommand(OptionalGroupsStore store) : store_(std::move(store)) {}
  bool isEnabled() const override { return state() != nullptr; }

 protected:
  const GroupsFeature::State* state() const { return store_ ? store_->currentState() : nullptr; }
  void send(GroupsFeature::Action action) const {
    if (store_) store_->send(std::move(action));
  }

 private:
  OptionalGroupsStore store_;
};

class RenameGroupCommand : public GroupsCommand {
 public:
  RenameGroupCommand(OptionalGroupsStore store, std::int64_t groupId, QString title)
      : GroupsCommand(std::move(store)), groupId_(groupId), title_(std::move(title)) {}
  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return AppShortcut::none(); }
  void perform() override { send(GroupsFeature::renameGroupButtonTapped{groupId_}); }

 private:
  std::int64_t groupId_;
  QString title_;
};

// "Collect Here": on while the group is the target.
class SetTargetGroupCommand : public AppCommandToggle {
 public:
  SetTargetGroupCommand(OptionalGroupsStore store, std::int64_t groupId, QString title)
      : store_(std::move(store)), groupId_(groupId), title_(std::move(title)) {}
  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return AppShortcut::none(); }
  bool isEnabled() const override { return store_ && store_->currentState(); }
  bool isOn() const override { return groupCommands::isTarget(store_ ? store_->currentState() : nullptr, groupId_); }
  void perform() override {
    if (store_) store_->send(GroupsFeature::setTargetGroupButtonTapped{groupId_});
  }

 private:
  OptionalGroupsStore store_;
  std::int64_t groupId_;
  QString title_;
};

class RemoveGroupCommand : public GroupsCommand {
 public:
  RemoveGroupCommand(OptionalGroupsStore store, std::int64_t groupId, QString title)
      : GroupsCommand(std::move(store)), groupId_(groupId), title_(std::move(title)) {}
  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return AppShortcut::none(); }
  void perform() override { send(GroupsFeature::removeGroupButtonTapped{groupId_}); }

 private:
  std::int64_t groupId_;
  QString title_;
};

// The window's "Collect into" menu and the commands it shows.
struct TargetGroupsMenu {
  OptionalGroupsStore store;

  // Adds the photos in scope to the target group, or takes them out when
  // they are all in it.
  class CollectCommand : public GroupsCommand {
   public:
    CollectCommand(OptionalGroupsStore store, AppShortcut shortcut)
        : GroupsCommand(std::move(store)), shortcut_(std::move(shortcut)) {}
    // The title as a menu item shows it (an "&" of the group's name kept).
    QString title() const override;
    AppShortcut shortcut() const override { return shortcut_; }
    bool isEnabled() const override { return groupCommands::collectEnabled(state()); }
    void perform() override { send(GroupsFeature::collectCommand{}); }

   private:
    AppShortcut shortcut_;
  };
  // Names a new group that becomes the target.
  class NewTargetGroupCommand : public GroupsCommand {
   public:
    NewTargetGroupCommand(OptionalGroupsStore store, QString title)
        : GroupsCommand(std::move(store)), title_(std::move(title)) {}
    QString title() const override { return title_; }
    AppShortcut shortcut() const override { return groupCommands::newTargetGroupShortcut(state()); }
    void perform() override { send(GroupsFeature::newTargetGroupButtonTapped{}); }

   private:
    QString title_;
  };
  // The only item while the project has no group.
  class FirstTargetGroupCommand : public GroupsCommand {
   public:
    FirstTargetGroupCommand(OptionalGroupsStore store, QString title, AppShortcut shortcut)
        : GroupsCommand(std::move(store)), title_(std::move(title)), shortcut_(std::move(shortcut)) {}
    QString title() const override { return title_; }
    AppShortcut shortcut() const override { return shortcut_; }
    void perform() override { send(GroupsFeature::newTargetGroupButtonTapped{}); }

   private:
    QString title_;
    AppShortcut shortcut_;
  };
};

// The window's "Add to" menu.
struct AddToGroupMenu {
  OptionalGroupsStore store;
};

}  // namespace pelora
