// What the window toolbar's share button offers: one item per photo of the
// scope the window acts on (the selection in the grid, the primary photo
// elsewhere), titled with its original file name and shown with a small
// thumbnail, whose bytes are the photo encoded with the project's current
// export preset, made only when someone asks for them. Made once per project
// window from the window's export store, its working set, its scope and the
// dependencies the window runs with; main thread only, except
// `loadRepresentation`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Coding/Data.h"
#include "Dependencies/DependenciesBox.h"
#include "ExportClient/ExportClient.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Store.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SharedState/Shared.h"

namespace pelora {

// Compiled once, in ProjectModel's SharedViewSettings.cpp.
PELORA_SHARED_EXTERN(WorkingSetScope)

class Bitmap;

// One photo offered for sharing.
struct ExportShareItem {
  std::int64_t projectItemId = 0;
  // The original file name, or "Quick Export" without one (or when the
  // photo cannot be rendered).
  std::string title;
  // RGBA, 8 bits a channel in sRGB, at most 512 by 512 pixels; none when
  // the render service had nothing at hand (the application's icon stands
  // in).
  std::shared_ptr<const Bitmap> thumbnail;
  // The MIME type of the preset's format: image/heif, image/jpeg,
  // image/tiff or image/png.
  std::string mimeType;
  ExportSettings settings;
};

class ExportShareDelegate {
 public:
  using ExportStore = StoreView<ExportFeature::State, ExportFeature::Action>;
  using Items = std::vector<std::shared_ptr<const ExportShareItem>>;

  ExportShareDelegate(ExportStore store, SharedReader<WorkingSet::Value> workingSet,
                      SharedReader<WorkingSetScope> workingSetScope, DependenciesBox dependencies);
  ExportShareDelegate(const ExportShareDelegate&) = delete;
  ExportShareDelegate& operator=(const ExportShareDelegate&) = delete;

  const ExportStore& store() const { return store_; }
  const SharedReader<WorkingSet::Value>& workingSet() const { return workingSet_; }
  const SharedReader<WorkingSetScope>& workingSetScope() const { return workingSetScope_; }
  const DependenciesBox& dependencies() const { return dependencies_; }

  // The items of the scope's photos in their order, built inside the
  // window's dependencies. Nothing to share (scope `all`, no photo, no
  // current preset) gives none and forgets the last answer; the same ids as
  // the last time give the same items (a changed preset or edit included).
  // A failure is reported as "ExportShareDelegate" and gives none, keeping
  // the last answer.
  Items sharingItems();

  // The MIME type a format's files have.
  static std::string mimeType(const ExportFormat& format);
  // The bytes of one photo encoded as its export would be, read and rendered
  // inside `dependencies`. Throws what the database or the export client
  // throws, and ExportShareError when the photo cannot be rendered any more.
  static Data loadRepresentation(std::int64_t projectItemId, const ExportSettings& settings,
                                 const DependenciesBox& dependencies);

 private:
  Items makeSharingItems();

  ExportStore store_;
  SharedReader<WorkingSet::Value> workingSet_;
  SharedReader<WorkingSetScope> workingSetScope_;
  DependenciesBox dependencies_;
  // Only grows while the window lives.
  std::unordered_map<std::int64_t, std::shared_ptr<const Bitmap>> thumbnailCache_;
  WorkingSetIds cachedItemIds_;
  Items cachedItems_;
};

// The photo asked for has no render request any more.
struct ExportShareError : std::exception {
  const char* what() const noexcept override { return "The photo is no longer in the project."; }
};

}  // namespace pelora
