// What the fuzz drivers share. The readers take a path, as the application
// hands them the photographer's files: an input is written to a memory file
// (nothing reaches the disk) and read through /proc/self/fd. Logs are quiet
// unless PELORA_LOG_LEVEL asks for them, and an image may take 16 megapixels,
// so that inputs claiming large pictures are refused before their decodes
// take the machine's time and memory, and an allocation past that bound
// stands out (libFuzzer's malloc limit, a sanitizer's report).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace pelora::fuzz {

inline constexpr std::uint64_t kFuzzPixelsAllowed = 16'000'000;

// The path of a file holding exactly `size` bytes of `data`, the same path
// for every input of the process. Sets the driver up on its first call.
std::filesystem::path inputFile(const std::uint8_t* data, std::size_t size);

// Runs `read`. A reader's failure (any std::exception) is what a damaged
// file should give, except a std::logic_error: that is a fault of the code
// (an index out of range, an argument it did not expect), which ends the
// process with its message so that the input is kept.
void expectingFailures(void (*read)(void*), void* context);
template <class F>
void expectingFailures(F&& read) {
  expectingFailures([](void* f) { (*static_cast<F*>(f))(); }, &read);
}

}  // namespace pelora::fuzz
