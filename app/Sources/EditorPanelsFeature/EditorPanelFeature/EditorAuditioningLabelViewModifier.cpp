#include "EditorPanelsFeature/EditorPanelFeature/EditorAuditioningLabelViewModifier.h"

#include "EditorPanelsFeature/EditorPanelFeature/EditorElements.h"

namespace pelora {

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
