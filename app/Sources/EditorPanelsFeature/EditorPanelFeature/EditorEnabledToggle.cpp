/*
 * Creates the header switch that matches the hosted editor, picking its type from the store the
 * scope holds.
 */
#include "EditorPanelsFeature/EditorPanelFeature/EditorEnabledToggle.h"

#include "EditorPanelsFeature/EditorPanelFeature/EditorElements.h"

namespace pelora {

QWidget* EditorEnabledToggle::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Toggle(store);
      },
      scope.store);
}

}  // namespace pelora
