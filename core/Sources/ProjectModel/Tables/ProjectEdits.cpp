// The assignments and conditions from which the editing features build their
// statements on projectEdits: looks applied to edits, current edits, and the
// writes of chosen editing scopes.
#include "Database/JSONColumn.h"
#include "ProjectModel/Editing/AssignedValues.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

// The column is qualified with the table's own name, so this condition fits only statements where
// projectEdits is in scope under that name. A query that gives the table an alias has to spell out
// its own condition.
SQLFragment projectEditIsCurrent() { return SQLFragment::column("projectEdits", "status") + " = 'current'"; }

// Compares with `=`, which is never true for NULL, so edits without a look cannot be found through
// this condition whatever id is passed.
SQLFragment projectEditIsCurrentWithLook(std::int64_t lookId) {
  return SQLFragment::column("projectEdits", "lookId") + " = " + SQLFragment::value(lookId) + " AND " +
         projectEditIsCurrent();
}

// Without an id the look reference is overwritten with no look; the assignment is never left out.
SQLAssignment ProjectEditUpdates::setLookId(std::optional<std::int64_t> lookId) {
  return assign("lookId", boundValue(lookId));
}

// Each row decides for itself: with look 7, a row that has 7 loses it, while a row with 3 or with
// none gets 7. For one common result over several photos use toggleLookIdAcrossScope.
SQLAssignment ProjectEditUpdates::toggleLookId(std::optional<std::int64_t> lookId) {
  // `IS` rather than `=` lets an absent look compare as equal to an absent look. Without an id
  // both branches then end in no look.
  return assign("lookId", SQLFragment("CASE WHEN lookId IS ") + boundValue(lookId) + " THEN NULL ELSE " +
                              boundValue(lookId) + " END");
}

SQLAssignment ProjectEditUpdates::toggleLookIdAcrossScope(std::optional<std::int64_t> lookId, WorkingSetScope scope) {
  // Another table name for the edits examined, so that they are not
  // confused with the row being updated.
  SQLFragment anyEditWithoutTheLook =
      SQLFragment("EXISTS (SELECT 1 FROM \"projectEdits\" AS \"scopeEdits\" WHERE ") +
      projectEditInWorkingSetScope(scope, "\"scopeEdits\".\"projectImageId\"") +
      " AND \"scopeEdits\".\"lookId\" IS NOT " + boundValue(lookId) + ")";
  // All updated rows get the same outcome, because the subquery looks at the whole scope and not
  // at the row. With look 7 and a scope holding 7, 7, 3, one edit differs and the rows become 7;
  // applied again to 7, 7, 7, none differs and they become NULL. `IS NOT` makes an edit without a
  // look count as different too.
  return assign("lookId", SQLFragment("CASE WHEN ") + anyEditWithoutTheLook + " THEN " + boundValue(lookId) +
                              " ELSE NULL END");
}

namespace {

bool containsScope(const EditingScopes& scopes, const EditingScope& scope) { return scopes.count(scope) != 0; }

}  // namespace

// Yields one assignment per balance column whose scope is chosen. The other columns are left out
// of the statement and so keep what they hold.
SQLAssignments ProjectEditUpdates::setBalanceAdjustments(const BalanceComponent& component,
                                                         const EditingScopes& scopes) {
  SQLAssignments assignments;
  // A source without values changes nothing, which differs from a reset: resetBalanceAdjustments
  // empties the same columns.
  if (!component.values) return assignments;
  // A source without a context counts as not display and so goes with the RAW side.
  const bool fromDisplay = component.context && component.context->type() == BalanceContextType::display;
  for (const auto& [id, column] : balanceValueColumns) {
    if (!containsScope(scopes, EditingScope::balance(id))) continue;
    double value = component.values->value(id);
    if (id == BalanceID::temperature || id == BalanceID::tint) {
      // Only rows of the source's family get the value: display on one
      // side, RAW or no context on the other.
      SQLFragment onDisplay = SQLFragment::value(fromDisplay ? DatabaseValue(value) : DatabaseValue());
      // The side that does not match the source is emptied, not kept: a RAW source with
      // temperature 5200 gives 5200 to the RAW rows and NULL to the display rows.
      SQLFragment otherwise = SQLFragment::value(fromDisplay ? DatabaseValue() : DatabaseValue(value));
      // A row whose balanceContextType is NULL makes the comparison NULL, and CASE then takes the
      // ELSE branch. That is how rows without a context are treated like RAW ones.
      assignments.push_back(assign(column, SQLFragment("CASE WHEN balanceContextType = 'display' THEN ") +
                                               onDisplay + " ELSE " + otherwise + " END"));
    } else {
      // The remaining values do not depend on the context and are written alike to rows of both
      // families.
      assignments.push_back(assign(column, SQLFragment::value(value)));
    }
  }
  return assignments;
}

