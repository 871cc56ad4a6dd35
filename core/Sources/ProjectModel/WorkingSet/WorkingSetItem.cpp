#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

SQLFragment WorkingSetItem::inScope(WorkingSetScope scope) {
  const SQLFragment item = SQLFragment::column("itemSet", "projectItemId");
  switch (scope) {
    case WorkingSetScope::all:
      return sqlTrue();
    case WorkingSetScope::selected:
      return item + " IN (SELECT " + SQLFragment::column("itemSelection", "projectItemId") + " FROM " +
             SQLFragment::table("itemSelection") + ")";
    case WorkingSetScope::primary:
      return item + " IN (SELECT " + SQLFragment::column("itemSelection", "projectItemId") + " FROM " +
             SQLFragment::table("itemSelection") + " WHERE " + SQLFragment::column("itemSelection", "isPrimary") +
             ")";
  }
  return sqlFalse();
}

}  // namespace pelora
