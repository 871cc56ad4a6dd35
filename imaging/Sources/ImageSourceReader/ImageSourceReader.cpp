/*
 * Resolves references to photos, opens them as local files and fetches the photo library's
 * thumbnails. Resolving inspects a file on disk, or checks that an asset has the wanted resource.
 * Opening answers a file source at once, while an asset is written into a new folder on a task
 * that reports through the returned stream. The opened file object then owns that folder, and its
 * destructor deletes it. The library client is looked up anew for each operation.
 */
#include "ImageSourceReader/ImageSourceReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <system_error>

#include "Coding/UUID.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

ImageSourceFile::ImageSourceFile(ImageSource source, URL url, std::optional<URL> temporaryDirectory)
    : source(std::move(source)), url(std::move(url)), temporaryDirectory(std::move(temporaryDirectory)) {}

// Runs when the last shared reference goes, so a path taken from `url` must not outlive the
// object. The error-code form of `remove_all` reports failure without throwing, since an exception
// leaving a destructor would end the program.
ImageSourceFile::~ImageSourceFile() {
  if (!temporaryDirectory) return;
  std::error_code ignored;
  std::filesystem::remove_all(temporaryDirectory->fileSystemPath(), ignored);
}

ImageSourceFileRef ImageSourceFile::fromFileURL(const URL& url) {
  return std::make_shared<const ImageSourceFile>(imageSourceFromFileURL(url), url);
}

ImageSourceFileRef ImageSourceFile::fromFileURL(const URL& url, std::string version) {
  return std::make_shared<const ImageSourceFile>(ImageSource::fromFileURL(url, std::move(version)), url);
}

ImageFileSource imageFileSourceFromFileURL(const URL& url) {
  const std::string path = url.fileSystemPath();
  // Looked at through a descriptor opened without waiting: a folder, a FIFO
  // or a loop of links in the photo's place, or a file that may not be
  // read, is said at once (PhotoFileError), and whatever renders the photo
  // says so rather than waiting on it.
  struct stat status {};
  // The temporary from `openPhoto` lives to the end of this condition, so its descriptor is still
  // valid during the call. Asking the descriptor rather than the path describes the very file that
  // was opened, even if the path is replaced meanwhile.
  if (::fstat(UserFile::openPhoto(path).descriptor(), &status) != 0) throw FileError::fromErrno(errno, path);
  // 1000 s and 500000000 ns give 1000.5, which the version text cuts to 1000.
  const double modified = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
  auto version = fileVersionText(url.lastPathComponent(),
                                 FileIdentifier{static_cast<std::uint64_t>(status.st_dev),
                                                static_cast<std::uint64_t>(status.st_ino)},
                                 static_cast<std::uint64_t>(status.st_size), modified);
  // Goes by the name alone: the contents are not looked at.
  auto type = UTType::fromFilenameExtension(url.pathExtension(), UTType::data());
  return {url, std::move(version), std::move(type)};
}

// A missing asset (no list) and an asset without a match (even an empty list) give different
// errors. With a HEIC photo and a JPEG alternate, a source asking for JPEG passes over the first
// and gets the second.
PhotosAssetResource fetchResource(const PhotosAssetSource& source, const PhotosLibraryClient& library) {
  const auto resources = library.assetResources(source.localIdentifier);
  if (!resources) throw PhotosAssetError::assetNotFound(source.localIdentifier);
  for (const auto& resource : *resources) {
    if (resource.type != PhotosAssetResourceType::photo && resource.type != PhotosAssetResourceType::alternatePhoto)
      continue;
    const UTType type(resource.uniformTypeIdentifier);
    if (type.isDeclared() && type == source.contentType) return resource;
  }
  throw PhotosAssetError::resourceNotFound(source);
}

ImageSource ImageSourceReader::resolve(const ImageSourceReference& reference) const {
  if (const auto* file = reference.file()) return imageSourceFromFileURL(file->url);
  const auto& asset = *reference.photosAsset();
  PhotosAssetSource source{asset.localIdentifier, asset.contentType};
  // Called only for its exceptions. The resource found is dropped, so opening the source looks it
  // up again.
  fetchResource(source, dependency<PhotosLibraryClient>());
  return ImageSource::photosAsset(std::move(source));
}

