// The alert asking for the name of a new group, presented window-modal over
// `host` while the Groups section proposes one.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "SidebarFeature/SidebarSections.h"

namespace pelora {

using GroupsStoreView = StoreView<GroupsFeature::State, GroupsFeature::Action>;

class NewGroupAlertModifier : public QObject {
 public:
  NewGroupAlertModifier(GroupsStoreView store, QWidget* host);

 private:
  GroupsStoreView store_;
  QPointer<QWidget> host_;
};

}  // namespace pelora
