// Source contents for tests: bytes in memory that count how often they are
// opened and read, can fail at a given chunk, can deliver fewer or more
// bytes than they announce, and can change between openings.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TransferCore/SourceContent.h"

namespace pelora::testing {

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Seeded, so a failing test shows the same bytes again.
inline std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t state = seed;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

struct MemoryContentLog {
  std::atomic<int> opens{0};
  std::atomic<std::int64_t> bytesRead{0};
  std::atomic<int> closes{0};
};

class MemoryContent final : public SourceFileContent {
 public:
  explicit MemoryContent(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // The size each stream announces (the real size by default).
  std::optional<std::int64_t> announced;
  // The read (counted from 1 in each stream) that throws `unreadable`.
  std::optional<int> failingRead;
  std::optional<Date> modified = Date::fromSecondsSince1970(1700000000);
  // Called with the number of the opening (from 1) before it is served;
  // may change `bytes()` for that stream.
  std::function<void(int)> beforeOpen;

  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::shared_ptr<MemoryContentLog>& log() const { return log_; }

  std::unique_ptr<SourceFileStream> open() const override {
    int opening = ++log_->opens;
    if (beforeOpen) beforeOpen(opening);
    return std::make_unique<Stream>(*this);
  }

 private:
  class Stream final : public SourceFileStream {
   public:
    explicit Stream(const MemoryContent& content)
        : bytes_(content.bytes_), announced_(content.announced.value_or(static_cast<std::int64_t>(bytes_.size()))),
          failingRead_(content.failingRead), modified_(content.modified), log_(content.log_) {}
    std::int64_t byteCount() const override { return announced_; }
    std::optional<Date> modified() const override { return modified_; }
    std::optional<std::vector<std::uint8_t>> read(std::int64_t count) override {
      ++reads_;
      if (failingRead_ && reads_ == *failingRead_) throw SourceFileReaderError::unreadable("The card went away.");
      if (position_ >= bytes_.size()) return std::nullopt;
      std::size_t n = std::min(bytes_.size() - position_, static_cast<std::size_t>(count));
      std::vector<std::uint8_t> chunk(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                                      bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
      position_ += n;
      log_->bytesRead += static_cast<std::int64_t>(n);
      return chunk;
    }
    void close() override { ++log_->closes; }

   private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t announced_;
    std::optional<int> failingRead_;
    std::optional<Date> modified_;
    std::shared_ptr<MemoryContentLog> log_;
    std::size_t position_ = 0;
    int reads_ = 0;
  };

  std::vector<std::uint8_t> bytes_;
  std::shared_ptr<MemoryContentLog> log_ = std::make_shared<MemoryContentLog>();
};

}  // namespace pelora::testing
