/*
 * Builds the Groups section's context menus as entry lists and keeps the window's group menus in
 * step with the store. For the window, the state is reduced to a MenuShape, and a new shape makes
 * GroupWindowMenus discard its items and insert fresh ones before a fixed separator. Titles that
 * vary, shortcuts and enabled states are left to the command objects, which read the state
 * themselves. The context menus need no such upkeep, since they are plain values made on request.
 */
#include "SidebarFeatureViews/GroupMenus.h"

#include <QMenu>
#include <QPointer>

#include <memory>
#include <utility>

namespace pelora {

namespace {

GroupsMenuItem groupMenuEntry(std::string title, GroupsFeature::Action action) {
  GroupsMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  return item;
}

// A button of the window's group menus: a fixed title, enabled by a rule
// over the state, sending one action.
class GroupButtonCommand : public GroupsCommand {
 public:
  // needsScope is true for the "Add to" group buttons, which are disabled while scopeIds() is
  // empty. The other buttons pass false and need just a state.
  GroupButtonCommand(OptionalGroupsStore store, QString title, GroupsFeature::Action action, bool needsScope)
      : GroupsCommand(std::move(store)),
        title_(std::move(title)),
        action_(std::move(action)),
        needsScope_(needsScope) {}
  QString title() const override { return title_; }
  AppShortcut shortcut() const override { return AppShortcut::none(); }
  bool isEnabled() const override {
    const auto* s = state();
    return s && (!needsScope_ || !s->scopeIds().empty());
  }
  void perform() override { send(action_); }

 private:
  QString title_;
  GroupsFeature::Action action_;
  bool needsScope_;
};

// What decides the menus' items (not their titles or enabled states, which
// the commands read again on every change).
struct MenuShape {
  bool hasStore = false;
  // Names are compared as well as ids, because GroupButtonCommand fixes its title when it is made:
  // a renamed group has to give a different shape to get a new button.
  std::vector<std::pair<std::int64_t, std::string>> groups;
  std::optional<std::int64_t> target;
  bool operator==(const MenuShape&) const = default;
};

MenuShape shapeOf(const GroupsFeature::State* state) {
  MenuShape shape;
  if (!state) return shape;
  shape.hasStore = true;
  for (const auto& row : state->rows.get()) shape.groups.emplace_back(row.id, row.name);
  if (auto target = state->targetRow()) shape.target = target->id;
  return shape;
}

// Owns the group items at the top of the menu (those before `anchor`) and
// the observation that rebuilds them.
class GroupWindowMenus : public QObject {
 public:
  GroupWindowMenus(QMenu* menu, OptionalGroupsStore store, StoreChanges changes, KeyboardLayoutModel& keyboard)
      : QObject(menu), menu_(menu), store_(std::move(store)), changes_(std::move(changes)), keyboard_(keyboard) {
    // Made before any item, since rebuild() inserts in front of it. Whatever is appended to the
    // menu later stays below the group items through every rebuild.
    anchor_ = menu_->addSeparator();
    if (store_) {
      observation_ = store_->observe([](const GroupsFeature::State& state) { return shapeOf(&state); },
                                     [this](const MenuShape& shape) { rebuild(shape); });
    }
    // Covers a missing store, and an observation that has not called rebuild() yet: the empty
    // shape gives the single "Collect into Group…" item, so the menu is not left without one.
    if (!built_) rebuild(MenuShape{});
  }

