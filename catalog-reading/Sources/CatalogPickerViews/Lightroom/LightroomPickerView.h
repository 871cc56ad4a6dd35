// The Lightroom picker's screen (PickerSourceView.h): coming on screen
// opens the catalog, hiding it closes it.
#pragma once

#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "CatalogPickerViews/Lightroom/LightroomGridView.h"
#include "CatalogPickerViews/Lightroom/LightroomSidebarView.h"
#include "CatalogPickerViews/PickerSourceView.h"

namespace pelora {

extern template class PickerSourceView<LightroomPickerFeature, LightroomSidebarView, LightroomGridView>;

class LightroomPickerView final : public PickerSourceView<LightroomPickerFeature, LightroomSidebarView, LightroomGridView> {
 public:
  explicit LightroomPickerView(Store store, QWidget* parent = nullptr)
      : PickerSourceView(std::move(store), "LightroomPickerView", parent) {}
};

}  // namespace pelora
