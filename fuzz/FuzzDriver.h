// What the fuzz drivers share. The readers take a path, as the application
// hands them the photographer's files: an input is written to a memory file
// (nothing reaches the disk) and read through /proc/self/fd. Logs are quiet
// unless PELORA_LOG_LEVEL asks for them. The readers run at the
// application's own limits (ImageAllocation.h: 512 megapixels an image, no
// cache budget above them), so that a file the application would decode is
// decoded here too, and each input's read is held to a budget of memory: a
// read whose peak resident memory rises more than `kFuzzMemoryBudget` above
// what the process held before it ends the process with its figures, and
// the input is kept as a crash. The budget is that of the largest image of
// integer pixels the readers allow, which a small file that takes the
// machine's memory passes. Under AddressSanitizer the resident memory also
// holds its shadow of what the read touched and the blocks the read freed,
// kept in its quarantine: the measure allows for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace pelora::fuzz {

// The most one image of 16-bit RGBA, the widest integer pixels the readers
// make, may take at the application's limits: 512 megapixels of 8 bytes.
inline constexpr std::uint64_t kFuzzMemoryBudget = 512'000'000ull * 8;

// The path of a file holding exactly `size` bytes of `data`, the same path
// for every input of the process. Sets the driver up on its first call, and
// starts the measure of the input's peak memory.
std::filesystem::path inputFile(const std::uint8_t* data, std::size_t size);

// Runs `read`. A reader's failure (any std::exception) is what a damaged
// file should give, except a std::logic_error: that is a fault of the code
// (an index out of range, an argument it did not expect), which ends the
// process with its message so that the input is kept; so does a read that
// took more memory than the budget, whether it failed or not.
void expectingFailures(void (*read)(void*), void* context);
template <class F>
void expectingFailures(F&& read) {
  expectingFailures([](void* f) { (*static_cast<F*>(f))(); }, &read);
}

}  // namespace pelora::fuzz
