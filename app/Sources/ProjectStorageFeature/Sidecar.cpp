#include "ProjectStorageFeature/Sidecar.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Clocks/RefusalRetry.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Threads.h"
#include "ImageSizing/ImageSize.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClient/UnreadableImageFile.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "URL/DiskRoom.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

constexpr double kCoverShortSide = 2048;

const Logger& sidecarLogger() {
  static const Logger logger("ProjectMetadataUpkeep");
  return logger;
}

// One context for every cover write of the process, made on first use.
const ImageContext& coverContext() {
  static const ImageContext context(ImageContext::Options{.name = "coverImage",
                                                          .workingFormat = PixelFormat::rgbah,
                                                          .maximumThreads = ImageContext::editFollowingThreads(),
                                                          .background = true});
  return context;
}

// The image downscaled so its shorter side is at most `length`, never
// enlarged: clamped to its extent, scaled, cropped to the floored result.
ImagePtr scaledToShortEdge(const ImagePtr& image, double length) {
  const Rect& extent = image->extent();
  const double factor = ImageSize::shortEdge(length).scaleFactor(Size{extent.width, extent.height});
  auto scaled = image->clampedToExtent()->transformed(AffineTransform::scale(factor, factor), false);
  Rect cropped{std::floor(extent.x * factor), std::floor(extent.y * factor), std::floor(extent.width * factor),
               std::floor(extent.height * factor)};
  return scaled->croppedTo(cropped);
}

bool isMissingFile(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileError& fileError) {
    return fileError.code == FileError::Code::fileNoSuchFile;
  } catch (...) {
    return false;
  }
}

// Writes the value into the package where the project now lies; answers
// false when the disk had no room for it (the write is to be tried again).
template <class Info>
bool writeUpkeep(const Info& value, const Shared<std::optional<ProjectLocation>>& openedProject,
                 const std::function<void()>& didWrite) {
  auto location = openedProject.get();
  if (!location) return true;
  try {
    value.write(location->package());
    if (!isCancelled()) didWrite();
  } catch (const CancellationError&) {
  } catch (...) {
    auto error = std::current_exception();
    if (isMissingFile(error)) return true;
    if (isOutOfSpaceError(error)) return false;
    // A cover photo whose file cannot be read as an image leaves the cover
    // as it was: the photo shows its failure where it is displayed.
    if (const auto sentence = unreadableImageFileSentence(error)) {
      sidecarLogger().notice("The project's cover is kept as it was: %s", sentence->c_str());
      return true;
    }
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reportIssue(e.what());
    } catch (...) {
      reportIssue("An unknown error occurred while writing the project's metadata.");
    }
  }
  return true;
}

// Each value of `values` written as it comes, and the one a full disk
// refused written again once the package's disk has room, unless a later
// one came first: the file ends up holding the last value, whether or not
// the project changes again.
template <class Info>
class UpkeepWrites {
 public:
  UpkeepWrites(const char* file, Shared<std::optional<ProjectLocation>> openedProject, std::function<void()> didWrite)
      : file_(file),
        openedProject_(openedProject),
        didWrite_(std::move(didWrite)),
        retried_(dependency<ContinuousClockKey>(), kPausesForRoom, [openedProject] {
          const auto location = openedProject.get();
          return !location || hasRoomToGoOn(location->package().fileURL().fileSystemPath());
        }) {}

  AsyncStream<Info> values(AsyncStream<Info> values) const { return retried_.values(std::move(values)); }

  void write(Info value) {
    if (writeUpkeep(value, openedProject_, didWrite_)) {
      retried_.succeeded();
      if (std::exchange(waitsForRoom_, false)) sidecarLogger().notice("The project's %s is written again", file_);
      return;
    }
    if (!std::exchange(waitsForRoom_, true))
      sidecarLogger().notice("The disk has no room for the project's %s: it is written once there is room", file_);
    retried_.refused(std::move(value));
  }

 private:
  const char* file_;
  Shared<std::optional<ProjectLocation>> openedProject_;
  std::function<void()> didWrite_;
  RetriedValues<Info> retried_;
  bool waitsForRoom_ = false;
};

}  // namespace

void ProjectSidecarRequest::Info::write(const ProjectPackage& package) const {
  ProjectSidecar{uuid, imageCount, createdAt}.write(package);
}

ProjectSidecarRequest::Value ProjectSidecarRequest::fetch(Connection& connection) const {
  auto row = connection.fetchOne<std::tuple<UUID, std::int64_t, Date>>(
      "SELECT projects.uuid, count(projectItems.id), projects.createdAt FROM projects "
      "LEFT JOIN projectItems ON projectItems.projectId = projects.id");
  if (!row) return std::nullopt;
  return Info{std::get<0>(*row), std::get<1>(*row), std::get<2>(*row)};
}

