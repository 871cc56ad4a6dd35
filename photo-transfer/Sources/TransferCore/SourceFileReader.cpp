/*
 * Reads a source file in chunks while hashing it, and can read it again from the start to confirm
 * that the content has not changed. The running hasher and the finished hash share one variant,
 * which switches to the hash when the stream ends at the announced size.
 */
#include "TransferCore/SourceFileReader.h"

#include <algorithm>

#include "Concurrency/Cancellation.h"

namespace pelora {

SourceFileReader::SourceFileReader(std::shared_ptr<const SourceFileContent> content, std::int64_t chunkSize,
                                   MakeHasher makeHasher)
    : content_(std::move(content)), chunkSize_(std::max<std::int64_t>(chunkSize, 1)), makeHasher_(std::move(makeHasher)) {
  storedContentHash_ = makeHasher_();
  stream_ = content_->open();
  byteCount_ = stream_->byteCount();
}

std::optional<std::vector<std::uint8_t>> SourceFileReader::next() {
  auto chunk = stream_->read(chunkSize_);
  if (chunk) {
    bytesRead_ += static_cast<std::int64_t>(chunk->size());
    if (auto* hasher = std::get_if<std::unique_ptr<ContentHasher>>(&storedContentHash_)) (*hasher)->update(*chunk);
    return chunk;
  }
  // Checked before finalizing, so a stream of the wrong length leaves no hash behind.
  if (bytesRead_ != byteCount_) throw SourceFileReaderError::truncated(byteCount_, bytesRead_);
  if (auto* hasher = std::get_if<std::unique_ptr<ContentHasher>>(&storedContentHash_)) {
    ContentHash hash = (*hasher)->finalize();
    storedContentHash_ = std::move(hash);
  }
  return std::nullopt;
}

ContentHash SourceFileReader::contentHash() {
  if (const auto* hash = std::get_if<ContentHash>(&storedContentHash_)) return *hash;
  // Before the end is reached, the hash comes from a separate full pass, which leaves this
  // reader's own stream where it was.
  ContentHash hash = hashFromStart(content_, chunkSize_, makeHasher_, nullptr);
  storedContentHash_ = hash;
  return hash;
}

void SourceFileReader::confirmUnchanged(const ContentHash& expected, const CopyProgressHandler& progress) {
  ContentHash found = hashFromStart(content_, chunkSize_, makeHasher_, progress);
  if (found.bytes != expected.bytes) throw SourceFileReaderError::unstable();
}

ContentHash SourceFileReader::hashFromStart(const std::shared_ptr<const SourceFileContent>& content,
                                            std::int64_t chunkSize, const MakeHasher& makeHasher,
                                            const CopyProgressHandler& progress) {
  SourceFileReader fresh(content, chunkSize, makeHasher);
  // Closes the stream on every way out, including a throw; declared after the reader, it is
  // destroyed before it.
  struct Closing {
    SourceFileStream& stream;
    ~Closing() { stream.close(); }
  } closing{fresh.stream()};
  while (auto chunk = fresh.next()) {
    if (isCancelled()) throw SourceFileReaderError::cancelled();
    if (progress) progress(CopyProgress::sourceRead(static_cast<std::int64_t>(chunk->size())));
  }
  // The loop has reached the end, so the hash is already stored and no further pass starts.
  return fresh.contentHash();
}

}  // namespace pelora
