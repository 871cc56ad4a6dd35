/*
 * Computes SHA-256 hashes of byte spans and files with OpenSSL, and turns hashes into hexadecimal
 * text and back. A hasher comes from a MakeHasher factory, takes its input through any number of
 * updates and gives the hash at finalize. For a file, the chunks of a FileReader are fed to it one
 * by one, so the whole file need not be in memory. The reader's errors are translated into
 * ContentHashError, which builds its message when it is made.
 */
#include "TransferCore/ContentHash.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

#include "Concurrency/Cancellation.h"
#include "TransferCore/FileReader.h"

namespace pelora {

namespace {

std::string hashPathText(const URL& url) { return url.isFileURL() ? url.fileSystemPath() : url.absoluteString(); }

// The last branch takes every case not named above it, so a new case needs a branch of its own or
// it will read as a cancellation.
std::string describeHashError(const ContentHashError::Case& value) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, ContentHashError::CloseFailed>)
          return "Could not close " + hashPathText(c.url) + ": " + c.message;
        else if constexpr (std::is_same_v<C, ContentHashError::ReadFailed>)
          return "Could not read " + hashPathText(c.url) + ": " + c.message;
        else if constexpr (std::is_same_v<C, ContentHashError::SizeChanged>)
          return hashPathText(c.url) + " changed size while it was read: it held " + std::to_string(c.expected) +
                 " bytes when opened and " + std::to_string(c.read) + " were read";
        else
          return "Hashing was cancelled";
      },
      value);
}

// Returns -1 for anything that is not a hexadecimal digit; upper and lower case are both accepted.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One two-character piece as an unsigned 8-bit number in base 16, read the
// way the standard text-to-integer conversion reads it: two digits, or a
// sign and one digit ("+f" is 15; "-0" is 0, and "-" before any other digit
// is out of range).
std::optional<std::uint8_t> hexByte(char first, char second) {
  // The second character must be a digit in every accepted form, so it is checked before the first
  // is looked at.
  int low = hexDigit(second);
  if (low < 0) return std::nullopt;
  if (first == '+') return static_cast<std::uint8_t>(low);
  if (first == '-') return low == 0 ? std::optional<std::uint8_t>(0) : std::nullopt;
  int high = hexDigit(first);
  if (high < 0) return std::nullopt;
  // "a7" gives 10 * 16 + 7 = 167.
  return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

// ---------------------------------------------------------------------------
// ContentHash

std::string ContentHash::hex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High half first: the byte 167 is written as "a7". Each byte gives two characters, leading
    // zeros included, as fromHex needs.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

// Refuses an odd length or any bad pair as a whole. The number of bytes is not compared with the
// algorithm's digest length, and empty text gives a hash without bytes.
std::optional<ContentHash> ContentHash::fromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  ContentHash hash{Algorithm::sha256, {}};
  hash.bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto byte = hexByte(text[i], text[i + 1]);
    if (!byte) return std::nullopt;
    hash.bytes.push_back(*byte);
  }
  return hash;
}

ContentHash ContentHash::of(std::span<const std::uint8_t> bytes, const MakeHasher& makeHasher) {
  auto hasher = makeHasher();
  hasher->update(bytes);
  return hasher->finalize();
}

ContentHash ContentHash::ofFile(const URL& url, std::size_t chunkSize, const MakeHasher& makeHasher,
                                const std::function<void(std::size_t)>& progress) {
  // A read of zero bytes could not move through the file, so the smallest chunk is one byte.
  if (chunkSize == 0) chunkSize = 1;
  // Optional so that the reader can be built inside the try block, where its opening errors are
  // translated, and still be used after it.
  std::optional<FileReader> reader;
  try {
    reader.emplace(url);
  } catch (const FileReaderError& error) {
    throw contentHashError(error);
  }
  auto hasher = makeHasher();
  try {
    while (auto chunk = reader->read(chunkSize)) {
      // Cancellation is noticed between chunks, so the chunk size also sets how long it can take
      // to respond.
      if (isCancelled()) throw ContentHashError::cancelled();
      hasher->update(*chunk);
      // Passes the size of this chunk, not the total so far; the caller adds them up.
      if (progress) progress(chunk->size());
    }
  } catch (const FileReaderError& error) {
    throw contentHashError(error);
  }
  return hasher->finalize();
}

// ---------------------------------------------------------------------------
// SHA256Hasher

SHA256Hasher::SHA256Hasher() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run for an object whose constructor throws, so the context is freed
    // here. Freeing a null context does nothing.
    EVP_MD_CTX_free(context_);
    throw std::bad_alloc();
  }
}

// Copies the state of the hash so far; the two hashers then go on independently.
SHA256Hasher::SHA256Hasher(const SHA256Hasher& other) : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_MD_CTX_copy_ex(context_, other.context_) != 1) {
    EVP_MD_CTX_free(context_);
    throw std::bad_alloc();
  }
}

SHA256Hasher& SHA256Hasher::operator=(const SHA256Hasher& other) {
  if (this != &other && EVP_MD_CTX_copy_ex(context_, other.context_) != 1) throw std::bad_alloc();
  return *this;
}

SHA256Hasher::~SHA256Hasher() { EVP_MD_CTX_free(context_); }

void SHA256Hasher::update(std::span<const std::uint8_t> bytes) {
  // An empty span may have a null data pointer, and adding nothing leaves the hash unchanged.
  if (!bytes.empty()) EVP_DigestUpdate(context_, bytes.data(), bytes.size());
}

// Can be called midway: after "ab" it gives the hash of "ab", and after a further "c" that of
// "abc".
ContentHash SHA256Hasher::finalize() const {
  // Finishing consumes a context, so a copy is finished and this one goes on.
  SHA256Hasher finished(*this);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(finished.context_, digest, &length);
  // Only the first `length` bytes of the buffer are filled, 32 for SHA-256; the buffer has room
  // for OpenSSL's largest digest.
  return ContentHash{ContentHash::Algorithm::sha256, std::vector<std::uint8_t>(digest, digest + length)};
}

MakeHasher makeSHA256Hasher() {
  // Each call makes a fresh hasher, so one factory can serve many files.
  return [] { return std::make_unique<SHA256Hasher>(); };
}

// ---------------------------------------------------------------------------
// ContentHashError

ContentHashError::ContentHashError(Case value) : value_(std::move(value)), description_(describeHashError(value_)) {}

// Carries the URL and details over case by case. The last branch expects both an expected and a
// read count, so a further reader error without them would not compile here.
ContentHashError contentHashError(const FileReaderError& error) {
  return std::visit(
      [](const auto& c) -> ContentHashError {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FileReaderError::CloseFailed>)
          return ContentHashError(ContentHashError::CloseFailed{c.url, c.message});
        else if constexpr (std::is_same_v<C, FileReaderError::ReadFailed>)
          return ContentHashError(ContentHashError::ReadFailed{c.url, c.message});
        else
          return ContentHashError(ContentHashError::SizeChanged{c.url, c.expected, c.read});
      },
      error.value());
}

}  // namespace pelora