 private:
  void rebuild(const MenuShape& shape) {
    built_ = true;
    for (auto& item : items_) {
      if (!item) continue;
      menu_->removeAction(item);
      // Deletion waits for the event loop, so an item whose own trigger led to this rebuild is
      // still alive when control returns to it. The QPointers skip items that are already gone.
      item->deleteLater();
    }
    items_.clear();
    for (auto& child : submenus_)
      if (child) child->deleteLater();
    submenus_.clear();

    const AppShortcut collectKey = collectGroupShortcut();
    using T = TargetGroupsMenu;
    if (shape.hasStore && !shape.groups.empty()) {
      QMenu* collect = submenu(QStringLiteral("Collect into"));
      MenuCommandButtonBuilder items(collect, changes_, keyboard_);
      // Without a target this item is left out, and the collect key passes to "New Group…" below
      // through newTargetGroupShortcut().
      if (shape.target) items.add(T::CollectCommand(store_, collectKey)).separator();
      for (const auto& [id, name] : shape.groups) {
        // An empty target equals no id, so without a target every group gets a button.
        if (id == shape.target) continue;
        items.add(GroupButtonCommand(store_, menuEntryText(name), GroupsFeature::collectIntoButtonTapped{id}, false));
      }
      items.separator().add(T::NewTargetGroupCommand(store_, QStringLiteral("New Group\u2026")));

      QMenu* add = submenu(QStringLiteral("Add to"));
      MenuCommandButtonBuilder addItems(add, changes_, keyboard_);
      for (const auto& [id, name] : shape.groups)
        addItems.add(GroupButtonCommand(store_, menuEntryText(name), GroupsFeature::addToGroupButtonTapped{id}, true));
      addItems.separator().add(
          GroupButtonCommand(store_, QStringLiteral("New Group\u2026"), GroupsFeature::newGroupButtonTapped{}, false));
    } else {
      // Inserted by hand because it goes straight into the shared menu, ahead of the anchor.
      // Without a state the command is disabled, yet the item still shows.
      auto* first = new MenuCommandButton(
          std::make_shared<T::FirstTargetGroupCommand>(store_, QStringLiteral("Collect into Group\u2026"), collectKey),
          menu_, keyboard_);
      first->refreshOn(changes_);
      QObject::connect(menu_, &QMenu::aboutToShow, first, &MenuCommandButton::refresh);
      menu_->insertAction(anchor_, first);
      items_.push_back(first);
    }
  }

  // Each submenu lands directly before the anchor, so the order of calls is the order shown:
  // "Collect into", then "Add to". Both lists must record it, or the next rebuild would leave it
  // behind.
  QMenu* submenu(const QString& title) {
    auto* child = new QMenu(title, menu_);
    menu_->insertMenu(anchor_, child);
    items_.push_back(child->menuAction());
    submenus_.push_back(child);
    return child;
  }

  QMenu* menu_;
  OptionalGroupsStore store_;
  StoreChanges changes_;
  KeyboardLayoutModel& keyboard_;
  QAction* anchor_ = nullptr;
  bool built_ = false;
  std::vector<QPointer<QAction>> items_;
  std::vector<QPointer<QMenu>> submenus_;
  // Declared last and so destroyed first, ahead of the members that its callback uses through
  // rebuild().
  ObservationToken observation_;
};

}  // namespace

std::vector<GroupsMenuItem> groupSectionMenu(const GroupsFeature::State&) {
  return {groupMenuEntry("New Group\u2026", GroupsFeature::newGroupButtonTapped{})};
}

std::vector<GroupsMenuItem> groupRowMenu(const GroupsFeature::State& state, std::int64_t groupId) {
  auto collect = groupMenuEntry("Collect Here", GroupsFeature::setTargetGroupButtonTapped{groupId});
  collect.checked = groupCommands::isTarget(&state, groupId);
  return {groupMenuEntry("Rename Group", GroupsFeature::renameGroupButtonTapped{groupId}), std::move(collect),
          GroupsMenuItem::separator(), groupMenuEntry("Remove Group", GroupsFeature::removeGroupButtonTapped{groupId})};
}

void addGroupWindowMenus(QMenu* menu, const OptionalGroupsStore& store, const StoreChanges& changes,
                         KeyboardLayoutModel& keyboard) {
  // The menu is the parent and deletes this object. The keyboard model is held by reference and
  // must outlive the menu.
  new GroupWindowMenus(menu, store, changes, keyboard);
}

}  // namespace pelora
