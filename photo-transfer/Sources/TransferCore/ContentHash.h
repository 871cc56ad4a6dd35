// The fingerprint of a file's contents throughout the transfer engine: the
// copier hashes every source while it copies it, checks each copy against
// that hash before promoting it, and the ledger stores it as hex text.
// Hashing is reached only through `ContentHasher`; callers pass a maker and
// make one hasher per file read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "URL/URL.h"

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace pelora {

class ContentHasher;
using MakeHasher = std::function<std::unique_ptr<ContentHasher>()>;

// JSON: {"algorithm": "sha256", "bytes": [227, 176, ...]}, the digest as an
// array of numbers, one per byte.
struct ContentHash {
  enum class Algorithm { sha256 };

  Algorithm algorithm = Algorithm::sha256;
  std::vector<std::uint8_t> bytes;

  // The digest as lower-case hexadecimal, two digits per byte; "" for no bytes.
  std::string hex() const;
  // The inverse of `hex`, for SHA-256 (the only algorithm): no value for an
  // odd number of characters or a pair that is not a base-16 byte ("ab",
  // "AB"; as with the standard conversion, also "+f" for 15 and "-0" for 0).
  // The empty text gives a hash with no bytes.
  static std::optional<ContentHash> fromHex(std::string_view text);

  // The hash of `bytes`, fed to one new hasher in one update.
  static ContentHash of(std::span<const std::uint8_t> bytes, const MakeHasher& makeHasher);

  // The hash of the file at `url`, read in chunks of `chunkSize` bytes (at
  // least 1) through a `FileReader`, with `progress` called with each chunk's
  // length after it is hashed. The running task's cancellation is checked
  // after each chunk is read: a cancelled task gets `cancelled` (the chunk
  // neither hashed nor reported), so an empty file still hashes. Throws
  // `ContentHashError`: `readFailed` when the file cannot be opened or read,
  // `sizeChanged` when its size at the end differs from its size at open.
  static ContentHash ofFile(const URL& url, std::size_t chunkSize, const MakeHasher& makeHasher,
                            const std::function<void(std::size_t)>& progress);

  PELORA_RECORD(ContentHash, algorithm, bytes)
};

PELORA_ENUM_TEXTS(ContentHash::Algorithm, {sha256, "sha256"})

// A running digest, owned by one task.
class ContentHasher {
 public:
  virtual ~ContentHasher() = default;
  virtual ContentHash::Algorithm algorithm() const = 0;
  virtual void update(std::span<const std::uint8_t> bytes) = 0;
  // The hash of everything fed so far; the hasher can go on.
  virtual ContentHash finalize() const = 0;
};

// SHA-256 over OpenSSL, each hasher with a context of its own; copying a
// hasher copies its running state.
class SHA256Hasher final : public ContentHasher {
 public:
  SHA256Hasher();
  SHA256Hasher(const SHA256Hasher& other);
  SHA256Hasher& operator=(const SHA256Hasher& other);
  ~SHA256Hasher() override;

  ContentHash::Algorithm algorithm() const override { return ContentHash::Algorithm::sha256; }
  void update(std::span<const std::uint8_t> bytes) override;
  ContentHash finalize() const override;

 private:
  ::evp_md_ctx_st* context_;
};

// The maker of `SHA256Hasher`s.
MakeHasher makeSHA256Hasher();

// Why a whole file could not be hashed. The first three carry the file's URL
// and are `FileReaderError`'s cases.
class ContentHashError : public std::exception {
 public:
  struct CloseFailed {
    URL url;
    std::string message;
    bool operator==(const CloseFailed&) const = default;
  };
  struct ReadFailed {
    URL url;
    std::string message;
    bool operator==(const ReadFailed&) const = default;
  };
  struct SizeChanged {
    URL url;
    std::int64_t expected = 0;
    std::int64_t read = 0;
    bool operator==(const SizeChanged&) const = default;
  };
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  using Case = std::variant<CloseFailed, ReadFailed, SizeChanged, Cancelled>;

  explicit ContentHashError(Case value);
  static ContentHashError readFailed(URL url, std::string message) {
    return ContentHashError(ReadFailed{std::move(url), std::move(message)});
  }
  static ContentHashError sizeChanged(URL url, std::int64_t expected, std::int64_t read) {
    return ContentHashError(SizeChanged{std::move(url), expected, read});
  }
  static ContentHashError cancelled() { return ContentHashError(Cancelled{}); }

  const Case& value() const { return value_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const ContentHashError& a, const ContentHashError& b) { return a.value_ == b.value_; }

 private:
  Case value_;
  std::string description_;
};

class FileReaderError;
// A reader's failure, case for case.
ContentHashError contentHashError(const FileReaderError& error);

}  // namespace pelora

template <>
struct std::hash<pelora::ContentHash> {
  std::size_t operator()(const pelora::ContentHash& hash) const noexcept { return pelora::hashValue(hash); }
};
