/*
 * Reads the images of one photo, a set of photos or a working-set scope from the database, groups
 * them by role, and stores which image a photo is shown from. A fetch builds one SQL statement for
 * its condition, turns each row into a SourceImage and sorts the list. The grouping helpers and
 * SourceFileSelection::apply work on such a list without reading it again, so its primary flags
 * are as old as the fetch. Applying a selection resolves it to pairs of photo and image and saves
 * them in one undoable write.
 */
#include "PhotoInfoFeature/SourceImages.h"

#include <algorithm>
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
#include "URL/URL.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

// Walks back from the end past empty pieces, so trailing and doubled slashes do not matter: for
// "a/b//" the end moves from 5 to 4 to 3, where "b" lies between the slash at 1 and the end. Empty
// or all-slash input gives an empty string.
std::string lastNonEmptyPiece(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (start < end) return std::string(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return {};
}

// The last non-empty piece of the decoded path. Only the last stored piece
// is decoded (the lists run to many thousands of images), unless it holds an
// encoded slash, which would split it once decoded.
std::string fileName(const RelativeURL& url) {
  const std::string piece = lastNonEmptyPiece(url.rawValue());
  // A piece "a%2Fb.jpg" decodes to "a/b.jpg", whose last piece is "b.jpg", so here the split has
  // to come after the decoding. The hex digit may be in either case.
  if (piece.find("%2F") != std::string::npos || piece.find("%2f") != std::string::npos)
    return lastNonEmptyPiece(url.path());
  // A piece that does not decode is used as it is stored.
  return percentDecode(piece).value_or(piece);
}

// Ends in WHERE, so a condition must be appended before use. Its column order is the order in
// which fetch reads a row.
constexpr std::string_view sourceImagesSelection =
    "SELECT \"projectImages\".\"id\", \"projectImages\".\"projectItemId\", \"projectImages\".\"role\", "
    "\"projectItems\".\"primaryImageId\", \"importItems\".\"relativeUrl\", \"importItems\".\"assetLocalIdentifier\", "
    "\"importItems\".\"originalFileName\" FROM \"projectImages\" "
    "JOIN \"importItems\" ON \"projectImages\".\"importItemId\" = \"importItems\".\"id\" "
    "JOIN \"projectItems\" ON \"projectImages\".\"projectItemId\" = \"projectItems\".\"id\" WHERE ";

// Images with a role first, by role; then the others by canonical file name.
// Used with a stable sort, so equal images keep ascending image ids.
struct ListOrder {
  bool operator()(const SourceImage& a, const SourceImage& b) const {
    if (a.role && b.role) return *a.role < *b.role;
    // If just one of the two has a role, that one goes first. The answer must differ when a and b
    // are swapped, or the sort would lose its strict ordering.
    if (a.role || b.role) return a.role.has_value();
    return canonicallyLess(a.fileName, b.fileName);
  }
};

}  // namespace

std::string roleLabel(ProjectImageRole role) { return role == ProjectImageRole::raw ? "RAW" : "SOOC"; }

std::optional<std::string> SourceImage::roleLabel() const {
  if (!role) return std::nullopt;
  return pelora::roleLabel(*role);
}

std::string SourceImage::menuTitle() const { return role ? fileName + " \u2022 " + pelora::roleLabel(*role) : fileName; }

SourceRole::SourceRole(std::vector<SourceImage> images) : referents(std::move(images)) {
  if (!referents.empty() && referents.front().role) role = *referents.front().role;
  // all_of is true for an empty list, so a role without images would count as current; hence the
  // precondition on the constructor.
  isCurrent = std::all_of(referents.begin(), referents.end(), [](const SourceImage& image) { return image.isPrimary; });
}

std::string SourceRole::title() const {
  if (referents.size() == 1) return referents.front().fileName + " \u2022 " + roleLabel(role);
  return roleLabel(role);
}

std::optional<SourceImage> imageWithId(const std::vector<SourceImage>& images, std::int64_t projectImageId) {
  for (const auto& image : images)
    if (image.projectImageId == projectImageId) return image;
  return std::nullopt;
}

std::optional<SourceRole> sourceRole(const std::vector<SourceImage>& images, ProjectImageRole role) {
  std::vector<SourceImage> referents;
  // An image without a role equals no role and is passed over.
  for (const auto& image : images)
    if (image.role == role) referents.push_back(image);
  if (referents.empty()) return std::nullopt;
  return SourceRole(std::move(referents));
}

std::vector<SourceRole> sourceRoles(const std::vector<SourceImage>& images) {
  std::vector<SourceRole> roles;
  for (const ProjectImageRole role : {ProjectImageRole::raw, ProjectImageRole::sooc})
    if (auto group = sourceRole(images, role)) roles.push_back(std::move(*group));
  return roles;
}

std::set<std::int64_t> distinctProjectItemIds(const std::vector<SourceImage>& images) {
  std::set<std::int64_t> ids;
  for (const auto& image : images) ids.insert(image.projectItemId);
  return ids;
}

