// The five metadata facets of the filter bar (capture date, camera, lens,
// file type, group) as types without values: each ties its filter
// dimension to its value type, its values among the project's values and
// counts, and its stored selection in the project's navigation settings.
// FilterChipFeature is instantiated once per facet.
//
// A facet provides:
//   using Value;                                 // hashable and ordered
//   static constexpr FilterField filterField;
//   static constexpr std::string_view column;    // its column of `projects`
//   static std::string title(const Value&);      // a selected value missing from the project
//   static std::vector<FilterValue<Value>> values(const FilterValues&);
//   static const std::map<Value, std::int64_t>& counts(const FilterValueCounts&);
//   static const std::optional<std::set<Value>>& selection(const NavConfig&);
//   static std::optional<std::set<Value>>& selection(NavConfig&);
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BaseModel/ContentType.h"
#include "FiltersFeature/FilterValues.h"
#include "ProjectModel/Browsing/FilterValueCounts.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/FacetValues.h"
#include "SettingsModel/BrowsingSettings.h"

namespace pelora {

struct CameraFilter {
  using Value = ImportItemFactsCamera;
  static constexpr FilterField filterField = FilterField::camera;
  static constexpr std::string_view column = "cameraFilter";
  // The camera's display name.
  static std::string title(const Value& value) { return value.displayName(); }
  static std::vector<FilterValue<Value>> values(const FilterValues& values) { return values.cameras; }
  static const std::map<Value, std::int64_t>& counts(const FilterValueCounts& counts) { return counts.cameras; }
  static const std::optional<std::set<Value>>& selection(const NavConfig& c) { return c.cameraFilter; }
  static std::optional<std::set<Value>>& selection(NavConfig& c) { return c.cameraFilter; }
};

struct CaptureDateFilter {
  using Value = ImportItemFactsCaptureDay;
  static constexpr FilterField filterField = FilterField::captureDate;
  static constexpr std::string_view column = "captureDateFilter";
  // The day with the abbreviated month, as "Mar 5, 2024" in US English, in
  // the user's locale (the `LocaleKey` dependency).
  static std::string title(const Value& value);
  // One value per capture day, in list order, each under the section of its
  // month and year ("March 2024").
  static std::vector<FilterValue<Value>> values(const FilterValues& values);
  static const std::map<Value, std::int64_t>& counts(const FilterValueCounts& counts) { return counts.captureDays; }
  static const std::optional<std::set<Value>>& selection(const NavConfig& c) { return c.captureDateFilter; }
  static std::optional<std::set<Value>>& selection(NavConfig& c) { return c.captureDateFilter; }
};

struct FileTypeFilter {
  using Value = ContentType;
  static constexpr FilterField filterField = FilterField::fileType;
  static constexpr std::string_view column = "fileTypeFilter";
  // The type's label: its extension in upper case, else its identifier.
  static std::string title(const Value& value) { return importItemFactsFileTypeDisplayName(value); }
  static std::vector<FilterValue<Value>> values(const FilterValues& values) { return values.fileTypes; }
  static const std::map<Value, std::int64_t>& counts(const FilterValueCounts& counts) { return counts.fileTypes; }
  static const std::optional<std::set<Value>>& selection(const NavConfig& c) { return c.fileTypeFilter; }
  static std::optional<std::set<Value>>& selection(NavConfig& c) { return c.fileTypeFilter; }
};

struct GroupFilter {
  using Value = std::int64_t;
  static constexpr FilterField filterField = FilterField::group;
  static constexpr std::string_view column = "groupFilter";
  // Only a group the project no longer has is titled this way.
  static std::string title(const Value&) { return "(Removed Group)"; }
  static std::vector<FilterValue<Value>> values(const FilterValues& values) { return values.groups; }
  static const std::map<Value, std::int64_t>& counts(const FilterValueCounts& counts) { return counts.groups; }
  static const std::optional<std::set<Value>>& selection(const NavConfig& c) { return c.groupFilter; }
  static std::optional<std::set<Value>>& selection(NavConfig& c) { return c.groupFilter; }
};

struct LensFilter {
  using Value = std::string;
  static constexpr FilterField filterField = FilterField::lens;
  static constexpr std::string_view column = "lensFilter";
  static std::string title(const Value& value) { return value; }
  static std::vector<FilterValue<Value>> values(const FilterValues& values) { return values.lenses; }
  static const std::map<Value, std::int64_t>& counts(const FilterValueCounts& counts) { return counts.lenses; }
  static const std::optional<std::set<Value>>& selection(const NavConfig& c) { return c.lensFilter; }
  static std::optional<std::set<Value>>& selection(NavConfig& c) { return c.lensFilter; }
};

}  // namespace pelora
