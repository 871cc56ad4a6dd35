// Sits between the sidebar store and the outline: builds the outline's list
// from the state on every change it observes, hands it the selection and the
// project's identity, starts a rename the groups ask for, and turns the
// outline's gestures (selection, rename, group moves, drops, the context
// menu) into actions of the store.
#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeature/SidebarList.h"
#include "SidebarFeature/SidebarMenuTarget.h"

class QKeyEvent;
class QMenu;
class QWidget;

namespace pelora {

class SidebarOutlineViewController;
struct SidebarOutlineInputs;

class SidebarViewController : public QObject {
 public:
  using Store = StoreView<SidebarFeature::State, SidebarFeature::Action>;
  using ListFunction = std::function<SidebarList(const SidebarFeature::State&)>;

  // With the standard list when `list` is empty. The outline's view is made
  // as a child of `parent`, and this controller goes with it.
  explicit SidebarViewController(Store store, ListFunction list = {}, QWidget* parent = nullptr);
  ~SidebarViewController() override;

  SidebarOutlineViewController* outline() const { return outline_; }
  // The outline's view: this controller's view.
  QWidget* view() const;
  QMenu* contextMenu() const { return menu_; }
  // The target the context menu was last built for.
  const std::optional<SidebarMenuTarget>& menuTarget() const { return menuTarget_; }

  // Keys the outline did not use (the outline's own hook).
  std::function<void(QKeyEvent*)>& onUnhandledKey();

  // Sets the outline's list, project, selection, and starts a pending
  // rename, from the store's current state.
  void updateOutline();

 private:
  void configureOutline();
  void showMenu(const std::optional<SidebarMenuTarget>& target);
  void apply(const SidebarOutlineInputs& inputs);

  Store store_;
  ListFunction list_;
  SidebarOutlineViewController* outline_;
  QMenu* menu_ = nullptr;
  std::optional<SidebarMenuTarget> menuTarget_;
  ObservationToken observation_;
};

}  // namespace pelora
