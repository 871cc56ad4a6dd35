// Rations the camera thumbnail fetches of the whole application: at most two
// run at once, and requests that have to wait are let in newest first (the
// cells scrolled to last are the ones on screen). A waiting request whose
// task is cancelled is withdrawn and never reaches the camera.
#pragma once

#include <cstdint>
#include <vector>

#include "Coding/UUID.h"
#include "Concurrency/Actor.h"
#include "Concurrency/Continuation.h"

namespace pelora {

class CameraThumbnailQueue {
 public:
  static constexpr int limit = 2;

  CameraThumbnailQueue() = default;
  CameraThumbnailQueue(const CameraThumbnailQueue&) = delete;
  CameraThumbnailQueue& operator=(const CameraThumbnailQueue&) = delete;

  // A slot for the request `id`: true once granted (give it back with
  // `release`); false for a task cancelled before it asked, or a request
  // withdrawn while it waited, which then holds nothing. Waits while both
  // slots are taken.
  bool take(const UUID& id);
  // Withdraws the waiting request `id`; nothing for one that does not wait.
  void cancel(const UUID& id);
  // Gives a slot back: straight to the newest waiting request, if any.
  void release();

  // How many requests hold a slot, and how many wait.
  int sent();
  std::size_t waitingCount();

 private:
  struct Waiter {
    UUID id;
    Continuation<bool> continuation;
  };
  Actor actor_;
  int sent_ = 0;
  // Oldest first.
  std::vector<Waiter> waiting_;
};

}  // namespace pelora
