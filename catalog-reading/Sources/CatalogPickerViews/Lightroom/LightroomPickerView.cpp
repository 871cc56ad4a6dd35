/*
 * Holds the one instantiation behind the header's extern template declaration.
 */
#include "CatalogPickerViews/Lightroom/LightroomPickerView.h"

#include "CatalogPickerViews/PickerSourceViewDefinitions.h"

namespace pelora {

template class PickerSourceView<LightroomPickerFeature, LightroomSidebarView, LightroomGridView>;

}  // namespace pelora
