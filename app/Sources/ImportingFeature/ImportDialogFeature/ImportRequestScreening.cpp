// Screening import requests and writing their batches.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogInternal.h"
#include "ImportingFeature/TemporaryDirectories/TemporaryDirectories.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotosLibraryClient/PhotosLibraryFolderAssets.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ProjectGroup.h"
#include "TransferModel/SourceVolumeClient.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

using F = ImportDialogFeature;
using Action = F::Action;

// Compared with the end of a path component, so the leading dot is part of it:
// "Trip.photoslibrary" matches, a folder named "photoslibrary" does not.
constexpr std::string_view kLibraryExtension = ".photoslibrary";

// Expects the components of the standardized URL. A package is found at any depth, so
// /Pictures/Trip.photoslibrary/originals/a.jpg lies inside one. The library folder is standardized
// before the second test because liesWithin takes its folder as given.
bool insidePhotosLibrary(const URL& url, const std::vector<std::string>& components) {
  if (std::any_of(components.begin(), components.end(),
                  [](const std::string& component) { return component.ends_with(kLibraryExtension); }))
    return true;
  // This machine's library is a plain folder; its files are assets too.
  return liesWithin(url, URL::fileURL(photosLibraryFolder().string(), true).standardized());
}

bool isImageFile(const URL& url) {
  // Goes by the extension alone; the file is not read.
  const auto type = UTType::fromFilenameExtension(url.pathExtension(), UTType::data());
  return type && type->conforms(UTType::image());
}

// A folder handed over stands for the images in it: refused, it is told of
// as they would be, not dropped without a word.
bool isFolder(const URL& url) {
  // The URL's own form answers first, without touching the disk. The error_code overload then
  // keeps a missing or unreadable path from throwing; it simply counts as no folder.
  if (url.hasDirectoryPath()) return true;
  std::error_code error;
  return std::filesystem::is_directory(url.fileSystemPath(), error);
}

// What the refused images of one request tell.
struct Refusal {
  bool hasSharedWithYou = false;
  // Set when no photo asset can be named for a refused file, which leaves only the general alert
  // to answer it.
  bool hasUnrecognised = false;
  std::vector<PhotosAssetLocalIdentifier> assets;  // each once, first place kept
};

Refusal describeRefusal(const std::vector<URL>& refusedImages) {
  Refusal refusal;
  std::set<PhotosAssetLocalIdentifier> seen;
  for (const auto& url : refusedImages) {
    // Tested before the identifier lookup, so that a Shared with You file gets its own advice and
    // does not enter the list of assets.
    if (isInPhotosSyndicationScope(url)) {
      refusal.hasSharedWithYou = true;
      continue;
    }
    auto asset = refusedFileAssetIdentifier(url);
    if (!asset) {
      refusal.hasUnrecognised = true;
      continue;
    }
    // insert reports false for an identifier already seen, so two files of the same asset yield
    // one entry. The set takes a copy before the original is moved into the list.
    if (seen.insert(*asset).second) refusal.assets.push_back(std::move(*asset));
  }
  return refusal;
}

// Sends `action` unless the effect was cancelled.
void sendIfRunning(const Send<Action>& send, Action action) {
  if (!isCancelled()) send(std::move(action));
}

// Answers a request that lost images to screening: refused files that stand for photo assets are
// imported as those assets, one alert at most tells of the rest, and the URLs that were kept are
// requested again. With /tmp/a.jpg and a kept b.jpg, where /tmp is a temporary directory, the
// alert comes first, followed by a requestImport with b.jpg alone.
Effect<Action> refusalEffect(ScreenedImportRequest screened, CreateImportOption option) {
  const Refusal refusal = describeRefusal(screened.refusedImages);
  return Effect<Action>::run(
      [refusal, request = std::move(screened.request), option,
       photos = dependency<PhotosLibraryClient>()](Send<Action> send) {
        // Holds a single alert: Shared with You goes before unrecognised files, and denied photo
        // access later replaces either.
        std::optional<Action> alert;
        if (refusal.hasSharedWithYou)
          alert = F::sharedWithYouFilesNotAdded{};
        else if (refusal.hasUnrecognised)
          alert = F::excludedFilesNotAdded{};

        if (!refusal.assets.empty()) {
          if (!isPhotosAccessGranted(photos.requestAuthorization())) {
            alert = F::photosLibraryAccessDenied{};
          } else {
            const auto types = photos.mediaTypes(refusal.assets);
            std::vector<PhotosAssetLocalIdentifier> images;
            bool missing = false;
            // An asset without an entry is missing from the library. One that is found but is not
            // an image is left out without counting as missing.
            for (const auto& asset : refusal.assets) {
              const auto found = types.find(asset);
              if (found == types.end())
                missing = true;
              else if (found->second == PhotosAssetMediaType::image)
                images.push_back(asset);
            }
            // Goes straight to the batch: assets have no URLs that could be screened or lie on a
            // card.
            if (!images.empty())
              sendIfRunning(send, F::createImportBatch{ApplePhotosImportRequest{std::move(images)}, option});
            // Missing assets do not displace an alert that is already set.
            if (!alert && missing) alert = F::excludedFilesNotAdded{};
          }
        }
        if (alert) sendIfRunning(send, *alert);
        // Sent last, as a new request. The refused URLs are gone from it, so the next pass finds
        // nothing to refuse and moves on to the card check.
        if (!isEmptyImportRequest(request)) sendIfRunning(send, F::requestImport{request, option});
      },
      [](std::exception_ptr error, Send<Action>) { reportUnlessCancelled(error); });
}

