/*
 * Runs a loop between store and outline. State is reduced to one comparable SidebarOutlineInputs
 * value, which apply() pushes into the outline; the outline's callbacks send actions to the store,
 * and resulting changes return through the observation. The callbacks are installed before the
 * observation starts, because its first update reaches the outline at once.
 */
#include "SidebarFeatureViews/SidebarViewController.h"

#include <QMenu>
#include <algorithm>

#include "FeatureStoreQt/WidgetBindings.h"
#include "SidebarFeature/SidebarListBuilder.h"
#include "SidebarFeatureViews/SidebarContextMenu.h"
#include "SidebarFeatureViews/SidebarOutlineViewController.h"

namespace pelora {

// What one update hands the outline; the outline is updated only when it
// changed.
struct SidebarOutlineInputs {
  SidebarList list;
  std::optional<UUID> projectUUID;
  SidebarItemID selected;
  std::optional<std::int64_t> pendingRename;
  // Compares every field, so an input added to this struct joins the change check by itself.
  bool operator==(const SidebarOutlineInputs&) const = default;
};

static SidebarOutlineInputs inputs(const SidebarFeature::State& state,
                                   const SidebarViewController::ListFunction& list) {
  SidebarOutlineInputs in{list(state), std::nullopt, selectedSidebarItem(state), state.groups.pendingRenameGroupId};
  // Without a project the identity stays empty.
  if (const auto project = state.project.get()) in.projectUUID = project->uuid;
  return in;
}

SidebarViewController::SidebarViewController(Store store, ListFunction list, QWidget* parent)
    : store_(std::move(store)),
      list_(list ? std::move(list) : ListFunction(sidebarList)),
      outline_(new SidebarOutlineViewController(SidebarList{}, parent)) {
  // `parent` went to the outline, not to this object; as a child of the outline's view, the
  // controller is deleted by Qt together with that view.
  setParent(outline_->outlineView());
  configureOutline();
  // Runs the update now and again after every change of what it reads.
  observation_ = store_.observe([list = list_](const SidebarFeature::State& state) { return inputs(state, list); },
                                [this](const SidebarOutlineInputs& in) { apply(in); });
}

// The observation's callback holds a bare `this`, so it must stop before the members go. The
// outline's view may already be in destruction here, so leave it alone.
SidebarViewController::~SidebarViewController() { observation_.cancel(); }

QWidget* SidebarViewController::view() const { return outline_->outlineView(); }

std::function<void(QKeyEvent*)>& SidebarViewController::onUnhandledKey() { return outline_->onUnhandledKey; }

void SidebarViewController::configureOutline() {
  // The callbacks that send actions hold their own copy of the store view and do not depend on the
  // controller's lifetime.
  const Store store = store_;
  outline_->onSelect = [store](const SidebarItemID& id) { store.send(SidebarFeature::listSelectionChanged{id}); };
  outline_->onRename = [store](const SidebarItemID& id, const std::string& title) {
    // Only groups can be renamed; a title for any other row is dropped.
    if (const auto group = id.groupId())
      store.send(SidebarFeature::groups{GroupsFeature::onSubmitRename{*group, title}});
  };
  outline_->onMove = [store](const SidebarItemID& id, std::int64_t index) {
    const auto group = id.groupId();
    if (!group) return;
    // The store's action wants the row's current position, while the outline reports its id. With
    // group ids 7, 9, 4, dragging 4 to index 0 sends a move from {2} to 0. The rows are kept in a
    // local so that both iterators belong to the same container, and a group that has since gone
    // sends nothing.
    const auto rows = store.state().groups.rows.get();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const GroupsFeature::Row& row) { return row.id == *group; });
    if (it == rows.end()) return;
    store.send(SidebarFeature::groups{GroupsFeature::move{{std::int64_t(it - rows.begin())}, index}});
  };
  outline_->onDropPhotoItems = [store](const std::optional<SidebarItemID>& id, const DraggedProjectItems& items) {
    // Photos need a row to land on. The chain below picks the feature by the kind of row, and a
    // kind it does not list sends nothing.
    if (!id) return;
    const auto drop = ProjectItemsDropAction::drop({items});
    const ProjectItemsDropDestination onRow{ProjectItemsDropDestination::projectItems{drop}};
    if (const auto group = id->groupId()) {
      store.send(SidebarFeature::groups{
          GroupsFeature::groupDropDestination{{GroupsFeature::RowDropDestination::projectItems{*group, drop}}}});
    } else if (const auto* rating = id->as<SidebarItemID::RatingItem>()) {
      store.send(SidebarFeature::starred{StarredFeature::ratingDropDestination{rating->rating, onRow}});
    } else if (id->is<SidebarItemID::AllPhotos>()) {
      store.send(SidebarFeature::allPhotos{
          AllPhotosFeature::dropDestination{{AllPhotosFeature::DropDestination::projectItems{drop}}}});
    } else if (id->is<SidebarItemID::Rejected>()) {
      store.send(SidebarFeature::rejected{RejectedFeature::dropDestination{onRow}});
    } else if (id->is<SidebarItemID::Starred>()) {
      store.send(SidebarFeature::starred{StarredFeature::dropDestination{onRow}});
    }
  };
  outline_->onDropURLs = [store](const std::optional<SidebarItemID>& id, const std::vector<URL>& urls) {
    const auto drop = URLsDropAction::drop(urls);
    // Unlike photos, URLs dropped outside a group, or on no row at all, still count: they go to
    // the sidebar as a whole.
    if (const auto group = id ? id->groupId() : std::nullopt) {
      store.send(SidebarFeature::groups{
          GroupsFeature::groupDropDestination{{GroupsFeature::RowDropDestination::urls{*group, drop}}}});
    } else {
      store.send(SidebarFeature::dropDestination{{SidebarFeature::DropDestination::urls{drop}}});
    }
  };
  outline_->hasMenu = [](const SidebarMenuTarget& target) {
    // The same mapping that showMenu uses, so a row reports a menu exactly when there is a target
    // to fill it for.
    return SidebarContextMenu::Target::make(target).has_value();
  };
  menu_ = new QMenu(outline_->outlineView());
  menu_->setObjectName("SidebarContextMenu");
  outline_->setContextMenu(menu_);
  outline_->willShowMenu = [this](const std::optional<SidebarMenuTarget>& target) { showMenu(target); };
}

