#include "NativeDomainRenderingProxyClient/BitmapDiskCache.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "Concurrency/Cancellation.h"
#include "Concurrency/KeptThreads.h"
#include "Concurrency/TaskLocal.h"
#include "Concurrency/Threads.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ProcessMemory.h"
#include "ImageSizing/ImageSize.h"
#include "FileCaching/FileCacheKey.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "URL/DiskRoom.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

const Logger& diskCacheLogger() {
  static const Logger log("NativeDomainRenderingProxyClient");
  return log;
}

// The threads that write an import's or a regeneration's proxies, at the
// lowered priority. Never destroyed: writes may still end while the statics go.
KeptThreads& backgroundWriters() {
  static auto* const threads = new KeptThreads({.background = true});
  return *threads;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// A name beside the final one, unique in this process and across processes,
// and not hidden, so that a leftover of a crash is listed and trimmed by
// cleanup like any proxy.
std::string temporaryPath(const std::string& finalPath) {
  static std::atomic<unsigned long> counter{0};
  return finalPath + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".partial";
}

// Whether the disk holding `folder` has less room than the proxies written
// in the background leave free (URL/DiskRoom.h). A proxy is only an
// accelerator: the project, the settings and whatever else shares the disk
// need its last bytes more, and an import's proxies that filled the disk to
// the end would take back every byte freed for them.
bool leavesTooLittleRoom(const std::filesystem::path& folder) {
  const auto room = diskRoom(folder.string());
  return room && room->available < roomToLeave(room->capacity);
}

}  // namespace

BitmapDiskCache::BitmapDiskCache(URL cacheDirectoryUrl, std::shared_ptr<const FileReader> reader,
                                 std::shared_ptr<const FileWriter> writer)
    : cacheDirectoryUrl_(std::move(cacheDirectoryUrl)), reader_(std::move(reader)), writer_(std::move(writer)) {
  if (reader_->contentType() != writer_->contentType()) {
    reportIssue("BitmapDiskCache reader and writer content types differ");
    throw std::logic_error("BitmapDiskCache reader and writer content types differ");
  }
}

URL BitmapDiskCache::url(const Request& request) const {
  const std::string key = request.fileCacheKey();
  const std::string name = fileCacheKey(key);
  const auto& type = writer_->contentType();
  const std::string extension = type.preferredFilenameExtension().value_or(type.identifier());
  return shardedFileCacheURL(cacheDirectoryUrl_.appending(name + "." + extension), 2, 2);
}

ImagePtr BitmapDiskCache::read(const Request& request) const {
  const URL location = url(request);
  const std::string path = location.fileSystemPath();
  if (!fileExists(path)) return nullptr;
  const auto start = std::chrono::steady_clock::now();
  ImagePtr image = reader_->read(location);
  if (!image) {
    std::error_code error;
    if (std::filesystem::remove(path, error)) {
      diskCacheLogger().error("Removed a proxy that does not decode: %s", path.c_str());
    }
    return nullptr;
  }
  diskCacheLogger().debug("Read image from disk: %fs (%s %s", secondsSince(start), reader_->typeName().c_str(), path.c_str());
  return image;
}

void BitmapDiskCache::write(const Bitmap& bitmap, const Request& request) const {
  const URL location = url(request);
  const std::string path = location.fileSystemPath();
  if (fileExists(path)) {
    diskCacheLogger().debug("Image exists on disk: %s", path.c_str());
    return;
  }
  const auto folder = std::filesystem::path(path).parent_path();
  const auto start = std::chrono::steady_clock::now();
  for (int attempt = 0;; ++attempt) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // No room for the shard folders is no room for the file.
    if (made == std::errc::no_space_on_device || made.value() == EDQUOT)
      throw FileError::fromErrno(made.value(), folder.string(), true);
    if (made) throw std::filesystem::filesystem_error("cannot create the proxy's folder", folder, made);
    const std::string temporary = temporaryPath(path);
    try {
      writer_->write(bitmap, URL::fileURL(temporary, false));
      std::filesystem::rename(temporary, path);
      break;
    } catch (...) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      // A cleanup removed the emptied shard folders between their creation
      // and the write: make them again, once.
      if (attempt == 0 && !std::filesystem::exists(folder, ignored)) continue;
      throw;
    }
  }
  diskCacheLogger().debug("Write image to disk: %fs (%s) %s (%s", secondsSince(start), request.description().c_str(),
                 path.c_str(), writer_->typeName().c_str());
}

bool BitmapDiskCache::hasFiles(const std::vector<Request>& requests) const {
  for (const auto& request : requests) {
    if (!fileExists(url(request).fileSystemPath())) return false;
  }
  return true;
}

