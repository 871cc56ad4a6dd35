// The Lightroom Classic source's sheet: the Lightroom picker, resizable
// from 800 × 600 and opening at 1100 × 800. Escape cancels and Return adds.
#pragma once

#include <QWidget>

#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "FeatureStore/Store.h"

class QPushButton;

namespace pelora {

class LightroomPickerView;

class LightroomPickerSheetView final : public QWidget {
 public:
  using Store = StoreView<LightroomPickerFeature::State, LightroomPickerFeature::Action>;
  explicit LightroomPickerSheetView(Store store, QWidget* parent = nullptr);

  LightroomPickerView* picker() const { return picker_; }
  QPushButton* addButton() const;
  QPushButton* cancelButton() const;

 private:
  LightroomPickerView* picker_;
};

}  // namespace pelora
