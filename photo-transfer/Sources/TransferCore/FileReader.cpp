#include "TransferCore/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace pelora {

namespace {

std::string readerErrorText(int code) { return std::generic_category().message(code); }

std::string describeReaderError(const FileReaderError::Case& value) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        std::string path = c.url.isFileURL() ? c.url.fileSystemPath() : c.url.absoluteString();
        if constexpr (std::is_same_v<C, FileReaderError::CloseFailed>)
          return "Could not close " + path + ": " + c.message;
        else if constexpr (std::is_same_v<C, FileReaderError::ReadFailed>)
          return "Could not read " + path + ": " + c.message;
        else
          return path + " changed size while it was read: it held " + std::to_string(c.expected) +
                 " bytes when opened and " + std::to_string(c.read) + " were read";
      },
      value);
}

}  // namespace

FileReaderError::FileReaderError(Case value) : value_(std::move(value)), description_(describeReaderError(value_)) {}

const URL& FileReaderError::url() const {
  return std::visit([](const auto& c) -> const URL& { return c.url; }, value_);
}

FileReader::FileReader(URL url) : url_(std::move(url)) {
  std::string path = url_.fileSystemPath();
  do {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throw FileReaderError::readFailed(url_, readerErrorText(errno));
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) {
    int code = errno;
    ::close(descriptor_);
    descriptor_ = -1;
    closed_ = true;
    throw FileReaderError::readFailed(url_, readerErrorText(code));
  }
  byteCount_ = static_cast<std::int64_t>(status.st_size);
  modified_ = Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                         static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
  // Reads go front to back once.
  ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileReader::FileReader(FileReader&& other) noexcept
    : url_(other.url_),
      descriptor_(other.descriptor_),
      closed_(other.closed_),
      byteCount_(other.byteCount_),
      modified_(other.modified_),
      bytesRead_(other.bytesRead_) {
  other.descriptor_ = -1;
  other.closed_ = true;
}

FileReader::~FileReader() {
  try {
    close();
  } catch (const FileReaderError&) {
  }
}

std::optional<std::vector<std::uint8_t>> FileReader::read(std::size_t count) {
  if (closed_) throw FileReaderError::readFailed(url_, readerErrorText(EBADF));
  // Sized for what the file held when opened, and one byte more to find
  // its end in the same call: a chunk as large as asked for, made and
  // cleared for each call, would cost a small file far more than its
  // reading. A file that grew meanwhile still fills the whole count.
  const std::size_t left = bytesRead_ < byteCount_ ? static_cast<std::size_t>(byteCount_ - bytesRead_) : 0;
  std::vector<std::uint8_t> chunk(std::min(count, left + 1));
  std::size_t filled = 0;
  while (filled < count) {
    if (filled == chunk.size()) chunk.resize(std::min(count, std::max<std::size_t>(2 * chunk.size(), 64 << 10)));
    ssize_t n = ::read(descriptor_, chunk.data() + filled, chunk.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileReaderError::readFailed(url_, readerErrorText(errno));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (count == 0) return chunk;
  if (filled == 0) {
    if (bytesRead_ != byteCount_) throw FileReaderError::sizeChanged(url_, byteCount_, bytesRead_);
    return std::nullopt;
  }
  ::posix_fadvise(descriptor_, static_cast<off_t>(bytesRead_), static_cast<off_t>(filled), POSIX_FADV_DONTNEED);
  bytesRead_ += static_cast<std::int64_t>(filled);
  chunk.resize(filled);
  return chunk;
}

void FileReader::close() {
  if (closed_) return;
  closed_ = true;
  int descriptor = descriptor_;
  descriptor_ = -1;
  // Linux releases the descriptor even when close reports EINTR; retrying
  // could close a descriptor another thread has opened since.
  if (::close(descriptor) != 0 && errno != EINTR) throw FileReaderError::closeFailed(url_, readerErrorText(errno));
}

}  // namespace pelora
