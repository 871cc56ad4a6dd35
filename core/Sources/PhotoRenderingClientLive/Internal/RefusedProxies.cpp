/*
 * Notes each photo whose proxy files could not be made and writes them later from one background
 * task. A refusal enters through `note`, which merges it into the photo's entry, stamps the entry
 * with a rising number and starts the follower on first use. After a pause the follower calls
 * `writeAgain`, which copies the table, runs `write` for the copies in a task group and drops an
 * entry by its outcome. The mutex guards the table, the stamp counter, the limit flag and the
 * follower, and is never held while files are written.
 */
#include "PhotoRenderingClientLive/Internal/RefusedProxies.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/TaskLocal.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "PhotoRenderingClientLive/Internal/OwnedThread.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

const Logger& refusedLog() {
  static const Logger instance("PhotoRenderingClient");
  return instance;
}

// The project the work that was refused belongs to: the database its scope
// overrides as the default one. Nothing outside a project's scope.
std::optional<std::weak_ptr<void>> currentProject() {
  // The pointer is weak so that a waiting photo does not keep its project's database open, and so
  // that `writeAgain` can see that the database is gone. No value means there was no project, and
  // such an entry never expires.
  const DependencyValues values = DependencyValues::current();
  if (!values.isOverridden<DefaultDatabaseKey>()) return std::nullopt;
  return std::weak_ptr<void>(values.get<DefaultDatabaseKey>().impl());
}

// The clients of the current dependencies that the writes use, where they
// are overridden; the others answer the context's defaults when used.
template <class... Keys>
DependencyValues writingClients() {
  const DependencyValues current = DependencyValues::current();
  DependencyValues clients;
  // The context is copied too, so a client that is not overridden resolves to the defaults of the
  // same context as it would have here.
  clients.setContext(current.context());
  (
      [&] {
        if (current.isOverridden<Keys>()) clients.set<Keys>(current.get<Keys>());
      }(),
      ...);
  return clients;
}

}  // namespace

std::shared_ptr<RefusedProxies> RefusedProxies::make(NativeDomainService natives) {
  return std::make_shared<RefusedProxies>(
      std::move(natives), writingClients<NativeDomainClient, NativeDomainRenderingProxyClient,
                                         NativeDomainTaskLocalCacheClient, DecodeLimiterClient, ContinuousClockKey>());
}

RefusedProxies::RefusedProxies(NativeDomainService natives, DependencyValues clients)
    : natives_(std::move(natives)),
      clients_(std::move(clients)),
      observer_(detail::blockingObserverLocal.get()),
      retry_(clients_.get<ContinuousClockKey>(), pauses) {}

RefusedProxies::~RefusedProxies() {
  // This can run while the follower still exists, because the follower holds the record only
  // weakly.
  if (follower_) follower_->cancel();
}

std::size_t RefusedProxies::count() const {
  const std::lock_guard lock(mutex_);
  return photos_.size();
}

template <class Change>
void RefusedProxies::note(const ImageSourceReference& reference, Change&& change) {
  {
    // The lookup creates the entry on a photo's first refusal and finds the same one later, so
    // `change` must merge into what is there. The fresh stamp is the highest in the table, so the
    // entry just noted is never the oldest one erased below.
    const std::lock_guard lock(mutex_);
    Photo& photo = photos_[reference];
    change(photo);
    photo.project = currentProject();
    photo.noted = ++notes_;
    // A call adds at most one entry, so erasing one restores the limit: the 1001st photo pushes
    // out the one with the lowest stamp.
    if (photos_.size() > photoLimit) {
      const auto oldest = std::min_element(photos_.begin(), photos_.end(), [](const auto& a, const auto& b) {
        return a.second.noted < b.second.noted;
      });
      // Logged once, then not again until the table has been empty.
      if (!toldOfLimit_)
        refusedLog().notice("More than %zu photos wait for their proxies: those that waited longest are made when "
                            "they are next shown or their project is next opened",
                            photoLimit);
      toldOfLimit_ = true;
      photos_.erase(oldest);
    }
    if (!follower_) {
      // The follower runs with the record's clients alone: none of the
      // refused work's task-locals (its decode scope, its project) go with it.
      const TaskLocalContext::Scope empty{TaskLocalContext{}};
      follower_ = withBlockingObserver(observer_, [&] {
        return withDependencies(clients_, [&] {
          // The record owns the follower, so a strong pointer here would make a cycle and the
          // destructor would never run. `weak_from_this` also needs an owning shared pointer,
          // which does not exist yet in the constructor; hence the start on first use.
          return retry_.follow([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->writeAgain();
          });
        });
      });
    }
  }
  // Called after the entry is in the table, so the round that follows the pause finds it, and with
  // the mutex released.
  retry_.refused();
}

