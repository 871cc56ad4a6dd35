// Presents the empty state's catalog picker over a view while the empty
// state holds one; the picker's own sheets or the photo picker show
// window-modally over the view's window.
#pragma once

#include <QObject>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"

class QWidget;

namespace pelora {

class CatalogPickerAttachment;

class EmptyStateCatalogPickerModifier : public QObject {
 public:
  using Store = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;
  // Owned by `content`.
  EmptyStateCatalogPickerModifier(Store store, QWidget* content);
  // The picker's view while one is presented.
  QWidget* pickerView() const;

 private:
  Store store_;
  CatalogPickerAttachment* attachment_;
};

}  // namespace pelora
