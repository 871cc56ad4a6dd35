#include "NativeDomainRenderingProxyClient/DecodeCoalescer.h"

#include "Concurrency/Cancellation.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainAccess.h"

namespace pelora {

namespace {
const Logger& coalescerLogger() {
  static const Logger log("NativeDomainDecodeCoalescer");
  return log;
}
}  // namespace

struct DecodeCoalescer::Registry {
  mutable Actor actor;
  std::map<std::string, Entry> inFlight;
  // Every job started and not yet seen finished, also those whose entry left
  // with its last awaiter, so the owner can wait for them all.
  std::vector<Task<void>> jobs;

  void finish(const std::string& key, const UUID& id) {
    actor.run([&] {
      if (auto found = inFlight.find(key); found != inFlight.end() && found->second.id == id) inFlight.erase(found);
    });
  }
};

DecodeCoalescer::DecodeCoalescer() : registry_(std::make_shared<Registry>()) {}

DecodeCoalescer::~DecodeCoalescer() {
  auto jobs = registry_->actor.run([&] { return registry_->jobs; });
  for (const auto& job : jobs) job.cancel();
  for (const auto& job : jobs) job.wait();
}

DecodeCoalescer::Claim DecodeCoalescer::claim(const std::string& key,
                                              const std::shared_ptr<NativeDomainAccessScope>& scope,
                                              const UUID& awaiterID, const std::function<void()>& operation) {
  return registry_->actor.run([&]() -> Claim {
    auto& registry = *registry_;
    if (auto found = registry.inFlight.find(key); found != registry.inFlight.end()) {
      found->second.awaiters.insert(awaiterID);
      return {Claim::Kind::joined, found->second};
    }
    std::erase_if(registry.jobs, [](const Task<void>& job) { return job.isFinished(); });
    const UUID id = UUID::random();
    // The job holds the registry, not the coalescer: its last step may run
    // after the coalescer's owner let go (the destructor waits for it). It
    // runs on its starter's thread (see `run`).
    Task<void> task = Task<void>::deferred([weak = std::weak_ptr<Registry>(registry_), key, id, operation] {
      auto finishing = [&] {
        if (auto registry = weak.lock()) registry->finish(key, id);
      };
      try {
        operation();
      } catch (...) {
        finishing();
        throw;
      }
      finishing();
    });
    registry.jobs.push_back(task);
    Entry entry{id, task, scope, {awaiterID}};
    registry.inFlight.emplace(key, entry);
    return {Claim::Kind::started, std::move(entry)};
  });
}

void DecodeCoalescer::leave(const std::string& key, const UUID& entryID, const UUID& awaiterID) {
  registry_->actor.run([&] {
    auto& inFlight = registry_->inFlight;
    auto found = inFlight.find(key);
    if (found == inFlight.end() || found->second.id != entryID) return;
    found->second.awaiters.erase(awaiterID);
    if (!found->second.awaiters.empty()) return;
    const auto task = found->second.task;
    inFlight.erase(found);
    task.cancel();
  });
}

void DecodeCoalescer::finish(const std::string& key, const UUID& id) { registry_->finish(key, id); }

std::vector<std::string> DecodeCoalescer::inFlightKeys() const {
  return registry_->actor.run([&] {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : registry_->inFlight) keys.push_back(key);
    return keys;
  });
}

void DecodeCoalescer::run(const std::string& key, const std::function<bool()>& isSatisfied,
                          const std::function<void()>& operation) {
  const auto scope = NativeDomainAccess::current.get();
  const UUID awaiterID = UUID::random();
  for (;;) {
    const Claim claim = this->claim(key, scope, awaiterID, operation);
    const Entry& entry = claim.entry;
    const bool joined = claim.kind == Claim::Kind::joined;
    if (joined) {
      coalescerLogger().debug("DecodeCoalescer joined an in-flight decode");
      if (scope && scope->declaredPriority == NativeDomainAccessPriority::foreground && entry.scope) {
        entry.scope->promote();
      }
      // The job decodes under its starter's scope, which may still wait for
      // a slot: a slot this caller held through the wait could be the very
      // one that job needs (every slot held by callers that wait for jobs
      // queued at the limiter, and none of them ever ends). The slot goes
      // back while the caller waits; a decode of its own after the wait
      // asks for one anew.
      if (scope && scope != entry.scope) scope->releaseUntilNextDecode();
    }
    // Leaving happens at once, on the cancelling thread: a short step on the
    // registry, so the key is free for a new job as soon as cancel returns.
    // The starter runs its job itself, at its own thread's priority: the
    // proxies of a regeneration are made on a thread of lowered priority,
    // and a thread of the pool would decode them at the photographer's.
    withTaskCancellationHandler(
        [&] {
          if (!joined && entry.task.runHere()) return;
          entry.task.wait();
        },
        [this, key, id = entry.id, awaiterID] { leave(key, id, awaiterID); });
    if (auto error = entry.task.error()) std::rethrow_exception(error);
    if (!joined) return;
    if (isSatisfied()) return;
    // A caller that gave up does not start a decode nobody waits for.
    checkCancellation();
    coalescerLogger().debug("DecodeCoalescer joined a decode that did not cover this caller");
  }
}

}  // namespace pelora