void RefusedProxies::generationRefused(const GenerateNativeDomainDiskProxiesRequest& request) {
  // A later request replaces the earlier one; the files that displays asked for stay beside it.
  note(request.source, [&](Photo& photo) { photo.generation = request; });
}

void RefusedProxies::madeUnstored(const NativeDomainProxyCache::UnstoredProxy& unstored) {
  note(unstored.reference, [&](Photo& photo) {
    const auto& disk = unstored.disk;
    // Requests for the same input type and source version share one write and gather their sizes:
    // two displays wanting different sizes give one entry with two sizes, while a changed source
    // starts a second entry.
    auto write = std::find_if(photo.writes.begin(), photo.writes.end(), [&](const auto& w) {
      return w.pipelineInputType == disk.pipelineInputType && w.source == disk.source;
    });
    if (write == photo.writes.end())
      write = photo.writes.insert(photo.writes.end(), {disk.pipelineInputType, disk.source, {}});
    if (std::find(write->sizes.begin(), write->sizes.end(), disk.size) == write->sizes.end())
      write->sizes.push_back(disk.size);
    // The newest picture replaces an earlier one with the same key, so the list does not grow when
    // a display asks repeatedly.
    std::erase_if(photo.unstored, [&](const auto& u) { return u.key == unstored.key; });
    photo.unstored.push_back(unstored);
  });
}

void RefusedProxies::forget(const ImageSourceReference& reference, std::uint64_t noted) {
  const std::lock_guard lock(mutex_);
  const auto found = photos_.find(reference);
  // The stamp protects a refusal that arrives during a round: if the round copied the photo at 7
  // and it was noted again as 8, the entry stays for the next round.
  if (found != photos_.end() && found->second.noted == noted) photos_.erase(found);
  if (photos_.empty()) toldOfLimit_ = false;
}

// Turns every standard exception into an outcome, so one photo's error does not end the round for
// the others. The two specific catches must come before `std::exception`, or a refusal could be
// taken for a lasting failure.
RefusedProxies::Outcome RefusedProxies::write(const ImageSourceReference& reference, const Photo& photo) const {
  try {
    // Decoding and encoding use oneTBB: off the pool thread the task runs on.
    runOffTaskPool([&] {
      if (photo.generation) natives_.generateDiskProxies(*photo.generation);
      for (const auto& files : photo.writes) {
        // A display's files name the version it read; a photo changed since
        // then is asked for anew by its display.
        const auto current = natives_.imageSourceService.resolveImageSource(reference);
        // A skipped request does not count against the photo: if nothing else throws, the outcome
        // is still `written` and the entry is forgotten.
        if (!current || *current != files.source) continue;
        dependency<NativeDomainRenderingProxyClient>().writeFiles(files);
      }
    });
    return Outcome::written;
  } catch (const SystemRefusalError& refusal) {
    refusedLog().notice("The proxies of %s wait again: %s", reference.description().c_str(), refusal.what());
    return Outcome::refused;
  } catch (const CancellationError&) {
    return Outcome::cancelled;
  } catch (const std::exception& error) {
    // The disk still has no room: tried again after the next pause.
    if (isOutOfSpaceError(std::current_exception())) {
      refusedLog().notice("The proxies of %s wait again for room: %s", reference.description().c_str(), error.what());
      return Outcome::refused;
    }
    refusedLog().error("The proxies of %s that waited could not be made: %s", reference.description().c_str(),
                       error.what());
    return Outcome::failed;
  }
}

