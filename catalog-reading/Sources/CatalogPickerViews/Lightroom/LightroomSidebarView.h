// The Lightroom picker's sidebar (PickerSidebarView.h): "All Photographs",
// "Folders" (the catalog's roots, a warning triangle for one that is not
// found), "Collections" (always, the quick collection first), "Flags",
// "Ratings" and "Colors" while they have rows, then the date section.
// "Folders" and "Collections" are closable.
#pragma once

#include <QColor>

#include <string>

#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"
#include "CatalogPickerViews/PickerSidebarView.h"

namespace pelora {

extern template class PickerSidebarView<LightroomSidebarFeature>;

class LightroomSidebarView final : public PickerSidebarView<LightroomSidebarFeature> {
 public:
  explicit LightroomSidebarView(Store store, QWidget* parent = nullptr);
};

// The colour a label's dot is drawn in: the standard red, yellow, green,
// blue or purple, gray for a text that is none of the five.
QColor lightroomColorLabelColor(const std::string& label);

}  // namespace pelora
