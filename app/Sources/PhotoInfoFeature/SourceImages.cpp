#include "PhotoInfoFeature/SourceImages.h"

#include <exception>
#include <string_view>
#include <tuple>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"
#include "RootedPaths/RootedPathsDatabase.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

namespace {

std::string lastNonEmptyPiece(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (start < end) return path.substr(start, end - start);
    if (slash == std::string::npos) break;
    end = slash;
  }
  return {};
}

constexpr std::string_view selection =
    "SELECT \"projectImages\".\"id\", \"projectImages\".\"projectItemId\", \"projectImages\".\"role\", "
    "\"projectItems\".\"primaryImageId\", \"importItems\".\"relativeUrl\", \"importItems\".\"assetLocalIdentifier\", "
    "\"importItems\".\"originalFileName\" FROM \"projectImages\" "
    "JOIN \"importItems\" ON \"projectImages\".\"importItemId\" = \"importItems\".\"id\" "
    "JOIN \"projectItems\" ON \"projectImages\".\"projectItemId\" = \"projectItems\".\"id\" WHERE ";

}  // namespace

std::string roleLabel(ProjectImageRole role) { return role == ProjectImageRole::raw ? "RAW" : "SOOC"; }

std::string SourceImage::menuTitle() const { return role ? fileName + " \u2022 " + roleLabel(*role) : fileName; }

SourceImagesRequest::Value SourceImagesRequest::fetch(Connection& connection) const {
  using Row = std::tuple<std::int64_t, std::int64_t, std::optional<ProjectImageRole>, std::optional<std::int64_t>,
                         std::optional<RelativeURL>, std::optional<std::string>, std::optional<std::string>>;
  const std::string order = " ORDER BY \"projectImages\".\"id\" ASC";
  std::vector<Row> rows;
  if (const auto* one = std::get_if<ProjectItemId>(&condition)) {
    rows = connection.fetchAll<Row>(std::string(selection) + "\"projectImages\".\"projectItemId\" = ?" + order, one->id);
  } else if (const auto* many = std::get_if<ProjectItemIds>(&condition)) {
    if (many->ids.empty()) return {};
    rows = connection.fetchAll<Row>(
        std::string(selection) + "\"projectImages\".\"projectItemId\" IN (SELECT value FROM json_each(?))" + order,
        jsonIdArray(WorkingSetIds(many->ids.begin(), many->ids.end())));
  } else {
    const auto scope = std::get<Scope>(condition).scope;
    rows = connection.fetchAll<Row>(std::string(selection) + "EXISTS (SELECT 1 FROM \"itemSet\" WHERE " +
                                    WorkingSetItem::inScope(scope).text +
                                    " AND \"itemSet\".\"projectItemId\" IS \"projectImages\".\"projectItemId\")" +
                                    order);
  }
  Value images;
  images.reserve(rows.size());
  for (auto& [id, itemId, role, primaryImageId, relativeUrl, asset, originalFileName] : rows) {
    SourceImage image;
    image.projectItemId = itemId;
    image.projectImageId = id;
    image.role = role;
    image.isPrimary = primaryImageId == id;
    if (relativeUrl) {
      image.fileName = lastNonEmptyPiece(relativeUrl->path());
      image.location = SourceImage::Location::file;
    } else {
      image.fileName = originalFileName.value_or("Unknown File");
      if (asset) image.location = SourceImage::Location::photosAsset;
    }
    images.push_back(std::move(image));
  }
  return images;
}

void SourceFileSelection::apply(const SourceFileSelection& selection, const std::vector<SourceImage>& images) {
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;  // (photo, image)
  std::string label;
  if (const auto* chosen = std::get_if<image>(&selection.value)) {
    for (const auto& candidate : images) {
      if (candidate.projectImageId != chosen->projectImageId) continue;
      if (!candidate.isPrimary) pairs.emplace_back(candidate.projectItemId, candidate.projectImageId);
      label = candidate.fileName;
      break;
    }
  } else {
    const ProjectImageRole wanted = std::get<role>(selection.value).value;
    for (const auto& candidate : images) {
      if (candidate.role == wanted && !candidate.isPrimary)
        pairs.emplace_back(candidate.projectItemId, candidate.projectImageId);
    }
    label = roleLabel(wanted);
  }
  if (pairs.empty()) return;
  try {
    undoable("Set Source File to " + label, [&] {
      dependency<DefaultDatabaseKey>().write([&](Connection& connection) {
        for (const auto& [item, image] : pairs)
          connection.execute("UPDATE \"projectItems\" SET \"primaryImageId\" = ? WHERE \"id\" = ?", image, item);
      });
    });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(describeError(std::current_exception()));
  }
}

}  // namespace pelora
