#include "SidebarFeatureViews/NewGroupAlert.h"

#include "DialogHelpers/TextFieldAlert.h"

namespace pelora {

namespace {

using G = GroupsFeature;

// A proposal that will take photos into the new target group reads as
// collecting; any other as a plain new group.
bool collects(const G::NewGroupState& proposal) {
  return proposal.setsTargetGroup && !proposal.projectItemIds.empty();
}

}  // namespace

NewGroupAlertModifier::NewGroupAlertModifier(GroupsStoreView store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host) {
  if (!host) return;
  textFieldAlert<G::NewGroupState>(
      host, store_, [](const G::State& state) { return state.newGroup; }, G::Action{G::newGroupChanged{std::nullopt}},
      {.title = [](const G::NewGroupState& p) { return std::string(collects(p) ? "Collect into Group" : "New Group"); },
       .confirmTitle = [](const G::NewGroupState& p) { return std::string(collects(p) ? "Collect" : "Add"); },
       .initialText = [](const G::NewGroupState& p) { return p.name; },
       .onConfirm = [store = store_](const G::NewGroupState&, const std::string& text) {
         store.send(G::newGroupConfirmationButtonTapped{text});
       }});
}

}  // namespace pelora
