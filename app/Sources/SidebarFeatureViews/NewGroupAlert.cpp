/*
 * Binds the section's proposal of a new group to a text field alert. The alert's wording and first
 * text come from the proposal, and confirming sends the typed name back to the store.
 */
#include "SidebarFeatureViews/NewGroupAlert.h"

#include "DialogHelpers/TextFieldAlert.h"

namespace pelora {

namespace {

// A proposal that will take photos into the new target group reads as
// collecting; any other as a plain new group.
bool collects(const GroupsFeature::NewGroupState& proposal) {
  // Two projectItemIds with setsTargetGroup on give "Collect into Group" and "Collect"; with no
  // ids, or the flag off, it reads "New Group" and "Add".
  return proposal.setsTargetGroup && !proposal.projectItemIds.empty();
}

}  // namespace

NewGroupAlertModifier::NewGroupAlertModifier(GroupsStoreView store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host) {
  // Without a host no alert is bound.
  if (!host) return;
  textFieldAlert<GroupsFeature::NewGroupState>(
      host, store_, [](const GroupsFeature::State& state) { return state.newGroup; },
      GroupsFeature::Action{GroupsFeature::newGroupChanged{std::nullopt}},
      {.title =
           [](const GroupsFeature::NewGroupState& p) {
             return std::string(collects(p) ? "Collect into Group" : "New Group");
           },
       .confirmTitle =
           [](const GroupsFeature::NewGroupState& p) { return std::string(collects(p) ? "Collect" : "Add"); },
       .initialText = [](const GroupsFeature::NewGroupState& p) { return p.name; },
       .onConfirm =
           [store = store_](const GroupsFeature::NewGroupState&, const std::string& text) {
             // Holds its own copy of the store view rather than the modifier.
             store.send(GroupsFeature::newGroupConfirmationButtonTapped{text});
           }});
}

}  // namespace pelora
