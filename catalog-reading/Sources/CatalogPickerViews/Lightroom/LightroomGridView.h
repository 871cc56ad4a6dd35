// The Lightroom picker's content column (PickerGridView.h): its header
// shows the flag, rating and colour-label filter, and never a progress.
#pragma once

#include <functional>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomGridFeature.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/PickerGridView.h"

class QAction;

namespace pelora {

// "Filter" with three pickers, each changing its part of the filter only:
// "Flag" ("Any Flag", "Picked", "Unflagged", "Rejected"), the rating picker
// and "Color Label" ("Any Color Label" and the five labels). Marked while
// the filter is not the open one.
class LightroomFilterMenu final : public FilterMenu {
 public:
  explicit LightroomFilterMenu(QWidget* parent = nullptr);
  void setFilter(const LightroomCatalog::Filter& filter);
  std::function<void(const LightroomCatalog::Filter&)> filterChanged;
  RatingPicker& rating() { return rating_; }
  // The four flag entries and the six colour-label entries, in order.
  const std::vector<QAction*>& flagEntries() const { return flagEntries_; }
  const std::vector<QAction*>& colorLabelEntries() const { return colorLabelEntries_; }

 private:
  LightroomCatalog::Filter filter_;
  std::vector<QAction*> flagEntries_;
  RatingPicker rating_;
  std::vector<QAction*> colorLabelEntries_;
};

extern template class PickerGridView<LightroomGridFeature, LightroomFilterMenu>;

class LightroomGridView final : public PickerGridView<LightroomGridFeature, LightroomFilterMenu> {
 public:
  using PickerGridView::PickerGridView;
};

}  // namespace pelora
