/*
 * Instantiates the Lightroom sheet's template where LightroomPickerView is complete, and gives the
 * base class the name "LightroomPickerSheetView".
 */
#include "CatalogPickerViews/Lightroom/LightroomPickerSheetView.h"

#include "CatalogPickerViews/Lightroom/LightroomPickerView.h"
#include "CatalogPickerViews/PickerSourceViewDefinitions.h"

namespace pelora {

template class PickerSheetView<LightroomPickerFeature, LightroomPickerView>;

LightroomPickerSheetView::LightroomPickerSheetView(Store store, QWidget* parent)
    : PickerSheetView(std::move(store), "LightroomPickerSheetView", parent) {}

}  // namespace pelora
