// The Lightroom Classic source's sheet: its name over the picker, "Cancel" on Escape
// and "Add" on Return; resizable from 800 × 600, opening at 1100 × 800.
#pragma once

#include <QWidget>

#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QLabel;
class QPushButton;

namespace pelora {

class LightroomPickerSheetView final : public QWidget {
 public:
  using Store = StoreView<LightroomPickerFeature::State, LightroomPickerFeature::Action>;
  explicit LightroomPickerSheetView(Store store, QWidget* parent = nullptr);

  QPushButton* addButton() const { return addButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 private:
  Store store_;
  QLabel* title_;
  QPushButton* addButton_;
  QPushButton* cancelButton_;
  WidgetBindings bindings_;
};

}  // namespace pelora
