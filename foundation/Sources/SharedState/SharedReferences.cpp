/*
 * Caches one box per key, tells subscribers about changes, records changed boxes and writes
 * file-backed values to disk. A write reaches disk in two steps: scheduleFileWrite leaves the
 * newest contents in a per-path FileWriter, and writePending takes them when the throttler or
 * flush runs it. One mutex guards the maps and lists of the cache, while each writer has its own
 * locks. Assertion mode stands apart from the cache, as a per-thread flag.
 */
#include "SharedState/SharedReferences.h"

#include "AtomicFiles/AtomicFiles.h"
#include "Clocks/Timing.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

const Logger& referencesLogger() {
  static const Logger instance("SharedState");
  return instance;
}

thread_local bool assertionMode = false;

}  // namespace

namespace detail {

bool sharedAssertionMode() noexcept { return assertionMode; }
// Remembering the earlier value lets scopes nest: when an inner scope ends, the flag stays on
// until the outermost one ends. The flag is per thread, so a scope must end on the thread that
// began it.
SharedAssertionScope::SharedAssertionScope() : previous_(assertionMode) { assertionMode = true; }
SharedAssertionScope::~SharedAssertionScope() { assertionMode = previous_; }

}  // namespace detail

// One file-backed value's writes: the newest contents wait here until the
// throttle lets them through.
struct SharedReferences::FileWriter {
  std::filesystem::path path;
  std::mutex mutex;
  std::optional<std::string> pending;
  std::unique_ptr<Throttler> throttler;
  // Held from taking the pending contents until they are on disk, so a
  // throttled write and a flush at quit cannot finish in the wrong order and
  // leave the file one value behind.
  std::mutex writeMutex;

  // Takes writeMutex before mutex, and holds mutex only for the exchange, so scheduling new
  // contents never waits for the disk.
  void writePending() {
    std::lock_guard writing(writeMutex);
    std::optional<std::string> contents;
    {
      std::lock_guard lock(mutex);
      contents = std::exchange(pending, std::nullopt);
    }
    // An earlier call already took the contents, so there is nothing left to write.
    if (!contents) return;
    try {
      std::error_code ignored;
      std::filesystem::create_directories(path.parent_path(), ignored);
      writeFileAtomically(path, *contents);
    } catch (const std::exception& error) {
      // The value stays changed in memory; the next change writes it again.
      referencesLogger().error("Could not write %s: %s", path.c_str(), error.what());
    }
  }
};

std::shared_ptr<SharedReferences> SharedReferences::make(Options options) {
  return std::shared_ptr<SharedReferences>(new SharedReferences(options));
}

SharedReferences::SharedReferences(Options options) : options_(options) {}

SharedReferences::~SharedReferences() { flush(); }

std::shared_ptr<detail::SharedBox> SharedReferences::box(
    const std::string& key, const std::type_info& type,
    const std::function<std::shared_ptr<detail::SharedBox>()>& make) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = boxes_.find(key); found != boxes_.end()) {
      if (found->second->type() == type) return found->second;
      reportIssue("The shared key " + key + " holds a " + demangledTypeName(found->second->type()) +
                  " but was asked for a " + demangledTypeName(type) + "; this holder gets a value of its own.");
      return make();
    }
  }
  // Made outside the lock: loading may read files and preferences.
  auto made = make();
  std::lock_guard lock(mutex_);
  // If another thread added the key while this box was being made, emplace keeps that one and the
  // new box is dropped, so both callers share the first.
  auto [it, inserted] = boxes_.emplace(key, made);
  return it->second;
}

SharedSubscription SharedReferences::subscribe(std::function<void()> onChange) {
  std::lock_guard lock(mutex_);
  auto id = nextSubscriber_++;
  subscribers_.emplace_back(id, std::make_shared<std::function<void()>>(std::move(onChange)));
  // The weak pointer lets a token outlive the cache without keeping it alive; cancelling then does
  // nothing.
  return SharedSubscription([weak = weak_from_this(), id] {
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->mutex_);
      std::erase_if(self->subscribers_, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

void SharedReferences::boxDidChange(const std::shared_ptr<detail::SharedBox>&) {
  // Callbacks are copied so that they run without the mutex and may themselves subscribe or
  // cancel. The shared pointers keep a callback alive if it is removed meanwhile, so it can still
  // run once after its cancellation.
  std::vector<std::shared_ptr<std::function<void()>>> callbacks;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, callback] : subscribers_) callbacks.push_back(callback);
  }
  for (const auto& callback : callbacks) (*callback)();
}

void SharedReferences::trackChanged(const std::shared_ptr<detail::SharedBox>& box) {
  std::lock_guard lock(mutex_);
  for (const auto& weak : changed_)
    if (weak.lock() == box) return;
  changed_.push_back(box);
}

// Copying and clearing under one lock puts a concurrent change in either this batch or the next.
// Boxes that no longer exist are skipped.
std::vector<std::shared_ptr<detail::SharedBox>> SharedReferences::takeChangedBoxes() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<detail::SharedBox>> out;
  for (const auto& weak : changed_)
    if (auto box = weak.lock()) out.push_back(std::move(box));
  changed_.clear();
  return out;
}

std::vector<std::shared_ptr<detail::SharedBox>> SharedReferences::changedBoxes() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<detail::SharedBox>> out;
  for (const auto& weak : changed_)
    if (auto box = weak.lock()) out.push_back(std::move(box));
  return out;
}

void SharedReferences::scheduleFileWrite(const std::filesystem::path& path, std::string contents) {
  std::shared_ptr<FileWriter> writer;
  {
    std::lock_guard lock(mutex_);
    auto& slot = fileWriters_[path.string()];
    if (!slot) {
      slot = std::make_shared<FileWriter>();
      slot->path = path;
      slot->throttler = std::make_unique<Throttler>(dependency<ContinuousClockKey>(), options_.fileWriteInterval,
                                                    /*latest=*/true);
    }
    writer = slot;
  }
  {
    std::lock_guard lock(writer->mutex);
    // Replaces contents not yet taken: if "1", "2" and "3" arrive before a write, only "3" reaches
    // the file.
    writer->pending = std::move(contents);
  }
  writer->throttler->call([writer] { writer->writePending(); });
}

void SharedReferences::flush() {
  std::vector<std::shared_ptr<FileWriter>> writers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [path, writer] : fileWriters_) writers.push_back(writer);
  }
  for (const auto& writer : writers) {
    writer->throttler->flush();
    // Writes what may still be pending after the throttler's flush, and waits on writeMutex for a
    // write in progress on another thread.
    writer->writePending();
  }
}

SharedReferencesKey::Value SharedReferencesKey::liveValue() { return SharedReferences::make({}); }
SharedReferencesKey::Value SharedReferencesKey::testValue() {
  SharedReferences::Options options;
  options.tracksChanges = true;
  return SharedReferences::make(options);
}

}  // namespace pelora
