/*
 * Ties the catalog picker to the `catalogPicker` part of the empty state's store. The modifier is
 * a QObject child of `content`, so it lasts as long as that widget and needs no other owner.
 */
#include "EmptyStateFeatureViews/EmptyStateCatalogPickerModifier.h"

#include <QWidget>

#include "CatalogPickerViews/CatalogPickerView.h"

namespace pelora {

EmptyStateCatalogPickerModifier::EmptyStateCatalogPickerModifier(Store store, QWidget* content)
    : QObject(content), store_(std::move(store)) {
  setObjectName("EmptyStateCatalogPickerModifier");
  attachment_ = catalogPicker(
      content, presented(store_, &EmptyStateFeature::State::catalogPicker, &EmptyStateFeature::catalogPicker::action));
}

QWidget* EmptyStateCatalogPickerModifier::pickerView() const { return attachment_ ? attachment_->view() : nullptr; }

}  // namespace pelora
