/*
 * Works out the titles, enabled states and shortcuts of the group commands from the Groups
 * section's state. A null state is accepted throughout and reads as having no target.
 */
#include "SidebarFeatureViews/GroupCommands.h"

#include "FeatureStoreQt/WidgetBindings.h"

namespace pelora {

AppShortcut collectGroupShortcut() { return AppShortcut::positional(11, KeyEquivalentTranslationMode::layoutCap); }

namespace groupCommands {

// With a target named Trip the title is "Trip", or "Remove from “Trip”" once allInTarget() holds.
QString collectTitle(const GroupsFeature::State* state) {
  if (!state) return QStringLiteral("Collect");
  const auto target = state->targetRow();
  if (!target) return QStringLiteral("Collect");
  const auto name = QString::fromStdString(target->name);
  if (state->allInTarget()) return QStringLiteral("Remove from \u201C") + name + QStringLiteral("\u201D");
  return name;
}

bool collectEnabled(const GroupsFeature::State* state) {
  return state && state->targetRow() && !state->scopeIds().empty();
}

AppShortcut newTargetGroupShortcut(const GroupsFeature::State* state) {
  if (state && state->targetRow()) return AppShortcut::none();
  return collectGroupShortcut();
}

bool isTarget(const GroupsFeature::State* state, std::int64_t groupId) {
  if (!state) return false;
  const auto target = state->targetRow();
  return target && target->id == groupId;
}

}  // namespace groupCommands

// Escaping for menus happens here, so collectTitle itself returns the group's name unaltered.
QString TargetGroupsMenu::CollectCommand::title() const { return menuEntryText(groupCommands::collectTitle(state())); }

}  // namespace pelora
