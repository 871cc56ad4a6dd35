// The "View Options" menu of a picker header: "Zoom In" (one column fewer,
// from 3 columns), "Zoom Out" (one more, up to 9), and "Square Photo Grid".
// It shows the shared options as they are when it opens and sends the
// user's choices to the options feature; it writes no preference itself.
#pragma once

#include "CatalogPicker/Shared/PhotoGridOptionsFeature.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

namespace pelora {

using PhotoGridOptionsStore = StoreView<PhotoGridOptionsFeature::State, PhotoGridOptionsFeature::Action>;

class ViewOptionsMenu final : public HeaderMenu {
 public:
  explicit ViewOptionsMenu(PhotoGridOptionsStore store, QWidget* parent = nullptr);

  QAction* zoomIn() const { return zoomIn_; }
  QAction* zoomOut() const { return zoomOut_; }
  QAction* squarePhotoGrid() const { return square_; }
  // Brings the items in line with the shared options (also done each time
  // the menu opens, since another picker may have changed them).
  void refresh();

 private:
  PhotoGridOptionsStore store_;
  QAction* zoomIn_;
  QAction* zoomOut_;
  QAction* square_;
  WidgetBindings bindings_;
};

}  // namespace pelora