// Needs no split by context, since an emptied temperature or tint is the same for display and RAW
// rows.
SQLAssignments ProjectEditUpdates::resetBalanceAdjustments(const EditingScopes& scopes) {
  SQLAssignments assignments;
  for (const auto& [id, column] : balanceValueColumns)
    if (containsScope(scopes, EditingScope::balance(id))) assignments.push_back(assign(column, SQLFragment::value({})));
  return assignments;
}

// Scopes decide which columns are written, components decide what goes in. A chosen scope whose
// component is absent still overwrites its column, so pasting from a photo without a crop, for
// instance, also replaces the crop of the target.
SQLAssignments ProjectEditUpdates::setComponents(const EditingComponents& components, const EditingScopes& scopes) {
  SQLAssignments assignments;
  const auto& input = components.input;
  if (containsScope(scopes, EditingScope::input()))
    assignments.push_back(assign("editsInputs", boundJSON(input ? std::optional(input->inputs) : std::nullopt)));
  // The exception to that rule: without an input there is no type to encode, so the column keeps
  // its value.
  if (containsScope(scopes, EditingScope::inputType()) && input)
    assignments.push_back(assign("editsInputType", SQLFragment::value(encodeColumnJSON(input->inputType))));
  if (containsScope(scopes, EditingScope::lensCorrections()))
    assignments.push_back(
        assign("editsLensCorrections", boundJSON(input ? std::optional(input->lensCorrections) : std::nullopt)));
  if (containsScope(scopes, EditingScope::crop())) assignments += setGeometryComponent(components.geometry);
  // Look reference, formation and intermediate columns are replaced as one group. Each of the
  // three branches sets both the reference and the formation, so nothing of the former look can
  // stay behind next to the new one.
  if (containsScope(scopes, EditingScope::imageStack())) {
    if (const auto* formation = components.look.extract<FormationComponent>()) {
      // A formation can carry its own settings and still name the look it came with, so both are
      // stored.
      assignments.push_back(setLookId(formation->lookReference
                                          ? std::optional(formation->lookReference->intValue())
                                          : std::nullopt));
      assignments += setFormationComponent(*formation);
    } else if (const auto* referenced = components.look.extract<ReferencedLookComponent>()) {
      assignments.push_back(setLookId(referenced->lookReference.intValue()));
      // A purely referenced look keeps no settings in the edit, hence the formation columns are
      // emptied.
      assignments += setFormationComponent(std::nullopt);
    } else {
      assignments.push_back(setLookId(std::nullopt));
      assignments += setFormationComponent(std::nullopt);
    }
    assignments += setIntermediateComponent(components.intermediate);
  }
  assignments += setBalanceAdjustments(components.balance, scopes);
  // Added whatever the scopes are, so the list is never empty and the update always has something
  // to set.
  assignments.push_back(stampNewEditVersion());
  return assignments;
}

// The counterpart of setComponents for the same scopes. The input type scope has no branch here:
// as with a set that has no input, editsInputType stays as it is.
SQLAssignments ProjectEditUpdates::resetComponents(const EditingScopes& scopes) {
  SQLAssignments assignments;
  if (containsScope(scopes, EditingScope::input())) assignments.push_back(assign("editsInputs", SQLFragment::value({})));
  if (containsScope(scopes, EditingScope::lensCorrections()))
    assignments.push_back(assign("editsLensCorrections", SQLFragment::value({})));
  if (containsScope(scopes, EditingScope::crop())) assignments += setGeometryComponent(std::nullopt);
  if (containsScope(scopes, EditingScope::imageStack())) {
    assignments.push_back(setLookId(std::nullopt));
    assignments += setFormationComponent(std::nullopt);
    assignments += setIntermediateComponent(std::nullopt);
  }
  assignments += resetBalanceAdjustments(scopes);
  assignments.push_back(stampNewEditVersion());
  return assignments;
}

}  // namespace pelora
