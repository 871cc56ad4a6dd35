// One pass over a source file's content in fixed-size chunks, hashed on the
// fly, so that a file read once for copying has its content hash at the end.
// It checks that the stream delivered exactly the size it announced, can
// hash a file it did not read to the end by reading it again, and can
// confirm after a copy that the source still holds the same content.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "TransferCore/ContentHash.h"
#include "TransferCore/CopyProgress.h"
#include "TransferCore/SourceContent.h"

namespace pelora {

// Used by one task at a time. It never closes its stream itself: whoever
// drives it calls `stream().close()` when done (a released stream closes
// too).
class SourceFileReader {
 public:
  // Makes a hasher and opens the content. Throws the stream's
  // `SourceFileReaderError`; no reader results then.
  SourceFileReader(std::shared_ptr<const SourceFileContent> content, std::int64_t chunkSize, MakeHasher makeHasher);

  // The next chunk of at most `chunkSize` bytes, fed to the hasher; none at
  // the end, where a byte total other than the announced size is
  // `truncated(expected: announced, read: total)` and otherwise the hash is
  // finished. Never checks cancellation: callers check between chunks.
  std::optional<std::vector<std::uint8_t>> next();

  // The content hash: the finished one after a whole pass; otherwise the
  // content is read again from the start by a fresh reader (this reader's
  // stream and counters stay as they are), checking cancellation after every
  // chunk (`cancelled`).
  ContentHash contentHash();

  // Reads the content again through a fresh reader, reporting every chunk
  // as `sourceRead` and checking cancellation after each (`cancelled`), and
  // returns only when its hash equals `expected`; otherwise `unstable`.
  void confirmUnchanged(const ContentHash& expected, const CopyProgressHandler& progress);

  SourceFileStream& stream() { return *stream_; }
  // The size the stream announced at opening.
  std::int64_t byteCount() const { return byteCount_; }
  std::int64_t bytesRead() const { return bytesRead_; }
  // Whether the pass reached the end and the hash is final.
  bool hasFinalHash() const { return std::holds_alternative<ContentHash>(storedContentHash_); }

 private:
  // Reads a fresh pass to its end, closing its stream on every path.
  static ContentHash hashFromStart(const std::shared_ptr<const SourceFileContent>& content, std::int64_t chunkSize,
                                   const MakeHasher& makeHasher, const CopyProgressHandler& progress);

  std::shared_ptr<const SourceFileContent> content_;
  std::int64_t chunkSize_;
  MakeHasher makeHasher_;
  std::unique_ptr<SourceFileStream> stream_;
  // While hashing, the hasher has seen exactly the first `bytesRead_` bytes.
  std::variant<std::monostate, std::unique_ptr<ContentHasher>, ContentHash> storedContentHash_;
  std::int64_t bytesRead_ = 0;
  std::int64_t byteCount_ = 0;
};

}  // namespace pelora
