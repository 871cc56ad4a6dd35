#include "PhotoDisplayFeature/UnreadablePhotos.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DisplayImage/DisplayImage.h"
#include "FileWatching/FolderTreeWatch.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/UnreadableImageFile.h"

namespace pelora {

namespace {

std::string unreadableSourceText(const ImageSourceReference& source) {
  if (const auto* file = source.file()) return file->url.absoluteString();
  const auto* asset = source.photosAsset();
  return "asset:" + asset->localIdentifier.rawValue + "_" + asset->contentType.identifier();
}

const Logger& unreadableLogger() {
  static const Logger logger("UnreadablePhotos");
  return logger;
}

// The files of the photos noted unreadable, each watched until it changes
// and keeps still (see the header): one watch per folder, of its own items.
// Process-wide, as the notes it serves, and never destroyed (its watches
// may still be ending while the statics go); it holds nothing once no noted
// file is left to watch.
class NotedFileWatches : public std::enable_shared_from_this<NotedFileWatches> {
 public:
  static const std::shared_ptr<NotedFileWatches>& shared() {
    static const auto* const watches = new std::shared_ptr<NotedFileWatches>(std::make_shared<NotedFileWatches>());
    return *watches;
  }

  // Watches the file at `path`, whose photo `source` is noted in `photos`
  // by a read that began at `readFrom`; `mainQueue` runs the forgetting.
  void watch(const std::string& path, const Shared<UnreadablePhotos>& photos, const ImageSourceReference& source,
             std::shared_ptr<Scheduler> mainQueue, std::chrono::system_clock::time_point readFrom) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::unique_ptr<FolderTreeWatch> made;
    bool alreadyWatched = false;
    std::unique_ptr<FolderTreeWatch> ended;
    {
      const std::lock_guard lock(mutex_);
      Folder& entry = folders_[folder];
      // Noted again: a change already seen still forgets the note.
      const auto [file, added] = entry.files.try_emplace(path, File{photos, source, mainQueue, ++serials_});
      if (!added) {
        file->second.photos = photos;
        file->second.source = source;
        file->second.mainQueue = std::move(mainQueue);
      }
      // A watch whose folder went (deleted, its volume unmounted) reports
      // nothing more: the folder is watched anew.
      if (entry.watch && !entry.watch->isWatching()) ended = std::move(entry.watch);
      if (entry.watch) alreadyWatched = true;
    }
    ended.reset();
    if (alreadyWatched) {
      changedSince(folder, path, readFrom);
      return;
    }
    try {
      const std::weak_ptr<NotedFileWatches> weak = weak_from_this();
      made = std::make_unique<FolderTreeWatch>(
          folder,
          FolderTreeWatch::Handlers{
              .onFolderChanged =
                  [weak, folder] {
                    // Events were lost: any of its files may have changed.
                    if (const auto self = weak.lock()) self->changed(folder, std::nullopt);
                  },
              .onItemChanged =
                  [weak, folder](const std::string& item) {
                    if (const auto self = weak.lock()) self->changed(folder, item);
                  },
              .onItemMoved =
                  [weak, folder](const std::string& from, const std::string& to) {
                    if (const auto self = weak.lock()) {
                      self->changed(folder, from);
                      self->changed(folder, to);
                    }
                  }},
          FolderTreeWatch::Depth::contents);
    } catch (const std::exception& error) {
      // A folder that cannot be watched: the photo shows again when it is
      // next rendered anew.
      unreadableLogger().notice("The folder of an unreadable photo is not watched: %s", error.what());
      const std::lock_guard lock(mutex_);
      folders_.erase(folder);
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      const auto found = folders_.find(folder);
      if (found != folders_.end() && !found->second.watch) found->second.watch = std::move(made);
    }
    changedSince(folder, path, readFrom);
  }

  // The photo's note went otherwise (a picture was made): its file needs no
  // watch.
  void unwatch(const std::string& path) {
    std::unique_ptr<FolderTreeWatch> ended;
    {
      const std::lock_guard lock(mutex_);
      const std::string folder = std::filesystem::path(path).parent_path().string();
      const auto found = folders_.find(folder);
      if (found == folders_.end()) return;
      found->second.files.erase(path);
      if (found->second.files.empty()) {
        ended = std::move(found->second.watch);
        folders_.erase(found);
      }
    }
  }

 private:
  struct File {
    Shared<UnreadablePhotos> photos;
    ImageSourceReference source;
    std::shared_ptr<Scheduler> mainQueue;
    std::uint64_t serial;        // its own among the files noted at this path over time
    Clock::Instant changedAt{};  // of its last change, on the main queue's clock
    bool checkPending = false;   // one look at the quiet at a time, however often it changes
  };
  struct Folder {
    std::map<std::string, File> files;
    std::unique_ptr<FolderTreeWatch> watch;
  };

