/*
 * Prepares share items up front and encodes a photo's bytes only on a later request. sharingItems
 * resolves the scope's ids, fetches their photos in one read and gives each item its settings,
 * title and thumbnail; loadRepresentation fetches a single photo again and encodes it, using its
 * arguments and no member. Both run inside a dependencies box, since the helpers look up the
 * database and the clients there. Two caches serve the first path: the last answer, keyed by its
 * ids, and the thumbnails, keyed by photo.
 */
#include "ExportFeature/ExportShareDelegate.h"

#include <cmath>
#include <exception>
#include <unordered_map>

#include "ImageSizing/ImageSize.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "ExportFeature/ExportItems.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"

namespace pelora {

namespace {

constexpr const char* kQuickExport = "Quick Export";

// One render request per photo that can be rendered, in the order of `ids`;
// the items carry no capture time (naming plays no part in sharing).
std::vector<ExportRenderRequest> exportRenderRequests(const WorkingSetIds& ids, const ExportSettings& settings) {
  std::vector<DatabaseValue> values(ids.begin(), ids.end());
  const SQLQuery items = SQLQuery::from("projectItems").where(inList(SQLFragment::column("projectItems", "id"), values));
  const auto photos = dependency<DefaultDatabaseKey>().read(
      [&](Connection& connection) { return fetchAll<ResolvedPhoto>(connection, ResolvedPhoto::query(items)); });
  std::vector<ExportRenderRequest> requests;
  // There can be fewer requests than ids, so a caller has to match them by projectItemId and not
  // by position.
  for (auto& item : makeExportItems(ids, {}, photos)) requests.push_back(ExportRenderRequest{settings, std::move(item)});
  return requests;
}

// What the render service holds already, fitted into 512 by 512 pixels, as
// a bitmap over its whole extent; none when it holds nothing or the bitmap
// cannot be made. Throws what the service throws.
std::shared_ptr<const Bitmap> renderThumbnail(const ExportRenderRequest& request) {
  const auto size = request.item.render.orientedNativeSize();
  if (!size) return nullptr;
  // A photo of 6000 by 4000 pixels gets 512 / 6000, about 0.085, and so comes out near 512 by 341.
  const double scale = ImageSize::fit(Size{512, 512}).scaleFactor(*size);
  const auto response = dependency<PhotoRenderingClient>().fulfillForDisplay(scale, request.item.render);
  if (!response || !response->ciImage) return nullptr;
  const Rect extent = response->ciImage->extent();
  // Neither kind of extent gives a bitmap a usable size.
  if (extent.isEmpty() || extent.isInfinite()) return nullptr;
  // Made for the first thumbnail that gets this far and shared by all later ones.
  static const ImageContext context(
      ImageContext::Options{.name = "ExportShareDelegate", .workingFormat = PixelFormat::rgbah, .cacheIntermediates = false});
  // Only a failed bitmap becomes a null thumbnail. What the render service throws above leaves
  // this function and makes sharingItems give no items at all.
  try {
    return std::make_shared<const Bitmap>(context.createBitmap(
        response->ciImage, Rect{extent.x, extent.y, std::floor(extent.width), std::floor(extent.height)},
        PixelFormat::rgba8, ColorProfile::named(NamedColorSpace::sRGB)));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

ExportShareDelegate::ExportShareDelegate(ExportStore store, SharedReader<WorkingSet::Value> workingSet,
                                         SharedReader<WorkingSetScope> workingSetScope, DependenciesBox dependencies)
    : store_(std::move(store)),
      workingSet_(std::move(workingSet)),
      workingSetScope_(std::move(workingSetScope)),
      dependencies_(std::move(dependencies)) {}

// Both HEIF depths share one type. The last branch takes every format not named before it, so a
// new format would be announced as PNG until it gets its own branch.
std::string ExportShareDelegate::mimeType(const ExportFormat& format) {
  return std::visit(
      [](const auto& data) -> std::string {
        using D = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<D, ExportFormat::HEIFFormat> || std::is_same_v<D, ExportFormat::HEIF10Format>)
          return "image/heif";
        else if constexpr (std::is_same_v<D, ExportFormat::JPGFormat>)
          return "image/jpeg";
        else if constexpr (std::is_same_v<D, ExportFormat::TIFFFormat>)
          return "image/tiff";
        else
          return "image/png";
      },
      format.dataFormat);
}

ExportShareDelegate::Items ExportShareDelegate::sharingItems() {
  try {
    return dependencies_.run([&] { return makeSharingItems(); });
  } catch (...) {
    reportIssue("ExportShareDelegate: " + describeError(std::current_exception()));
    return {};
  }
}

ExportShareDelegate::Items ExportShareDelegate::makeSharingItems() {
  const WorkingSetIds ids = exportScope::exportIds(workingSetScope_.get(), workingSet_.get());
  const auto configuration = store_.state().currentConfiguration();
  // Clearing the key matters: with ids 4 and 7 answered, then the preset gone, then both back, the
  // items are built afresh. Thumbnails are kept. As empty ids return here, a cleared key cannot
  // match in the comparison below.
  if (ids.empty() || !configuration) {
    cachedItemIds_.clear();
    cachedItems_.clear();
    return {};
  }
  // The identifiers alone are the key: a changed preset or edit with the
  // same photos keeps the answer.
  if (cachedItemIds_ == ids) return cachedItems_;
  const ExportSettings settings = exportSettings(configuration->exportPreset);
  const auto requests = exportRenderRequests(ids, settings);
  std::unordered_map<std::int64_t, const ExportRenderRequest*> byId;
  // The map points into `requests`, which must stay alive and unchanged until the loop below is
  // done.
  for (const auto& request : requests) byId.emplace(request.item.projectItemId, &request);

  // The loop fills a copy, so that a throw halfway leaves the member as it was.
  auto thumbnails = thumbnailCache_;
  Items items;
  items.reserve(ids.size());
  for (const std::int64_t id : ids) {
    auto item = std::make_shared<ExportShareItem>();
    item->projectItemId = id;
    item->mimeType = mimeType(settings.format);
    item->settings = settings;
    item->title = kQuickExport;
    const auto found = byId.find(id);
    // A cached thumbnail is used without asking the render service again, even if the photo has
    // been edited since.
    if (const auto cached = thumbnails.find(id); cached != thumbnails.end()) {
      item->thumbnail = cached->second;
    } else if (found != byId.end()) {
      item->thumbnail = renderThumbnail(*found->second);
      // A null result is not stored, so the photo gets another try the next time items are built.
      if (item->thumbnail) thumbnails.emplace(id, item->thumbnail);
    }
    if (found != byId.end() && found->second->item.originalFileName) item->title = *found->second->item.originalFileName;
    items.push_back(std::move(item));
  }
  // The members change only after every item is made. If the database or the render service throws
  // earlier, the previous ids, items and thumbnails all remain.
  thumbnailCache_ = std::move(thumbnails);
  cachedItemIds_ = ids;
  // Copies shared pointers only: the cache and the caller hold the same items.
  cachedItems_ = items;
  return items;
}

Data ExportShareDelegate::loadRepresentation(std::int64_t projectItemId, const ExportSettings& settings,
                                             const DependenciesBox& dependencies) {
  try {
    return dependencies.run([&] {
      // Read again at the time of the request, so the photo's present edits are encoded with the
      // settings passed in.
      const auto requests = exportRenderRequests({projectItemId}, settings);
      // A photo that is gone yields no request, and front() on an empty vector would be undefined.
      if (requests.empty()) throw ExportShareError();
      return dependency<ExportClient>().exportRender(requests.front());
    });
  } catch (...) {
    // Reported and then rethrown, unlike in sharingItems, because the caller waits for bytes and
    // has to learn that none will come.
    reportIssue("ExportShareDelegate registerDataRepresentation: " + describeError(std::current_exception()));
    throw;
  }
}

}  // namespace pelora
