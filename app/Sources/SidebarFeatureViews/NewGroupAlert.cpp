#include "SidebarFeatureViews/NewGroupAlert.h"

namespace pelora {

NewGroupAlertModifier::NewGroupAlertModifier(GroupsStoreView store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host) {}

}  // namespace pelora
