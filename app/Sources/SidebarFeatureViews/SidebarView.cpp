/*
 * Assembles the sidebar widget: a SidebarViewController supplies the outline that fills the
 * layout, and three modifiers attached to the widget each get the part of the store they present.
 */
#include "SidebarFeatureViews/SidebarView.h"

#include <QVBoxLayout>

#include "SidebarFeatureViews/FolderPanels.h"
#include "SidebarFeatureViews/NewGroupAlert.h"
#include "SidebarFeatureViews/SidebarOutlineViewController.h"
#include "SidebarFeatureViews/SidebarViewController.h"

namespace pelora {

SidebarView::SidebarView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("SidebarView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The empty list function selects the controller's standard list. The controller must exist
  // before its view can join the layout.
  controller_ = new SidebarViewController(store_, {}, this);
  layout->addWidget(controller_->view());
  // In this order: the new group's name, then the two folder panels.
  newGroupAlert_ = new NewGroupAlertModifier(store_.scope(&SidebarFeature::State::groups, &SidebarFeature::groups::action), this);
  locateFolder_ =
      new LocateFolderModifier(store_.scope(&SidebarFeature::State::folders, &SidebarFeature::folders::action), this);
  // Scoped to the same folders state and actions as the locate modifier.
  watchFolder_ =
      new WatchFolderModifier(store_.scope(&SidebarFeature::State::folders, &SidebarFeature::folders::action), this);
}

SidebarOutlineView* SidebarView::outlineView() const { return controller_->outline()->outlineView(); }

}  // namespace pelora
