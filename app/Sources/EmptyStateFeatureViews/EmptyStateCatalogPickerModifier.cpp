#include "EmptyStateFeatureViews/EmptyStateCatalogPickerModifier.h"

#include <QWidget>

#include "CatalogPickerViews/CatalogPickerView.h"

namespace pelora {

using F = EmptyStateFeature;

EmptyStateCatalogPickerModifier::EmptyStateCatalogPickerModifier(Store store, QWidget* content)
    : QObject(content), store_(std::move(store)) {
  setObjectName("EmptyStateCatalogPickerModifier");
  attachment_ = catalogPicker(content, presented(store_, &F::State::catalogPicker, &F::catalogPicker::action));
}

QWidget* EmptyStateCatalogPickerModifier::pickerView() const { return attachment_ ? attachment_->view() : nullptr; }

}  // namespace pelora
