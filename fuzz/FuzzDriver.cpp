#include "FuzzDriver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Logging/Logger.h"
#include "TestSupport/PeakMemory.h"

namespace pelora::fuzz {

namespace {

int memoryFile() {
  static const int fd = [] {
    if (!std::getenv("PELORA_LOG_LEVEL")) setMinimumLogLevel(LogLevel::fault);
    const int made = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (made < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return made;
  }();
  return fd;
}

// The resident memory when the input's measure began; -1 where the system
// does not let the peak be lowered to it (the budget is then not held).
std::int64_t residentBefore = -1;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
// The budget as the resident memory shows it: under AddressSanitizer with
// its shadow (an eighth of the memory) and its quarantine (256 MB, unless
// ASAN_OPTIONS sets another).
constexpr std::uint64_t kMeasuredBudget =
    kFuzzMemoryBudget + (kAddressSanitizer ? kFuzzMemoryBudget / 8 + (std::uint64_t{256} << 20) : 0);

void holdToBudget() {
  if (residentBefore < 0) return;
  const std::int64_t peak = testing::peakResidentMemory();
  if (peak <= 0 || static_cast<std::uint64_t>(peak - std::min(peak, residentBefore)) <= kMeasuredBudget) return;
  std::fprintf(stderr, "== Fuzz: the read took %lld MB at its peak above the %lld MB held before it, more than the %llu MB budget\n",
               static_cast<long long>((peak - residentBefore) >> 20), static_cast<long long>(residentBefore >> 20),
               static_cast<unsigned long long>(kMeasuredBudget >> 20));
  std::abort();
}

}  // namespace

std::filesystem::path inputFile(const std::uint8_t* data, std::size_t size) {
  const int fd = memoryFile();
  if (::ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t at = 0; at < size;) {
    const ssize_t n = ::pwrite(fd, data + at, size - at, static_cast<off_t>(at));
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  // The peak lowered to what is resident now, the input's bytes included.
  residentBefore = testing::resetPeakResidentMemory() ? testing::peakResidentMemory() : -1;
  return "/proc/self/fd/" + std::to_string(fd);
}

void expectingFailures(void (*read)(void*), void* context) {
  try {
    read(context);
  } catch (const std::logic_error& fault) {
    std::fprintf(stderr, "== Fuzz: a reader threw std::logic_error: %s\n", fault.what());
    std::abort();
  } catch (const std::exception&) {
  }
  holdToBudget();
}

}  // namespace pelora::fuzz
