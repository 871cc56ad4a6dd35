// The four generic views' elements of the hosted editor, in one unit: each
// view builds one element of every one of the fifteen editors, so each needs
// all their views' headers, which cost a unit of its own most of its time.
#include "EditorPanelsFeature/EditorPanelFeature/EditorAuditioningLabelViewModifier.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorElements.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorEnabledToggle.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorResetButton.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorView.h"

namespace pelora {

QWidget* EditorView::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::View(store);
      },
      scope.store);
}

QWidget* EditorEnabledToggle::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Toggle(store);
      },
      scope.store);
}

QWidget* EditorResetButton::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Reset(store);
      },
      scope.store);
}

QWidget* EditorAuditioningLabelViewModifier::makeElement(const CaseScope& scope) {
  // Whatever the previous modifier left on the title goes with it.
  label_->setGraphicsEffect(nullptr);
  QWidget* element = std::visit(
      [this]<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Label(store, label_);
      },
      scope.store);
  // Moved between parents, the title would otherwise stay hidden.
  label_->show();
  return element;
}

void EditorAuditioningLabelViewModifier::willRemove(QWidget*) {
  // The title is ours to keep: out of the old modifier's row before it goes.
  label_->setParent(this);
}

}  // namespace pelora
