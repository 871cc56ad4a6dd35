// The browsing choices that settings and project rows share: the sort order
// of the working set, the filter facets, and the layout of the photo grid.
// Each enumeration is stored and coded as the text of its case.
#pragma once

#include <cstdint>
#include <optional>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"

namespace pelora {

enum class WorkingSetSort { originalDateTime, importOrder, originalFileName, rating };
PELORA_ENUM_TEXTS(WorkingSetSort, {originalDateTime, "originalDateTime"}, {importOrder, "importOrder"},
                  {originalFileName, "originalFileName"}, {rating, "rating"})

// A filter facet.
enum class FilterField { camera, lens, captureDate, fileType, group, rating };
PELORA_ENUM_TEXTS(FilterField, {camera, "camera"}, {lens, "lens"}, {captureDate, "captureDate"},
                  {fileType, "fileType"}, {group, "group"}, {rating, "rating"})

enum class PhotoGridMode { extended, regular };
PELORA_ENUM_TEXTS(PhotoGridMode, {extended, "extended"}, {regular, "regular"})

// How many columns the photo grid shows, and at most how many it may grow to.
struct PhotoGridColumns {
  std::int64_t count = 4;
  std::optional<std::int64_t> maximum;

  // Four columns, no maximum.
  static PhotoGridColumns defaultValue() { return {}; }
  PELORA_RECORD(PhotoGridColumns, count, maximum)
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::WorkingSetSort);
PELORA_TEXT_ENUM_COLUMN(pelora::FilterField);
PELORA_TEXT_ENUM_COLUMN(pelora::PhotoGridMode);
