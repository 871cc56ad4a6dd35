// The four commands that jump the sidebar to a row from the keyboard or the
// View menu: "All", "Starred", "Rejected" and "Group" on Ctrl+Alt+A, +S, +D
// and +G (Super, which played Control, belongs to the desktop). Each sends `selectSidebarItemCommand` to the
// window's sidebar; without a window it is disabled and does nothing.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "FeatureStore/Store.h"
#include "SidebarFeature/SidebarFeature.h"

namespace pelora {

using SidebarStoreView = StoreView<SidebarFeature::State, SidebarFeature::Action>;

// What the four share: the optional store, the title and the shortcut, the
// last two fixed by each command's constructor.
class SelectSidebarCommand : public AppCommand {
 public:
  std::optional<SidebarStoreView> store;

  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return shortcut_; }

 protected:
  SelectSidebarCommand(std::optional<SidebarStoreView> store, QString title, char32_t key);
  // Sends `selectSidebarItemCommand` with `item`, when there is a store.
  void select(const SidebarItemID& item) const;

 private:
  QString title_;
  AppShortcut shortcut_;
};

class SelectSidebarAllCommand : public SelectSidebarCommand {
 public:
  explicit SelectSidebarAllCommand(std::optional<SidebarStoreView> store);
  bool isEnabled() const override { return store.has_value(); }
  void perform() override;
};

class SelectSidebarStarredCommand : public SelectSidebarCommand {
 public:
  explicit SelectSidebarStarredCommand(std::optional<SidebarStoreView> store);
  bool isEnabled() const override { return store.has_value(); }
  void perform() override;
};

class SelectSidebarRejectedCommand : public SelectSidebarCommand {
 public:
  explicit SelectSidebarRejectedCommand(std::optional<SidebarStoreView> store);
  bool isEnabled() const override { return store.has_value(); }
  void perform() override;
};

// The target group, or else the first group in display order; disabled
// while the project has no group.
class SelectSidebarGroupCommand : public SelectSidebarCommand {
 public:
  explicit SelectSidebarGroupCommand(std::optional<SidebarStoreView> store);
  // The group the command selects now; none without a store or a group.
  std::optional<std::int64_t> targetGroupId() const;
  bool isEnabled() const override { return targetGroupId().has_value(); }
  void perform() override;
};

}  // namespace pelora
