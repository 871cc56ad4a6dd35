#include "TransferCore/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pelora {

namespace {

std::string writerErrorText(int code) { return std::generic_category().message(code); }

std::string writerPathText(const URL& url) { return url.isFileURL() ? url.fileSystemPath() : url.absoluteString(); }

std::string describeWriterError(const FileWriterError::Case& value) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FileWriterError::CloseFailed>)
          return "Could not close " + writerPathText(c.url) + ": " + c.message;
        else if constexpr (std::is_same_v<C, FileWriterError::WriteFailed>)
          return "Could not write " + writerPathText(c.url) + ": " + c.message;
        else
          return "Could not flush a file to its storage device: " + writerErrorText(c.code);
      },
      value);
}

}  // namespace

FileWriterError::FileWriterError(Case value) : value_(std::move(value)), description_(describeWriterError(value_)) {}

FileWriter::FileWriter(URL url) : url_(std::move(url)) {
  std::string path = url_.fileSystemPath();
  do {
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throw FileWriterError::writeFailed(url_, writerErrorText(errno));
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : descriptor_(other.descriptor_), closed_(other.closed_), url_(other.url_) {
  other.descriptor_ = -1;
  other.closed_ = true;
}

FileWriter::~FileWriter() {
  try {
    close();
  } catch (const FileWriterError&) {
  }
}

void FileWriter::write(std::span<const std::uint8_t> bytes) {
  if (closed_) throw FileWriterError::writeFailed(url_, writerErrorText(EBADF));
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(descriptor_, next, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileWriterError::writeFailed(url_, writerErrorText(errno));
    }
    // A write of zero bytes to a regular file means the device takes no more.
    if (n == 0) throw FileWriterError::writeFailed(url_, writerErrorText(ENOSPC));
    next += n;
    left -= static_cast<std::size_t>(n);
  }
}

void FileWriter::flush() {
  if (closed_) throw FileWriterError::flushFailed(EBADF);
  int result;
  do {
    result = ::fsync(descriptor_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw FileWriterError::flushFailed(errno);
  // The data is on the device now; keeping its pages would only evict others.
  ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_DONTNEED);
}

void FileWriter::close() {
  if (closed_) return;
  closed_ = true;
  int descriptor = descriptor_;
  descriptor_ = -1;
  // Linux releases the descriptor even when close reports EINTR; retrying
  // could close a descriptor another thread has opened since.
  if (::close(descriptor) != 0 && errno != EINTR) throw FileWriterError::closeFailed(url_, writerErrorText(errno));
}

}  // namespace pelora
