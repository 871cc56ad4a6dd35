// The image files of photos (a RAW file and the camera's JPEG beside it, or
// one file alone), read for the photos a view shows, and the choice of which
// of them a photo is shown from.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

class Connection;

// One image of a photo: which photo and image, its role, whether the photo
// is shown from it, its file name and where its pixels are.
struct SourceImage {
  enum class Location { file, photosAsset };
  std::int64_t projectItemId = 0;
  std::int64_t projectImageId = 0;
  std::optional<ProjectImageRole> role;
  bool isPrimary = false;
  std::string fileName;
  std::optional<Location> location;

  std::int64_t id() const { return projectImageId; }
  // "RAW" or "SOOC"; none for an image without a role.
  std::optional<std::string> roleLabel() const;
  // The file name, then " • RAW" or " • SOOC" for an image with a role.
  std::string menuTitle() const;
  bool operator==(const SourceImage&) const = default;
};

// "RAW" or "SOOC".
std::string roleLabel(ProjectImageRole role);

// The listed images of one role, with whether every one of them is the image
// its photo is shown from.
struct SourceRole {
  ProjectImageRole role = ProjectImageRole::raw;
  bool isCurrent = false;
  std::vector<SourceImage> referents;  // in list order

  // `referents` must be non-empty and share one role.
  explicit SourceRole(std::vector<SourceImage> referents);
  ProjectImageRole id() const { return role; }
  // The role label; with a single referent, its menu title ("X.JPG • SOOC").
  std::string title() const;
  bool operator==(const SourceRole&) const = default;
};

// Operations on a list of images.
// The first image with this id.
std::optional<SourceImage> imageWithId(const std::vector<SourceImage>& images, std::int64_t projectImageId);
// The images of `role`, in list order; none when no image has it.
std::optional<SourceRole> sourceRole(const std::vector<SourceImage>& images, ProjectImageRole role);
// One group per role present, RAW before SOOC; images without a role belong
// to none.
std::vector<SourceRole> sourceRoles(const std::vector<SourceImage>& images);
std::set<std::int64_t> distinctProjectItemIds(const std::vector<SourceImage>& images);
// Non-empty and every image a file (resp. a Photos asset).
bool allFiles(const std::vector<SourceImage>& images);
bool allPhotosAssets(const std::vector<SourceImage>& images);

// The images of one photo, of a set of photos or of the working-set photos in
// a scope: images with a role first (RAW, then SOOC, each by ascending image
// id), then those without one by file name (NFC, case-sensitive). An image
// whose photo or import item is gone is not listed.
struct SourceImagesRequest {
  struct ProjectItemId {
    std::int64_t id = 0;
    bool operator==(const ProjectItemId&) const = default;
  };
  struct ProjectItemIds {
    std::set<std::int64_t> ids;
    bool operator==(const ProjectItemIds&) const = default;
  };
  struct Scope {
    WorkingSetScope scope = WorkingSetScope::all;
    bool operator==(const Scope&) const = default;
  };
  using Condition = std::variant<ProjectItemId, ProjectItemIds, Scope>;
  using Value = std::vector<SourceImage>;

  Condition condition;

  static SourceImagesRequest projectItemId(std::int64_t id) { return {ProjectItemId{id}}; }
  static SourceImagesRequest projectItemIds(std::set<std::int64_t> ids) { return {ProjectItemIds{std::move(ids)}}; }
  static SourceImagesRequest scope(WorkingSetScope scope) { return {Scope{scope}}; }

  // One statement, whatever the number of photos. Throws the database's
  // errors and those of a row that does not decode.
  Value fetch(Connection& connection) const;
  bool operator==(const SourceImagesRequest&) const = default;
};

// Which image a photo is shown from: one image by id, or the image of a role
// for every listed photo that has one.
struct SourceFileSelection {
  struct image {
    std::int64_t projectImageId = 0;
    bool operator==(const image&) const = default;
  };
  struct role {
    ProjectImageRole value = ProjectImageRole::raw;
    bool operator==(const role&) const = default;
  };
  std::variant<image, role> value;
  bool operator==(const SourceFileSelection&) const = default;

  // Makes the chosen images of `images` the primary images of their photos
  // in one undoable write named "Set Source File to " and the file name or
  // role label, on the default database. Images already primary are left
  // alone; with nothing to change nothing is written. A cancelled write is
  // dropped; any other failure is reported as a runtime issue. Never throws.
  static void apply(const SourceFileSelection& selection, const std::vector<SourceImage>& images);
};

}  // namespace pelora
