#include "FuzzDriver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ImageEngine/ImageAllocation.h"
#include "Logging/Logger.h"

namespace pelora::fuzz {

namespace {

int memoryFile() {
  static const int fd = [] {
    if (!std::getenv("PELORA_LOG_LEVEL")) setMinimumLogLevel(LogLevel::fault);
    setImageAllocationPixelsAllowed(kFuzzPixelsAllowed);
    const int made = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (made < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return made;
  }();
  return fd;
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
}

}  // namespace pelora::fuzz