bool allFiles(const std::vector<SourceImage>& images) {
  // The emptiness test is needed because all_of accepts an empty list. An image with no location
  // fails both this test and the one for Photos assets.
  return !images.empty() && std::all_of(images.begin(), images.end(), [](const SourceImage& image) {
           return image.location == SourceImage::Location::file;
         });
}

bool allPhotosAssets(const std::vector<SourceImage>& images) {
  return !images.empty() && std::all_of(images.begin(), images.end(), [](const SourceImage& image) {
           return image.location == SourceImage::Location::photosAsset;
         });
}

SourceImagesRequest::Value SourceImagesRequest::fetch(Connection& connection) const {
  // Ascending ids are what the stable sort at the end preserves between images that compare equal.
  const std::string order = " ORDER BY \"projectImages\".\"id\" ASC";
  Value images;
  // Rows become images as they are stepped: no list of rows in between.
  const auto collect = [&](RowReader& row) {
    // Columns are read by position, so these names and types must follow the column list of the
    // selection.
    auto [id, itemId, role, primaryImageId, relativeUrl, asset, originalFileName] =
        row.read<std::int64_t, std::int64_t, std::optional<ProjectImageRole>, std::optional<std::int64_t>,
                 std::optional<RelativeURL>, std::optional<std::string>, std::optional<std::string>>();
    SourceImage& image = images.emplace_back();
    image.projectItemId = itemId;
    image.projectImageId = id;
    image.role = role;
    // A photo without a primary image has an empty optional here, which equals no id.
    image.isPrimary = primaryImageId == id;
    // A relative URL wins over an asset identifier. With neither, the location stays unset.
    if (relativeUrl) {
      image.fileName = fileName(*relativeUrl);
      image.location = SourceImage::Location::file;
    } else {
      image.fileName = originalFileName ? std::move(*originalFileName) : "Unknown File";
      if (asset) image.location = SourceImage::Location::photosAsset;
    }
  };
  if (const auto* one = std::get_if<ProjectItemId>(&condition)) {
    connection.forEachRow(std::string(sourceImagesSelection) + "\"projectImages\".\"projectItemId\" = ?" + order, collect,
                          one->id);
  } else if (const auto* many = std::get_if<ProjectItemIds>(&condition)) {
    // An empty set can match nothing, so no statement is run.
    if (many->ids.empty()) return {};
    // The ids travel as one JSON array in a single bound parameter, so the statement text stays
    // the same for any number of photos and SQLite's limit on bound variables does not apply.
    connection.forEachRow(
        std::string(sourceImagesSelection) + "\"projectImages\".\"projectItemId\" IN (SELECT value FROM json_each(?))" + order,
        collect, jsonIdArray(WorkingSetIds(many->ids.begin(), many->ids.end())));
  } else {
    const auto scope = std::get<Scope>(condition).scope;
    // A scope narrower than the working set is looked up from its few rows:
    // testing every image of the project against it (as for `all`, where that
    // is the faster way) costs tens of milliseconds at 100,000 photos, after
    // every change of the working set, even with nothing selected.
    const std::string inScope =
        scope == WorkingSetScope::all
            ? projectImageInWorkingSetScope(scope)
            : "\"projectImages\".\"projectItemId\" IN (SELECT \"itemSet\".\"projectItemId\" FROM \"itemSet\" WHERE " +
                  WorkingSetItem::inScope(scope).text + ")";
    connection.forEachRow(std::string(sourceImagesSelection) + inScope + order, collect);
  }
  std::stable_sort(images.begin(), images.end(), ListOrder{});
  return images;
}

void SourceFileSelection::apply(const SourceFileSelection& selection, const std::vector<SourceImage>& images) {
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;  // (photo, image), in list order
  std::string label;
  if (const auto* chosen = std::get_if<image>(&selection.value)) {
    const auto found = imageWithId(images, chosen->projectImageId);
    // An id that is not in the list, or that is already primary, ends here without an empty undo
    // step.
    if (!found || found->isPrimary) return;
    pairs.emplace_back(found->projectItemId, found->projectImageId);
    label = found->fileName;
  } else {
    const auto group = sourceRole(images, std::get<role>(selection.value).value);
    if (!group) return;
    for (const auto& referent : group->referents)
      if (!referent.isPrimary) pairs.emplace_back(referent.projectItemId, referent.projectImageId);
    label = roleLabel(group->role);
  }
  if (pairs.empty()) return;
  try {
    undoable("Set Source File to " + label, [&] {
      dependency<DefaultDatabaseKey>().write([&](Connection& connection) {
        // The image id is bound first, for SET, and the photo id second, for WHERE. The whole loop
        // runs inside one write, so one undo step covers all pairs.
        for (const auto& [item, image] : pairs)
          connection.execute("UPDATE \"projectItems\" SET \"primaryImageId\" = ? WHERE \"id\" = ?", image, item);
      });
    });
  } catch (const CancellationError&) {
  } catch (...) {
    // The cancellation handler has to stay ahead of this catch-all, or cancelled writes would be
    // reported as well.
    reportIssue(describeError(std::current_exception()));
  }
}

}  // namespace pelora