void SidebarViewController::showMenu(const std::optional<SidebarMenuTarget>& target) {
  // Rebuilt on every opening, so titles, checks and enabled states follow
  // the store's state at that moment.
  menuTarget_ = target;
  // QMenu::clear() removes the actions but does not delete submenus, which would pile up with each
  // opening. deleteLater puts their deletion off until control returns to the event loop.
  for (QMenu* child : menu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
  menu_->clear();
  const auto mapped = target ? SidebarContextMenu::Target::make(*target) : std::nullopt;
  // With no target, or one that does not map to a menu, the menu stays empty.
  if (!mapped) return;
  const Store store = store_;
  fillMenu(menu_, sidebarContextMenu(store_.state(), *mapped),
           [store](const SidebarFeature::Action& action) { store.send(action); });
}

// Applies the current state directly, without the check for a change.
void SidebarViewController::updateOutline() { apply(inputs(store_.state(), list_)); }

void SidebarViewController::apply(const SidebarOutlineInputs& in) {
  // The list always goes in before the selection.
  outline_->setList(in.list);
  outline_->projectUUID = in.projectUUID;
  outline_->setSelectedId(in.selected);
  // Comes after setList, so that the row of a newly added group is there to be edited. The action
  // is sent last because it may change the state, after which `in` can be out of date.
  if (in.pendingRename) {
    outline_->beginRenaming(SidebarItemID::group(*in.pendingRename));
    store_.send(SidebarFeature::groups{GroupsFeature::renameBegan{}});
  }
}

}  // namespace pelora
