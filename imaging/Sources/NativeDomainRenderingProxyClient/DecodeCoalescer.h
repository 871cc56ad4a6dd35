// One job at a time per key, shared by every caller that asks meanwhile.
//
//   coalescer.run(key, [&] { return allFilesExist(); }, [&] { decodeAndWrite(); });
//
// The first caller for a key starts a job (a task that inherits its
// task-locals, so the job decodes inside the starter's access scope, and
// that the starter runs on its own thread, at that thread's priority); a
// caller that arrives while the job runs waits for it instead, then tests
// whether its own need was met and, when not, claims the key again. A
// job's error reaches every caller that waited for it. A cancelled caller
// stops waiting in spirit but not in fact: it leaves the job's list of
// awaiters at once and still receives the job's result; the job itself is
// cancelled only when its last awaiter has left, and the key is then free
// for a fresh job even before the cancelled one has ended. A caller that
// joins another scope's job gives its scope's decode slot back while it
// waits (see NativeDomainAccessScope::releaseUntilNextDecode): a holder of a
// slot never waits for a decode that needs another slot of the same limiter.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Coding/UUID.h"
#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"

namespace pelora {

class NativeDomainAccessScope;

class DecodeCoalescer {
 public:
  struct Entry {
    UUID id;
    Task<void> task;
    std::shared_ptr<NativeDomainAccessScope> scope;
    std::set<UUID> awaiters;
  };
  struct Claim {
    enum class Kind { started, joined };
    Kind kind;
    Entry entry;
  };

  DecodeCoalescer();
  // Cancels the jobs still running and waits for them.
  ~DecodeCoalescer();
  DecodeCoalescer(const DecodeCoalescer&) = delete;
  DecodeCoalescer& operator=(const DecodeCoalescer&) = delete;

  // Returns once a job served this caller: the job it started, or a job it
  // joined after which `isSatisfied` answers true. Throws the job's error,
  // the test's error, or CancellationError for a caller cancelled before a
  // joined job met its need (it does not claim again).
  void run(const std::string& key, const std::function<bool()>& isSatisfied, const std::function<void()>& operation);

  // The keys with a job in flight (for tests and diagnostics).
  std::vector<std::string> inFlightKeys() const;

  // Registry steps, each isolated on the registry's actor.
  Claim claim(const std::string& key, const std::shared_ptr<NativeDomainAccessScope>& scope, const UUID& awaiterID,
              const std::function<void()>& operation);
  void leave(const std::string& key, const UUID& entryID, const UUID& awaiterID);
  void finish(const std::string& key, const UUID& id);

 private:
  struct Registry;
  std::shared_ptr<Registry> registry_;
};

}  // namespace pelora
