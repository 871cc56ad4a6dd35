/*
 * Turns the stored browsing configuration into the filter and sort order that take effect. The
 * optional fields are first gathered into a WorkingSetFilter, which is then adjusted to the
 * selected sidebar item, so that item and filter do not contradict or repeat each other. The
 * rating part can render itself as an SQL condition. Nothing here writes: the steps return new
 * values and leave the stored fields as they were.
 */
#include "ProjectModel/Browsing/NavConfig.h"

namespace pelora {

SQLFragment RatingFilter::condition() const {
  const SQLFragment rating = SQLFragment::column("projectItems", "rating");
  return std::visit(
      [&](const auto& filter) -> SQLFragment {
        using F = std::decay_t<decltype(filter)>;
        // The last branch stands for Unstarred without naming it, so a further alternative of the
        // variant would land there and be matched as rating 0.
        if constexpr (std::is_same_v<F, All>)
          return sqlTrue();
        else if constexpr (std::is_same_v<F, Exactly>)
          return rating + " = " + SQLFragment::value(rawValue(filter.rating));
        else if constexpr (std::is_same_v<F, AtLeast>)
          return rating + " >= " + SQLFragment::value(rawValue(filter.rating));
        else
          return rating + " = 0";
      },
      value);
}

WorkingSetFilter WorkingSetFilter::fixingSidebarItem(const SidebarItemID& item) const {
  WorkingSetFilter fixed = *this;
  using S = SidebarItemID;
  if (const auto* camera = item.as<S::Camera>()) {
    if (camera->model) {
      fixed.cameras.clear();
      fixed.fixedField = FilterField::camera;
    } else {
      // A make alone leaves the model open, so fixedField stays unset. With make A selected, the
      // cameras {A/x, B/y} become {A/x}; {B/y} alone becomes empty and then no longer restricts.
      std::erase_if(fixed.cameras, [&](const ImportItemFactsCamera& c) { return c.make != camera->make; });
    }
  } else if (const auto* date = item.as<S::CaptureDate>()) {
    if (std::holds_alternative<CaptureDatePeriod::InDay>(date->period.value)) {
      fixed.captureDates.clear();
      fixed.fixedField = FilterField::captureDate;
    } else {
      std::erase_if(fixed.captureDates, [&](const ImportItemFactsCaptureDay& day) { return !date->period.contains(day); });
    }
  } else if (item.is<S::FileType>()) {
    fixed.fileTypes.clear();
    fixed.fixedField = FilterField::fileType;
  } else if (item.is<S::Group>()) {
    fixed.groups.clear();
    fixed.fixedField = FilterField::group;
  } else if (item.is<S::Lens>()) {
    fixed.lenses.clear();
    fixed.fixedField = FilterField::lens;
  } else if (item.is<S::RatingItem>() || item.is<S::Rejected>()) {
    fixed.rating = RatingFilter::all();
    fixed.fixedField = FilterField::rating;
  } else if (item.is<S::Starred>()) {
    // Exactly and atLeast stay in force here and can narrow the item further, so fixedField stays
    // unset.
    if (std::holds_alternative<RatingFilter::Unstarred>(fixed.rating.value)) fixed.rating = RatingFilter::all();
  }
  return fixed;
}

bool WorkingSetFilter::isAnyFilterActive() const {
  return !rating.isAll() || !captureDates.empty() || !fileTypes.empty() || !cameras.empty() || !lenses.empty() ||
         !groups.empty();
}

WorkingSetFilter NavConfig::workingSetFilter() const {
  WorkingSetFilter filter;
  filter.rating = ratingFilter.value_or(RatingFilter::all());
  if (captureDateFilter) filter.captureDates = *captureDateFilter;
  if (fileTypeFilter) filter.fileTypes = *fileTypeFilter;
  if (cameraFilter) filter.cameras = *cameraFilter;
  if (lensFilter) filter.lenses = *lensFilter;
  if (groupFilter) filter.groups = *groupFilter;
  return filter;
}

SidebarItemID NavConfig::effectiveSidebarItemId() const { return sidebarItemId.value_or(SidebarItemID::allPhotos()); }

// Computed anew on each call, so a filter that the current item clears is in force again once
// another item is selected.
WorkingSetFilter NavConfig::effectiveFilter() const {
  return workingSetFilter().fixingSidebarItem(effectiveSidebarItemId());
}

// Judged after the sidebar item is applied: a stored file type filter under a file type item does
// not count as active.
bool NavConfig::isAnyFilterActive() const { return !isFilteringDisabled && effectiveFilter().isAnyFilterActive(); }

WorkingSetSort NavConfig::effectiveSortOrder() const {
  if (effectiveSidebarItemId().isLastImport()) return WorkingSetSort::importOrder;
  return sortOrder.value_or(WorkingSetSort::originalDateTime);
}

bool NavConfig::effectiveSortInvert() const { return effectiveSidebarItemId().isLastImport() ? false : sortInvert; }

}  // namespace pelora