Effect<Action> cardCheck(ImportRequest request, CreateImportOption option) {
  return Effect<Action>::run(
      [request = std::move(request), option, volumes = dependency<SourceVolumeClient>()](Send<Action> send) {
        std::vector<SourceVolume> mounted;
        try {
          mounted = volumes.mountedVolumes();
        } catch (const CancellationError&) {
          throw;
        } catch (...) {
          // Without the volume list the request is imported unchecked.
          sendIfRunning(send, F::createImportBatch{request, option});
          return;
        }
        std::vector<URL> cards;
        for (const auto& volume : mounted)
          if (volume.isCameraCard) cards.push_back(volume.url);
        // One URL on a camera card is enough: the whole request gives way to the transfer window
        // and no batch is made, even if the other files lie elsewhere. Photo-library requests have
        // no URLs and pass straight through.
        for (const auto& url : importRequestURLs(request)) {
          for (const auto& card : cards) {
            if (!liesWithin(url, card)) continue;
            sendIfRunning(send, F::delegate{F::Delegate{F::Delegate::didRequestOpenTransferWindow{}}});
            return;
          }
        }
        sendIfRunning(send, F::createImportBatch{request, option});
      },
      [](std::exception_ptr error, Send<Action>) { reportUnlessCancelled(error); });
}

}  // namespace

std::vector<URL> importRequestURLs(const ImportRequest& request) {
  return std::visit(
      [](const auto& payload) -> std::vector<URL> {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, FilesImportRequest> || std::is_same_v<P, FilesDragAndDropImportRequest> ||
                      std::is_same_v<P, TransferImportRequest>) {
          return payload.urls;
        } else if constexpr (std::is_same_v<P, LightroomClassicCatalogImportRequest>) {
          return {payload.url};
        } else if constexpr (std::is_same_v<P, LightroomCatalogPhotosImportRequest>) {
          std::vector<URL> urls;
          for (const auto& file : payload.files) urls.push_back(file.url);
          return urls;
        } else if constexpr (std::is_same_v<P, TransferWatchRequest>) {
          return {payload.folder};
        } else if constexpr (std::is_same_v<P, TransferCopyRequest>) {
          return {payload.destination.url()};
        } else if constexpr (std::is_same_v<P, WatchedFolderRequest>) {
          return {payload.folder.url()};
        } else {
          // Stops the build when a new payload type is added without a branch, instead of treating
          // it as having no URLs.
          static_assert(std::is_same_v<P, ApplePhotosImportRequest>);
          return {};
        }
      },
      request.payload);
}

bool isEmptyImportRequest(const ImportRequest& request) {
  if (const auto* photos = request.as<ApplePhotosImportRequest>()) return photos->assetLocalIdentifiers.empty();
  const auto urls = importRequestURLs(request);
  // none_of is true for an empty range, so a request without any URLs is empty as well.
  return std::none_of(urls.begin(), urls.end(),
                      [](const URL& url) { return RootURL::fromRawValue(url.absoluteString()).has_value(); });
}

bool liesWithin(const URL& url, const URL& folder) {
  if (!url.isFileURL() || !folder.isFileURL()) return false;
  // The URL is standardized but the folder is not, so a caller has to pass a folder whose
  // components are already in that form. Comparing whole components keeps /Volumes/CARD2/a.jpg out
  // of /Volumes/CARD, which a comparison of plain text would let in.
  const auto components = url.standardized().pathComponents();
  const auto prefix = folder.pathComponents();
  // The size test has to come first: std::equal reads as many components as the prefix has and
  // would run past the end of a shorter path.
  return prefix.size() <= components.size() && std::equal(prefix.begin(), prefix.end(), components.begin());
}

