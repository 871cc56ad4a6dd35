// Hands out a project document's database reference to callers that need it
// before the document has finished opening its project: they wait until the
// storage is prepared (the reference) or its preparation failed
// (StorageNotPreparedError). Owned by the project document, fed by its store.
#pragma once

#include <exception>
#include <optional>
#include <vector>

#include "Concurrency/Actor.h"
#include "Concurrency/Continuation.h"
#include "ProjectStorageClient/Client.h"

namespace pelora {

struct StorageNotPreparedError : std::exception {
  const char* what() const noexcept override { return "The project's storage is not prepared."; }
};

class StoragePreparation {
 public:
  StoragePreparation() = default;
  // Waiters still suspended are released with StorageNotPreparedError.
  ~StoragePreparation();
  StoragePreparation(const StoragePreparation&) = delete;
  StoragePreparation& operator=(const StoragePreparation&) = delete;

  // Records the reference (clearing a failure) and releases every waiter
  // with it, first come first served.
  void provide(const ProjectDatabaseReference& reference);
  // Records the failure and releases every waiter with
  // StorageNotPreparedError; a reference already provided stays.
  void fail();
  // Releases every waiter with StorageNotPreparedError: the document closed
  // before its storage was prepared. Later callers get that error at once.
  void close();
  // The reference at once when there is one; StorageNotPreparedError at once
  // after a failure or the close; otherwise waits for `provide` or `fail`.
  ProjectDatabaseReference databaseReference();
  // How many callers wait now.
  std::size_t waitingCount();

 private:
  void release(std::optional<ProjectDatabaseReference> reference);
  Actor actor_;
  std::optional<ProjectDatabaseReference> reference_;
  bool failed_ = false;
  bool closed_ = false;
  std::vector<Continuation<ProjectDatabaseReference>> waiters_;
};

}  // namespace pelora