void writeProxies(const BitmapDiskCache& cache, const BitmapRenderer& renderer, ImagePtr image,
                  const std::vector<NativeDomainDiskProxyReadRequest>& requests, ProxyWritePriority priority,
                  const std::function<void()>& rendered) {
  std::vector<const NativeDomainDiskProxyReadRequest*> missing;
  for (const auto& request : requests) {
    if (const auto path = cache.url(request).fileSystemPath(); fileExists(path)) {
      diskCacheLogger().debug("Image exists on disk: %s", path.c_str());
    } else {
      missing.push_back(&request);
    }
  }
  // The proxies of an import or a regeneration leave room on their disk;
  // without it nothing is rendered for files that would not be written.
  if (priority == ProxyWritePriority::background && !missing.empty() &&
      leavesTooLittleRoom(cache.cacheDirectoryUrl().fileSystemPath()))
    throw FileError::fromErrno(ENOSPC, cache.url(*missing.front()).fileSystemPath(), true);
  // Each size is rendered in turn, and its file written on another thread
  // while the next size renders: the encodes of a photo overlap, so the
  // photo takes about its renders and its largest encode rather than the sum
  // of its encodes. The last size is written here, unless in the
  // background: a thread of the task pool must keep its priority, so every
  // size is then written by one of the kept background threads, at a
  // lowered priority that the encoder's threads inherit. Kept, so that an
  // import's photos do not each start and end a thread for their writes.
  const bool background = priority == ProxyWritePriority::background;
  // A display waits for the files written in the foreground: their pictures
  // give way to the frames in flight, not to a whole drag, which would hold
  // each tile of a grid a quarter of a second.
  std::optional<AwaitedWork> awaited;
  if (!background) awaited.emplace();
  const TaskLocalContext context = TaskLocalContext::current();
  struct Write {
    std::thread thread;
    std::exception_ptr failure;
  };
  std::list<Write> writes;
  std::mutex mutex;
  std::condition_variable written;
  int backgroundWrites = 0;  // handed to the kept threads and not ended
  auto joinWrites = [&] {
    for (auto& write : writes)
      if (write.thread.joinable()) write.thread.join();
    std::unique_lock lock(mutex);
    written.wait(lock, [&] { return backgroundWrites == 0; });
  };
  try {
    for (std::size_t index = 0; index < missing.size(); ++index) {
      checkCancellation();
      const auto& request = *missing[index];
      const bool last = index + 1 == missing.size();
      ImagePtr scaled = withLanczosScaleImageSize(image, request.size);
      // A large last size (a large photo's native proxy) renders once the
      // smaller sizes are written: its render holds the decode and its
      // bitmap at once, and beside them the smaller bitmaps, their coders
      // and the scratch of their resampling took the photo's memory well
      // past that.
      const Rect extent = scaled->extent();
      if (last && index > 0 && extent.width * extent.height >= static_cast<double>(kProxyTiledMinimumPixels))
      {
        joinWrites();
        // The scratch the smaller sizes' resampling kept (bands of tens of
        // megabytes) serves none of this render's tiles.
        releaseKeptRenderScratch();
      }
      auto bitmap = std::make_shared<const Bitmap>(renderer.render(scaled, PixelFormat::rgb10));
      scaled.reset();
      if (last) image.reset();
      if (last && !background) {
        if (rendered) rendered();
        cache.write(*bitmap, request);
        break;
      }
      Write& write = writes.emplace_back();
      bool started = false;
      if (background) {
        {
          const std::lock_guard lock(mutex);
          ++backgroundWrites;
        }
        // The write counts as ended once its thread is ready for the next
        // piece, not when the body returns: the next photo's write, handed
        // over as soon as the waiter goes on, then finds that thread idle
        // instead of starting one of its own.
        started = backgroundWriters().run(
            [&, bitmap] {
              try {
                cache.write(*bitmap, request);
              } catch (...) {
                write.failure = std::current_exception();
              }
            },
            [&] {
              // Under the lock: the waiter may go as soon as it sees the count.
              const std::lock_guard lock(mutex);
              --backgroundWrites;
              written.notify_all();
            });
        if (!started) {
          const std::lock_guard lock(mutex);
          --backgroundWrites;
        }
      } else {
        started = startThread(write.thread, [&cache, &request, &write, bitmap, context] {
          const TaskLocalContext::Scope scope(context);
          const AwaitedWork awaitedHere;
          try {
            cache.write(*bitmap, request);
          } catch (...) {
            write.failure = std::current_exception();
          }
        });
      }
      if (last && rendered) rendered();
      if (!started) cache.write(*bitmap, request);
    }
  } catch (...) {
    joinWrites();
    throw;
  }
  joinWrites();
  for (const auto& write : writes)
    if (write.failure) std::rethrow_exception(write.failure);
}

}  // namespace pelora