ScreenedImportRequest removeUnaddableFiles(const ImportRequest& request, const std::vector<URL>& temporaryDirectories) {
  // Starts from a copy of the request and edits its URL list in place, so the payload's other
  // fields survive.
  ScreenedImportRequest screened{request, {}};
  auto screen = [&](std::vector<URL>& urls) {
    std::vector<URL> kept;
    for (auto& url : urls) {
      const auto components = url.standardized().pathComponents();
      const bool refused =
          url.isFileURL() &&
          (insidePhotosLibrary(url, components) ||
           std::any_of(temporaryDirectories.begin(), temporaryDirectories.end(),
                       [&](const URL& folder) { return liesWithin(url, folder); }));
      if (!refused) {
        // A refused URL that is neither an image nor a folder ends up in neither list and is
        // dropped without an alert.
        kept.push_back(std::move(url));
      } else if (isImageFile(url) || isFolder(url)) {
        screened.refusedImages.push_back(std::move(url));
      }
    }
    urls = std::move(kept);
  };
  // At most one of these two matches; any other payload keeps its URLs unscreened.
  if (auto* files = std::get_if<FilesImportRequest>(&screened.request.payload)) screen(files->urls);
  if (auto* drop = std::get_if<FilesDragAndDropImportRequest>(&screened.request.payload)) screen(drop->urls);
  return screened;
}

std::optional<PhotosAssetLocalIdentifier> refusedFileAssetIdentifier(const URL& url) {
  // The URL itself is tried first; the lookup in this machine's library folder follows only if it
  // names no asset.
  if (auto identifier = photosAssetLocalIdentifier(url)) return identifier;
  return photosLibraryFolderAssetIdentifier(photosLibraryFolder(), url);
}

void reportUnlessCancelled(const std::exception_ptr& error, std::source_location location) {
  try {
    // Rethrowing is how the type behind the pointer is found, so the pointer must not be null. The
    // default location is taken at the call, so a report names the caller and not this function.
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(describeError(std::current_exception()), location);
  }
}

bool isPhotosAccessGranted(PhotosAuthorizationStatus status) {
  // Limited access counts as granted.
  return status == PhotosAuthorizationStatus::authorized || status == PhotosAuthorizationStatus::limited;
}

Effect<Action> reduceRequestImport(F::State&, const F::requestImport& action) {
  // Writes nothing itself: both effects lead to createImportBatch, and the state is not used. If
  // screening emptied the request without noting any refused images, it still goes to the card
  // check, and reduceCreateImportBatch then drops it.
  ScreenedImportRequest screened = removeUnaddableFiles(action.request, dependency<TemporaryDirectoriesKey>());
  if (!screened.refusedImages.empty()) return refusalEffect(std::move(screened), action.option);
  return cardCheck(std::move(screened.request), action.option);
}

Effect<Action> reduceCreateImportBatch(F::State& state, const F::createImportBatch& action) {
  if (isEmptyImportRequest(action.request)) return Effect<Action>::none();
  std::optional<std::int64_t> batchId;
  try {
    // The new group and its batch are inserted in the same write, and the batch takes its group id
    // from the insert before it. With an option that names no group, the id stays empty.
    batchId = dependency<DefaultDatabaseKey>().write([&](Connection& connection) -> std::optional<std::int64_t> {
      std::optional<std::int64_t> groupId;
      bool didCreateGroup = false;
      if (const auto* group = std::get_if<CreateImportOption::AddToGroup>(&action.option.value)) {
        groupId = group->groupId;
      } else if (std::holds_alternative<CreateImportOption::AddToNewGroup>(action.option.value)) {
        ProjectGroup::Draft draft;
        draft.projectId = state.projectId;
        // The name is formed from the request and the injected clock, so a test can fix the time.
        draft.name = action.request.groupName(dependency<DateGenerator>().now());
        draft.position = 0;
        draft.isTargetGroup = false;
        groupId = insert(connection, draft);
        didCreateGroup = true;
      }
      ImportBatch::Draft batch;
      batch.projectId = state.projectId;
      batch.defaultProjectGroupId = groupId;
      batch.status = ImportBatchStatus::notStarted;
      batch.request = action.request;
      // Records whether the group was made for this batch, which the group id alone would not
      // tell.
      batch.didCreateGroup = didCreateGroup;
      return insert(connection, batch);
    });
  } catch (...) {
    // A failed write is reported and ends here, so the parent does not hear of a batch that was
    // not stored.
    reportUnlessCancelled(std::current_exception());
    return Effect<Action>::none();
  }
  // An insert that returns no id is not announced either, since the delegate message needs one.
  if (!batchId) return Effect<Action>::none();
  return Effect<Action>::send(F::delegate{F::Delegate{F::Delegate::didCreateImportBatch{*batchId}}});
}

}  // namespace pelora
