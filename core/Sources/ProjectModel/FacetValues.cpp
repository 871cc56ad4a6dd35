#include "ProjectModel/FacetValues.h"

#include <charconv>
#include <vector>

#include "ProjectModel/ImportItemFacts.h"

namespace pelora {

std::optional<ImportItemFactsCaptureDay> ImportItemFactsCaptureDay::fromCaptureDay(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('-', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    std::int64_t number = 0;
    if (!piece.empty()) {
      auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
      if (error == std::errc() && rest == piece.data() + piece.size()) numbers.push_back(number);
    }
    start = end + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  return ImportItemFactsCaptureDay{numbers[0], numbers[1], numbers[2]};
}

namespace {
SQLFragment facts(std::string_view column) { return SQLFragment::column("importItemFacts", column); }
}  // namespace

SQLFragment importItemFactsCameraCondition(const std::string& make, const std::optional<std::string>& model) {
  SQLFragment condition = facts("cameraMake") + " = " + SQLFragment::value(make);
  if (model) condition += " AND " + facts("cameraModel") + " = " + SQLFragment::value(*model);
  return condition;
}

SQLFragment importItemFactsCapturePeriodCondition(const CaptureDatePeriod& period) {
  return facts("captureDay") + " GLOB " + SQLFragment::value(period.prefixText() + "*");
}

SQLFragment importItemFactsCamerasCondition(const std::set<ImportItemFactsCamera>& cameras) {
  SQLFragment condition = sqlFalse();
  for (const auto& camera : cameras) {
    DatabaseValue model = camera.model ? DatabaseValue(*camera.model) : DatabaseValue();
    condition += " OR (" + facts("cameraMake") + " = " + SQLFragment::value(camera.make) + " AND " +
                 facts("cameraModel") + " IS " + SQLFragment::value(model) + ")";
  }
  return condition;
}

}  // namespace pelora