void RefusedProxies::writeAgain() {
  std::vector<std::pair<ImageSourceReference, Photo>> waiting;
  {
    // The lock covers only the copying. The tasks below call `forget`, which takes the same mutex,
    // and this method waits for them, so holding it longer would deadlock.
    const std::lock_guard lock(mutex_);
    std::erase_if(photos_, [](const auto& entry) { return entry.second.project && entry.second.project->expired(); });
    waiting.assign(photos_.begin(), photos_.end());
    if (photos_.empty()) toldOfLimit_ = false;
  }
  // The map has no order of its own; the stamps give it.
  std::sort(waiting.begin(), waiting.end(),
            [](const auto& a, const auto& b) { return a.second.noted < b.second.noted; });
  if (waiting.empty()) return;
  refusedLog().notice("The proxies the system refused threads for are made again: %zu photo%s", waiting.size(),
                     waiting.size() == 1 ? "" : "s");

  const auto refusedAgain = std::make_shared<std::atomic<bool>>(false);
  const auto written = std::make_shared<std::atomic<bool>>(false);
  const auto self = shared_from_this();
  try {
    withTaskGroup<void>([&](TaskGroup<void>& group) {
      std::int64_t running = 0;
      for (auto& [reference, photo] : waiting) {
        // The first photo goes alone: while a limit holds, what one write's
        // threads find free, several at once would not; once one is
        // written, `window` go at once.
        while (running > 0 && running >= (written->load() ? window : 1)) {
          // Waits for one task to finish. With one running and nothing written yet, 1 >= 1 holds
          // and the loop waits; after a success up to 8 run together. If the first photo fails for
          // good, the next one still goes alone.
          group.next();
          --running;
        }
        // Tested after the wait, so a refusal of the first photo is seen before a second is
        // dispatched. Photos not reached keep their entries.
        if (refusedAgain->load() || isCancelled()) break;
        // Admitted here, on the follower's thread, before its task exists:
        // no task waits for a decode slot while holding a thread.
        auto scope = std::make_shared<NativeDomainAccessScope>(NativeDomainAccessPriority::background,
                                                                dependency<DecodeLimiterClient>());
        try {
          scope->acquireBeforeUse();
        } catch (const CancellationError&) {
          scope->end();
          break;
        }
        // The photo is moved out of the round's own copy; the table's entry is untouched and
        // remains if the write is refused or cancelled.
        group.addTask([self, reference = reference, photo = std::move(photo), scope, refusedAgain, written] {
          const Outcome outcome = withNativeDomainAccessScope(scope, [&] { return self->write(reference, photo); });
          switch (outcome) {
            case Outcome::written:
              written->store(true);
              // Only the pictures known when the round began are dropped; those noted since belong
              // to the newer entry, which `forget` keeps.
              for (const auto& unstored : photo.unstored) self->natives_.cache->forgetUnstored(unstored);
              self->retry_.succeeded();
              self->forget(reference, photo.noted);
              break;
            case Outcome::failed:
              self->forget(reference, photo.noted);
              break;
            case Outcome::refused:
              refusedAgain->store(true);
              break;
            case Outcome::cancelled:
              break;
          }
        });
        ++running;
      }
      group.waitForAll();
    });
  } catch (const CancellationError&) {
  }
  // Reported once per round, after its tasks have ended, however many of them were refused.
  // `write` itself does not tell `retry_`, so without this line the remaining photos would wait
  // for some new refusal.
  if (refusedAgain->load()) retry_.refused();
}

}  // namespace pelora
