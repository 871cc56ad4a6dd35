// The Lightroom Classic source's sheet (PickerSourceView.h): the Lightroom
// picker.
#pragma once

#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "CatalogPickerViews/PickerSourceView.h"

namespace pelora {

class LightroomPickerView;

extern template class PickerSheetView<LightroomPickerFeature, LightroomPickerView>;

class LightroomPickerSheetView final : public PickerSheetView<LightroomPickerFeature, LightroomPickerView> {
 public:
  explicit LightroomPickerSheetView(Store store, QWidget* parent = nullptr);
};

}  // namespace pelora
