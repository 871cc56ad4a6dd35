// The proxy files the system refused to have made for now, made once it
// allows it.
//
// When the system refuses the proxy encoder or decoder its threads (a limit
// on processes, Concurrency/SystemRefusal.h), or the proxy cache's disk has
// no room for the files (URL/FileError.h), a photo is left without its
// proxy files: an import's or a regeneration's, or the one a display read,
// which then shows a picture made in memory from the source. Nothing else
// asks for those files while the session lasts, so each refusal is noted
// here, by photo (one entry for all its refusals), and the files are written
// in the background a pause after it: 5 s, doubling up to 30 s while the
// system refuses them again, and sooner once a thread starts after a refused
// one (Clocks/RefusalRetry.h). The writes run at background priority, each
// admitted to a decode slot before it is dispatched: the first of a round
// alone (what one write's threads find free while a limit holds, several
// would not), then, once one is written, at most `window` at once; a round
// ends at the first refusal. They go through the proxy client, which joins a
// write of the same photo already running and skips the files that exist. Once a photo's files
// are written, the pictures its displays made without them leave the memory
// tiers, so that the displays' next reads take the files.
//
// A photo is forgotten once its files are written or cannot be (its source
// is gone, or has changed since a display's picture was made: the display
// asks anew), and when the project it was refused in goes away: the
// database that was the overridden default one at the refusal, a project's,
// has closed. At most `photoLimit` photos are kept, the one noted longest ago
// forgotten first; its files are made when a display next reads them or the
// project is next opened.
//
// The writes run with the clients in effect when the record was built (the
// decoders, the decode limiter, the proxy files, the clock) and under the
// observer that watched its building, not in the scope of the work that was
// refused, which they must not keep alive.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Clocks/RefusalRetry.h"
#include "Concurrency/Blocking.h"
#include "Dependencies/Dependencies.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainProxyCache.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainService.h"

namespace pelora {

class RefusedProxies : public std::enable_shared_from_this<RefusedProxies> {
 public:
  static constexpr std::size_t photoLimit = 1000;
  static constexpr std::int64_t window = 8;
  static constexpr RefusalRetry::Pauses pauses{
      .first = std::chrono::seconds(5), .longest = std::chrono::seconds(30), .endsWhenThreadsStart = true};

  // Over `natives` (its source cache and memory tiers); the clients are
  // those in effect now.
  static std::shared_ptr<RefusedProxies> make(NativeDomainService natives);
  ~RefusedProxies();
  RefusedProxies(const RefusedProxies&) = delete;
  RefusedProxies& operator=(const RefusedProxies&) = delete;

  // The generation of a photo's proxies was refused.
  void generationRefused(const GenerateNativeDomainDiskProxiesRequest& request);
  // A display's picture was made without its file.
  void madeUnstored(const NativeDomainProxyCache::UnstoredProxy& unstored);

  // The photos whose files wait.
  std::size_t count() const;

  // For `make`.
  RefusedProxies(NativeDomainService natives, DependencyValues clients);

 private:
  // What waits of one photo.
  struct Photo {
    // The import's or the regeneration's proxies.
    std::optional<GenerateNativeDomainDiskProxiesRequest> generation;
    // The files displays read, one request per input type and version.
    std::vector<NativeDomainDiskProxyWriteRequest> writes;
    // The pictures displays made without those files, one per key.
    std::vector<NativeDomainProxyCache::UnstoredProxy> unstored;
    // The project database the last refusal was noted in, when overridden.
    std::optional<std::weak_ptr<void>> project;
    std::uint64_t noted = 0;  // when it was last noted
  };
  enum class Outcome { written, refused, cancelled, failed };

  // Notes `change` for the photo and has the files written after a pause.
  template <class Change>
  void note(const ImageSourceReference& reference, Change&& change);
  // One round over the photos noted, oldest first; on the follower.
  void writeAgain();
  Outcome write(const ImageSourceReference& reference, const Photo& photo) const;
  // Forgets the photo unless it was noted again after `noted`.
  void forget(const ImageSourceReference& reference, std::uint64_t noted);

  NativeDomainService natives_;
  DependencyValues clients_;
  // Whatever watched the work when the record was built (a test's tracker).
  std::shared_ptr<BlockingObserver> observer_;
  RefusalRetry retry_;
  mutable std::mutex mutex_;
  std::unordered_map<ImageSourceReference, Photo> photos_;
  std::uint64_t notes_ = 0;
  bool toldOfLimit_ = false;
  std::optional<Task<void>> follower_;
};

}  // namespace pelora
