// Proxy files on disk: where the file of a request lies, and reading and
// writing one file. A file's existence is the cache entry; there is no index.
//
// The name of a request's file: K1 = its file-cache key (SHA-256 of
// {"request":R,"size":S}), N = the key text of K1, leaf = N.<extension>, and
// the leaf sharded two levels deep by its own key text H:
// <folder>/H[0..2]/H[2..4]/H[4..64].<extension>.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Image.h"
#include "NativeDomainRenderingProxyClient/ProxyFileCoding.h"
#include "NativeDomainRenderingProxyClient/ProxyRequests.h"
#include "URL/URL.h"

namespace pelora {

class BitmapDiskCache {
 public:
  using Request = NativeDomainDiskProxyReadRequest;

  // The reader's and the writer's content types must be equal (a runtime
  // issue and std::logic_error otherwise).
  BitmapDiskCache(URL cacheDirectoryUrl, std::shared_ptr<const FileReader> reader,
                  std::shared_ptr<const FileWriter> writer);

  const URL& cacheDirectoryUrl() const { return cacheDirectoryUrl_; }
  const FileReader& reader() const { return *reader_; }
  const FileWriter& writer() const { return *writer_; }

  // Throws what the request key throws.
  URL url(const Request& request) const;
  // The image of the request's file; null when there is none. A file that
  // exists but does not decode (cut short by a crash, damaged) is removed,
  // so that the next write makes it again.
  ImagePtr read(const Request& request) const;
  // Writes the file unless it exists (an existing proxy is never replaced).
  // The file appears under its name complete or not at all: it is written
  // under a temporary name in the same folder and renamed into place. When
  // the folder disappears meanwhile (a cleanup), it is made again and the
  // write tried once more. Throws the file system's and the writer's errors;
  // no room for the file or its folder (a full disk, a full quota) throws
  // FileError (fileWriteOutOfSpace).
  void write(const Bitmap& bitmap, const Request& request) const;
  // Whether the files of all requests exist (true for none).
  bool hasFiles(const std::vector<Request>& requests) const;

 private:
  URL cacheDirectoryUrl_;
  std::shared_ptr<const FileReader> reader_;
  std::shared_ptr<const FileWriter> writer_;
};

// Whether a photographer waits for the proxies being written: `background`
// encodes them at a lowered thread priority, each picture once the
// interactive renders pause; `foreground` once the frames then in flight
// have ended (ImageEngine/ImageContext.h, AwaitedWork).
enum class ProxyWritePriority { foreground, background };

// Writes the proxies of `image` (already in its storage encoding) for each
// request in order: scaled to the request's size with Lanczos, rendered to
// 10 bits by `renderer`, written by `cache`. Sizes whose file exists are
// neither rendered nor written. In the background the proxies leave room on
// their disk (5 % of it, from 16 MiB to 1 GiB): with less, none is rendered
// and the write fails as a full disk does (a FileError
// `fileWriteOutOfSpace`). Each size's file is written while the next
// size renders and is encoded, so the encodes of a photo overlap; but a last
// size of kProxyTiledMinimumPixels or more (a large photo's native proxy) is
// rendered once the files before it are written, with the render scratch
// they left given back, so that its render and coding meet none of theirs. Throws
// CancellationError before a size when the running task is cancelled; a
// failed write is thrown once every write has ended, and the files written
// stay. `rendered`, when given, is called on the calling thread once every
// missing size is rendered, before the writes still under way are waited
// for (not after a failed or cancelled render, nor when nothing is missing).
// `image` is let go once the last size is rendered: where the caller holds
// it no longer, its decode is freed before the largest proxy is encoded.
void writeProxies(const BitmapDiskCache& cache, const BitmapRenderer& renderer, ImagePtr image,
                  const std::vector<NativeDomainDiskProxyReadRequest>& requests,
                  ProxyWritePriority priority = ProxyWritePriority::foreground,
                  const std::function<void()>& rendered = {});

}  // namespace pelora
