#include "ProjectApp/StoragePreparation.h"

#include <utility>

namespace pelora {

StoragePreparation::~StoragePreparation() {
  for (auto& waiter : waiters_) waiter.resumeThrowing(StorageNotPreparedError());
}

void StoragePreparation::release(std::optional<ProjectDatabaseReference> reference) {
  // Emptied in the same step in which its members are resumed, so each
  // waiter is resumed exactly once.
  auto waiters = std::exchange(waiters_, {});
  for (auto& waiter : waiters) {
    if (reference)
      waiter.resume(*reference);
    else
      waiter.resumeThrowing(StorageNotPreparedError());
  }
}

void StoragePreparation::provide(const ProjectDatabaseReference& reference) {
  actor_.run([&] {
    reference_ = reference;
    failed_ = false;
    release(reference);
  });
}

void StoragePreparation::fail() {
  actor_.run([&] {
    failed_ = true;
    release(std::nullopt);
  });
}

void StoragePreparation::close() {
  actor_.run([&] {
    closed_ = true;
    release(std::nullopt);
  });
}

ProjectDatabaseReference StoragePreparation::databaseReference() {
  return actor_.run([&]() -> ProjectDatabaseReference {
    if (reference_) return *reference_;
    // After the document closed nothing will provide the storage.
    if (failed_ || closed_) throw StorageNotPreparedError();
    return withContinuation<ProjectDatabaseReference>(
        [&](Continuation<ProjectDatabaseReference> continuation) { waiters_.push_back(std::move(continuation)); });
  });
}

std::size_t StoragePreparation::waitingCount() {
  return actor_.run([&] { return waiters_.size(); });
}

}  // namespace pelora
