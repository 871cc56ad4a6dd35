// Memory a part of the program keeps for its own speed and can do without
// (a connection's page cache, the answers kept of files read): each holder
// registers how to give it back, and whoever gives the process's freed
// memory back to the system (ImageEngine's `releaseFreedMemory`, when an
// import or a regeneration ends, after a quiet spell, or when the caches are
// cleared) has the holders let go of it first, so that what they freed goes
// back with the rest.
//
// A release runs on the caller's thread and must neither wait for work in
// progress nor throw: what is in use at that moment stays (post the rest to
// the holder's own thread). Releases run one after another, without the
// registry's lock held, so a release may register or unregister others.
// A registration is withdrawn when its handle goes; a release already
// running may still finish after that, so what it reaches is held weakly.
#pragma once

#include <functional>
#include <memory>

namespace pelora {

class ReleasableMemoryRegistration {
 public:
  ReleasableMemoryRegistration() = default;
  ReleasableMemoryRegistration(ReleasableMemoryRegistration&&) noexcept = default;
  ReleasableMemoryRegistration& operator=(ReleasableMemoryRegistration&&) noexcept;
  ReleasableMemoryRegistration(const ReleasableMemoryRegistration&) = delete;
  ReleasableMemoryRegistration& operator=(const ReleasableMemoryRegistration&) = delete;
  ~ReleasableMemoryRegistration();

 private:
  friend ReleasableMemoryRegistration registerReleasableMemory(std::function<void()> release);
  explicit ReleasableMemoryRegistration(std::shared_ptr<std::function<void()>> release)
      : release_(std::move(release)) {}
  void withdraw() noexcept;
  std::shared_ptr<std::function<void()>> release_;
};

[[nodiscard]] ReleasableMemoryRegistration registerReleasableMemory(std::function<void()> release);

// Runs every registered release; a release that throws is skipped (logged).
void releaseReleasableMemory();

}  // namespace pelora
