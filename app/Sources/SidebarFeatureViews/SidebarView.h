// The sidebar of a project window: the outline of its sections, scrolling
// its rows within the space it is given, with the sidebar's alert (a new
// group's name) and its folder panels (locate a folder, watch a folder)
// presented over it.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "SidebarFeature/SidebarFeature.h"

namespace pelora {

class LocateFolderModifier;
class NewGroupAlertModifier;
class SidebarOutlineView;
class SidebarViewController;
class WatchFolderModifier;

class SidebarView : public QWidget {
 public:
  using View = StoreView<SidebarFeature::State, SidebarFeature::Action>;
  explicit SidebarView(View store, QWidget* parent = nullptr);

  SidebarViewController* controller() const { return controller_; }
  SidebarOutlineView* outlineView() const;

 private:
  View store_;
  SidebarViewController* controller_;
  NewGroupAlertModifier* newGroupAlert_;
  LocateFolderModifier* locateFolder_;
  WatchFolderModifier* watchFolder_;
};

}  // namespace pelora
