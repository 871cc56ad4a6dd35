/*
 * Builds the reset button that matches the store held in the scope; it starts without a parent,
 * and the host's layout adopts it.
 */
#include "EditorPanelsFeature/EditorPanelFeature/EditorResetButton.h"

#include "EditorPanelsFeature/EditorPanelFeature/EditorElements.h"

namespace pelora {

QWidget* EditorResetButton::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Reset(store);
      },
      scope.store);
}

}  // namespace pelora
