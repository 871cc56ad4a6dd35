/*
 * Two process-wide atomic counters link a RefusedProcessStarts object to takeProcessStartRefusal,
 * which draws on its count from whichever thread calls it.
 */
#include "Concurrency/SystemRefusal.h"

#include <atomic>
#include <cerrno>

namespace pelora {

namespace {

// Zero and below both mean that nothing is refused.
std::atomic<int> processRefusalsLeft{-1};
std::atomic<int> processRefusalsMade{0};

}  // namespace

SystemRefusalError::SystemRefusalError(int errorNumber, const std::string& what, Refused refused)
    : std::system_error(errorNumber, std::generic_category(), what), refused(refused) {}

bool isMomentaryRefusal(int errorNumber) {
  return errorNumber == EAGAIN || errorNumber == ENOMEM || errorNumber == EMFILE || errorNumber == ENFILE;
}

RefusedProcessStarts::RefusedProcessStarts(int count) {
  // Cleared before the count is armed, so a refusal taken at once by another thread is not wiped.
  processRefusalsMade.store(0);
  processRefusalsLeft.store(count);
}

RefusedProcessStarts::~RefusedProcessStarts() { processRefusalsLeft.store(-1); }

int RefusedProcessStarts::refused() const { return processRefusalsMade.load(); }

namespace detail {

bool takeProcessStartRefusal() {
  for (int left = processRefusalsLeft.load(); left > 0;) {
    // A failed exchange reloads `left` and the loop tests it again: with a count of 2, three
    // racing calls get two true and one false.
    if (processRefusalsLeft.compare_exchange_weak(left, left - 1)) {
      processRefusalsMade.fetch_add(1);
      return true;
    }
  }
  return false;
}

}  // namespace detail

}  // namespace pelora
