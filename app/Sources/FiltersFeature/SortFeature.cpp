/*
 * Queues one undoable write for each change of sort order or reversal, and words the menu's help
 * text. `reduce` leaves the state alone: the getters read `navConfig`, so a new value shows once
 * that fetch delivers it.
 */
#include "FiltersFeature/SortFeature.h"

#include "Database/Connection.h"
#include "FiltersFeature/ProjectRowWrite.h"

namespace pelora {

bool SortFeature::State::isFixed() const {
  return navConfig.get().effectiveSidebarItemId().is<SidebarItemID::LastImport>();
}

std::string SortFeature::State::helpText() const {
  if (isFixed()) return "Sort by is fixed on this view";
  std::string text = "Sort by: " + std::string(title(sortOrder()));
  // The stored reversal can be read directly here, because the fixed case, where it doesn't apply,
  // has already returned.
  if (navConfig.get().sortInvert) text += " (Reversed)";
  return text;
}

Effect<SortFeature::Action> SortFeature::reduce(State&, const Action& action) const {
  // Neither write compares with the stored value: choosing the order that is
  // already stored still makes its undo step.
  if (const auto* order = std::get_if<sortOrderChanged>(&action)) {
    // The order is captured as text by value, since the queued write can run after `action` is
    // gone.
    filterWrites::undoableWrite("Sort Photos", [text = std::string(enumText(order->order))](Connection& c) {
      c.execute(R"(UPDATE "projects" SET "sortOrder" = ? WHERE "id" = 1)", text);
    });
  } else if (const auto* invert = std::get_if<sortInvertChanged>(&action)) {
    filterWrites::undoableWrite("Reverse Sort Order", [inverted = invert->invert](Connection& c) {
      c.execute(R"(UPDATE "projects" SET "sortInvert" = ? WHERE "id" = 1)", inverted ? 1 : 0);
    });
  }
  return {};
}

PELORA_ACTION_DEFINITION(SortFeature)
PELORA_STATE_DEFINITION(SortFeature)

}  // namespace pelora