const char* const ProjectCoverRequest::coverItemSQL =
    "SELECT COALESCE(("
    "SELECT projectItems.id FROM projectItems WHERE projectItems.id IS "
    "(SELECT projects.coverItemId FROM projects WHERE projects.id = 1) LIMIT 1"
    "), ("
    "SELECT projectItems.id FROM projectItems "
    "JOIN projectImages ON projectItems.primaryImageId = projectImages.id "
    "JOIN importItems ON projectImages.importItemId = importItems.id "
    "WHERE projectItems.rating <> -1 "
    "ORDER BY projectItems.rating DESC, importItems.originalDateTime ASC NULLS LAST, projectItems.id LIMIT 1"
    "))";

ProjectCoverRequest::Value ProjectCoverRequest::fetch(Connection& connection) const {
  auto id = connection.fetchOne<std::optional<std::int64_t>>(coverItemSQL);
  if (!id || !*id) return std::nullopt;
  auto photo = ResolvedPhotoRequest{**id}.fetch(connection);
  if (!photo) return std::nullopt;
  return Info{std::move(*photo)};
}

void ProjectCoverRequest::Info::write(const ProjectPackage& package) const {
  auto config = resolvedPhoto.renderConfig();
  if (!config) return;
  if (!resolvedPhoto.pipelineDocument) return;
  auto option = resolvedPhoto.pipelineDocument->currentOption();
  if (!option) return;
  const auto shorter = std::min(option->orientedNativeSize.width(), option->orientedNativeSize.height());
  // A photo without pixels has no scale to ask for.
  if (shorter <= 0) return;
  const double scale = kCoverShortSide / static_cast<double>(shorter);
  auto response = dependency<PhotoRenderingClient>().resolveForDisplay(scale, *config);
  if (!response || !response->ciImage) return;
  auto image = scaledToShortEdge(response->ciImage, kCoverShortSide);
  std::optional<ProjectCoverImage> cover;
  try {
    // JPEG holds 8-bit sRGB.
    const Rect& extent = image->extent();
    // Rendered from a thread of its own: a pool thread that ran oneTBB work
    // would stay attached to it for the life of the pool, keeping its
    // workers from being joined at exit.
    Bitmap bitmap;
    std::exception_ptr failure;
    const std::stop_token stop = currentStopToken();
    runOnThreadOfItsOwn([&] {
      try {
        bitmap = coverContext().createBitmap(image, extent, PixelFormat::rgba8,
                                             ColorProfile::named(NamedColorSpace::sRGB), stop);
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
    cover = ProjectCoverImage::fromImage(bitmap);
  } catch (const RenderError& error) {
    if (error.code == RenderError::Code::cancelled) throw CancellationError();
  }
  if (!cover) {
    reportIssue("failed to create CGImage for project cover");
    return;
  }
  cover->write(package);
}

void runProjectMetadataUpkeep(AsyncStream<ProjectSidecarRequest::Info> sidecars,
                              AsyncStream<ProjectCoverRequest::Info> covers,
                              const Shared<std::optional<ProjectLocation>>& openedProject,
                              const std::function<void()>& didWrite) {
  // The cover renders while the sidecar goes on, cancelled with the caller.
  // The covers' loop holds no thread while the cover stays as it is.
  auto stop = currentStopToken();
  UpkeepWrites<ProjectCoverRequest::Info> coverWrites("cover", openedProject, didWrite);
  Task<void> coverLoop = forEachValue(coverWrites.values(std::move(covers)),
                                      [&coverWrites](ProjectCoverRequest::Info value) { coverWrites.write(std::move(value)); });
  std::stop_callback cancelCovers(stop, [coverLoop] { coverLoop.cancel(); });
  UpkeepWrites<ProjectSidecarRequest::Info> sidecarWrites("sidecar", openedProject, didWrite);
  auto sidecarValues = sidecarWrites.values(std::move(sidecars));
  while (auto value = sidecarValues.next()) sidecarWrites.write(std::move(*value));
  coverLoop.wait();
}

void runObservedProjectMetadataUpkeep(const Database& database, std::shared_ptr<Clock> clock,
                                      const Shared<std::optional<ProjectLocation>>& openedProject,
                                      const std::function<void()>& didWrite) {
  auto sidecars = upkeepValues(
      observedValues<ProjectSidecarRequest::Info>(database, [](Connection& c) { return ProjectSidecarRequest{}.fetch(c); }),
      clock);
  auto covers = upkeepValues(
      observedValues<ProjectCoverRequest::Info>(database, [](Connection& c) { return ProjectCoverRequest{}.fetch(c); }),
      clock);
  runProjectMetadataUpkeep(std::move(sidecars), std::move(covers), openedProject, didWrite);
}

}  // namespace pelora
