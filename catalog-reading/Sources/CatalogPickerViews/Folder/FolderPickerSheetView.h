// The folder source's sheet: the folder picker, resizable from 800 × 600
// and opening at 1100 × 800. Escape cancels and Return adds.
#pragma once

#include <QWidget>

#include "CatalogPicker/Folder/FolderPickerFeature.h"
#include "FeatureStore/Store.h"

class QPushButton;

namespace pelora {

class FolderPickerView;

class FolderPickerSheetView final : public QWidget {
 public:
  using Store = StoreView<FolderPickerFeature::State, FolderPickerFeature::Action>;
  explicit FolderPickerSheetView(Store store, QWidget* parent = nullptr);

  FolderPickerView* picker() const { return picker_; }
  QPushButton* addButton() const;
  QPushButton* cancelButton() const;

 private:
  FolderPickerView* picker_;
};

}  // namespace pelora
