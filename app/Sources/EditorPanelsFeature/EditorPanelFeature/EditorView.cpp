/*
 * Builds the editor body that matches the store held in the scope; it starts without a parent, and
 * the host's layout adopts it.
 */
#include "EditorPanelsFeature/EditorPanelFeature/EditorView.h"

#include "EditorPanelsFeature/EditorPanelFeature/EditorElements.h"

namespace pelora {

QWidget* EditorView::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::View(store);
      },
      scope.store);
}

}  // namespace pelora