  // A file that changed after its failed read began and before its watch
  // did (a copy that ended meanwhile) is taken as changed then: the read may
  // have seen it half written. The kernel stamps a change with a clock that
  // moves a tick at a time, up to 10 ms behind: a change that close before
  // the read counts too. One older is what the read saw.
  void changedSince(const std::string& folder, const std::string& path, std::chrono::system_clock::time_point readFrom) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return;
    const auto changedAt = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_ctim.tv_sec) + std::chrono::nanoseconds(status.st_ctim.tv_nsec)));
    if (changedAt >= readFrom - std::chrono::milliseconds(10)) changed(folder, path);
  }

  // On the watch's thread: `item` of `folder` changed (none: any may have).
  // A file written on and on (a copy, a download) changes many times a
  // second: each change only moves the time of its last one, and a single
  // look at the quiet waits on the main queue.
  void changed(const std::string& folder, const std::optional<std::string>& item) {
    const std::lock_guard lock(mutex_);
    const auto found = folders_.find(folder);
    if (found == folders_.end()) return;
    for (auto& [path, file] : found->second.files) {
      if (item && *item != path) continue;
      file.changedAt = file.mainQueue->now();
      if (file.checkPending) continue;
      file.checkPending = true;
      lookAtTheQuiet(path, file, unreadablePhotoQuietPeriod);
    }
  }

  // Under the lock: looks at the quiet of the file at `path` `after` from
  // now, on its main queue.
  void lookAtTheQuiet(const std::string& path, const File& file, Clock::Duration after) {
    const std::weak_ptr<NotedFileWatches> weak = weak_from_this();
    file.mainQueue->scheduleAfter(after, [weak, path, serial = file.serial] {
      if (const auto self = weak.lock()) self->keptStill(path, serial);
    });
  }

  // On the main queue: once the file at `path` has kept still for the
  // quiet period since its last change, its note is forgotten; until then
  // it is looked at again when that period would end.
  void keptStill(const std::string& path, std::uint64_t serial) {
    std::optional<File> still;
    std::unique_ptr<FolderTreeWatch> ended;
    {
      const std::lock_guard lock(mutex_);
      const std::string folder = std::filesystem::path(path).parent_path().string();
      const auto found = folders_.find(folder);
      if (found == folders_.end()) return;
      const auto file = found->second.files.find(path);
      if (file == found->second.files.end() || file->second.serial != serial) return;
      const Clock::Duration quiet = file->second.mainQueue->now() - file->second.changedAt;
      if (quiet < unreadablePhotoQuietPeriod) {
        lookAtTheQuiet(path, file->second, unreadablePhotoQuietPeriod - quiet);
        return;
      }
      still = std::move(file->second);
      found->second.files.erase(file);
      if (found->second.files.empty()) {
        ended = std::move(found->second.watch);
        folders_.erase(found);
      }
    }
    unreadableLogger().info("An unreadable photo's file changed: %s", path.c_str());
    still->photos.withLock([&](UnreadablePhotos& photos) { photos.note(still->source, std::nullopt); });
  }

  std::mutex mutex_;
  std::map<std::string, Folder> folders_;
  std::uint64_t serials_ = 0;
};

}  // namespace

std::optional<std::string> UnreadablePhotos::sentence(const ImageSourceReference& source) const {
  const std::string text = unreadableSourceText(source);
  const auto found = std::find_if(photos.begin(), photos.end(), [&](const Photo& photo) { return photo.source == text; });
  if (found == photos.end()) return std::nullopt;
  return found->sentence;
}

bool UnreadablePhotos::note(const ImageSourceReference& source, const std::optional<std::string>& sentence) {
  const std::string text = unreadableSourceText(source);
  const auto found = std::find_if(photos.begin(), photos.end(), [&](const Photo& photo) { return photo.source == text; });
  if (!sentence) {
    if (found == photos.end()) return false;
    photos.erase(found);
    return true;
  }
  if (found == photos.end()) {
    photos.push_back({text, *sentence});
    return true;
  }
  if (found->sentence == *sentence) return false;
  found->sentence = *sentence;
  return true;
}

Shared<UnreadablePhotos> sharedUnreadablePhotos() {
  return Shared<UnreadablePhotos>(SharedKey::inMemory("unreadablePhotos"), UnreadablePhotos{});
}

std::optional<DisplayRenderResponse> renderNotingOutcome(
    const ImageSourceReference& source, const std::function<std::optional<DisplayRenderResponse>()>& render) {
  const Shared<UnreadablePhotos> unreadable = sharedUnreadablePhotos();
  const auto readFrom = std::chrono::system_clock::now();
  std::optional<DisplayRenderResponse> response;
  try {
    response = render();
  } catch (...) {
    const auto sentence = unreadableImageFileSentence(std::current_exception());
    if (!sentence) throw;
    if (unreadable.read([&](const UnreadablePhotos& photos) { return photos.sentence(source) != sentence; }))
      unreadable.withLock([&](UnreadablePhotos& photos) { photos.note(source, sentence); });
    if (const auto* file = source.file())
      NotedFileWatches::shared()->watch(file->url.fileSystemPath(), unreadable, source, dependency<MainQueueKey>(),
                                        readFrom);
    throw DisplayImageSourceUnreadableError(*sentence);
  }
  // Most renders are of photos never noted: a look, not a write.
  if (response && unreadable.read([&](const UnreadablePhotos& photos) { return photos.sentence(source).has_value(); })) {
    unreadable.withLock([&](UnreadablePhotos& photos) { photos.note(source, std::nullopt); });
    if (const auto* file = source.file()) NotedFileWatches::shared()->unwatch(file->url.fileSystemPath());
  }
  return response;
}

PELORA_SHARED_INSTANTIATE(UnreadablePhotos)

}  // namespace pelora