namespace {

using Progress = std::function<void(double)>;

// The library's name for a resource is data from outside: only its last
// component is used, so a name holding "/" or ".." cannot place the file
// outside the new folder.
std::filesystem::path safeFileName(const std::string& name) {
  // "a/b.jpg" gives "b.jpg" and "a/" gives an empty name, but ".." comes back unchanged, hence the
  // checks below.
  const std::filesystem::path last = std::filesystem::path(name).filename();
  if (last.empty() || last == "." || last == "..") return "resource";
  return last;
}

ImageSourceFileRef openAsset(const ImageSource& source, const PhotosAssetSource& asset, bool networkAllowed,
                             const Progress& progress) {
  const auto library = dependency<PhotosLibraryClient>();
  // A new name for each opening keeps two openings of one asset apart, so each can delete its own
  // folder.
  const auto directory = std::filesystem::temp_directory_path() / UUID::random().uuidString();
  std::filesystem::create_directories(directory);  // throws: nothing else is done
  try {
    const auto resource = fetchResource(asset, library);
    const auto target = directory / safeFileName(resource.originalFilename);
    // Progress reported after the write finished is not forwarded.
    auto finished = std::make_shared<std::pair<std::mutex, bool>>();
    library.writeResourceData(asset.localIdentifier, resource, target, networkAllowed,
                              [finished, progress](double fraction) {
                                // Held while `progress` runs, so setting the flag below waits for
                                // a report in flight. No `Downloading` event can therefore follow
                                // `Opened`.
                                std::lock_guard lock(finished->first);
                                if (!finished->second) progress(fraction);
                              });
    {
      std::lock_guard lock(finished->first);
      finished->second = true;
    }
    return std::make_shared<const ImageSourceFile>(source, URL::fileURL(target.string(), false),
                                                   URL::fileURL(directory.string(), true));
  } catch (...) {
    // Until the file object exists, nothing else would remove the folder. Removal errors are
    // dropped so that the first exception is the one rethrown.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    throw;
  }
}

}  // namespace

AsyncStream<ImageSourceEvent> ImageSourceReader::open(const ImageSource& source) const {
  auto [stream, continuation] = AsyncStream<ImageSourceEvent>::makeStream();
  if (const auto* f = source.file()) {
    // A file is there to read already: answered at once, with no task that
    // would hold the reader up while the pool waits for a thread.
    continuation.yield({ImageSourceEvent::Opened{std::make_shared<const ImageSourceFile>(source, f->url)}});
    continuation.finish();
    return std::move(stream);
  }
  // Copied out so that the task does not depend on the reader, which may be gone by the time it
  // runs.
  const bool networkAllowed = isNetworkAccessAllowed;
  Task<void> task([source, continuation, networkAllowed] {
    try {
      ImageSourceFileRef file;
      if (const auto* f = source.file()) {
        file = std::make_shared<const ImageSourceFile>(source, f->url);
      } else {
        file = openAsset(source, *source.photosAsset(), networkAllowed, [continuation](double fraction) {
          continuation.yield({ImageSourceEvent::Downloading{fraction}});
        });
      }
      continuation.yield({ImageSourceEvent::Opened{std::move(file)}});
      continuation.finish();
    } catch (...) {
      continuation.finish(std::current_exception());
    }
  });
  continuation.onTermination([task](AsyncStreamTermination) { task.cancel(); });
  return std::move(stream);
}

ImagePtr assetThumbnail(const PhotosAssetReference& reference, int maxPixelSize, bool isNetworkAccessAllowed) {
  const auto library = dependency<PhotosLibraryClient>();
  // Checked first because a null image alone could not tell a missing asset from one without a
  // picture.
  if (!library.assetResources(reference.localIdentifier))
    throw PhotosAssetError::assetNotFound(reference.localIdentifier);

  // One answer wins: the first result, or cancellation.
  struct State {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool answered = false;
    ImagePtr image;
  };
  // Shared with the handler, which may still be called after this function has returned.
  auto state = std::make_shared<State>();
  const std::int32_t request =
      library.requestImage(reference.localIdentifier, maxPixelSize, isNetworkAccessAllowed, [state](ImagePtr image) {
        std::lock_guard lock(state->mutex);
        // A null image counts as an answer too, and later calls change nothing.
        if (state->answered) return;
        state->answered = true;
        state->image = std::move(image);
        state->changed.notify_all();
      });
  // Locked only after the request is made: a handler called from within `requestImage` takes the
  // same mutex.
  std::unique_lock lock(state->mutex);
  const auto token = currentStopToken();
  // Gives the predicate's last value, so an image that arrived before the stop was noticed is
  // still returned.
  const bool answered = blockingWait([&] { return state->changed.wait(lock, token, [&] { return state->answered; }); });
  if (!answered) {
    state->answered = true;
    // Released before cancelling, in case that calls the handler on this thread. With `answered`
    // set, such a call is ignored.
    lock.unlock();
    library.cancelImageRequest(request);
    throw CancellationError();
  }
  return state->image;
}

// The network setting matters only to assets.
ImagePtr thumbnail(const ImageSourceReference& reference, int maxPixelSize, bool isNetworkAccessAllowed) {
  if (const auto* file = reference.file()) return fileThumbnail(file->url, maxPixelSize);
  return assetThumbnail(*reference.photosAsset(), maxPixelSize, isNetworkAccessAllowed);
}

}  // namespace pelora
