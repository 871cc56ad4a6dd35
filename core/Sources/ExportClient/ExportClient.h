// Exporting photos: the request of one export batch and the client that
// runs batches, registered as `exportClient`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Date.h"
#include "ExportSettingsModel/ExportSettings.h"
#include "URL/URL.h"

namespace pelora {

// One batch: where it writes, how, which photos (project item ids, in
// export order), the project's name for the path templates, and when it
// was asked for.
struct ExportBatchRequest {
  URL baseUrl;
  ExportSettings settings;
  std::vector<std::int64_t> items;
  std::optional<std::string> projectName;
  Date date;
  friend bool operator==(const ExportBatchRequest&, const ExportBatchRequest&) = default;
};

// The export service. Its operations come with the export engine; until
// then the client only takes its place among a window's dependencies.
struct ExportClient {
  static constexpr std::string_view dependencyName = "exportClient";
  static ExportClient liveValue() { return {}; }
  static ExportClient testValue() { return {}; }
};

}  // namespace pelora
