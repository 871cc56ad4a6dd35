#include "TransferCore/DestinationFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Coding/UUID.h"
#include "Concurrency/Cancellation.h"
#include "TransferWatching/StagingNames.h"

namespace pelora {

namespace {

DestinationFileWriterError translateWriterError(const FileWriterError& error) {
  return std::visit(
      [](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FileWriterError::CloseFailed>)
          return DestinationFileWriterError::closeFailed(c.message);
        else if constexpr (std::is_same_v<C, FileWriterError::WriteFailed>)
          return DestinationFileWriterError::writeFailed(c.message);
        else
          return DestinationFileWriterError::flushFailed(c.code);
      },
      error.value());
}

int result(int returned) { return returned == 0 ? 0 : errno; }

// Whether an error number says that the file system does not offer a call
// (or a flag of it) at all, rather than that the call failed.
bool refusesRename(int code) { return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP; }
bool refusesLink(int code) { return code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL; }

}  // namespace

void DestinationFileWriter::syncFolder(const std::string& folder) {
  int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  while (::fsync(descriptor) != 0 && errno == EINTR) {
  }
  ::close(descriptor);
}

const PromotionCalls& PromotionCalls::system() {
  static const PromotionCalls calls{
      [](const char* from, const char* to) {
        return result(::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
      },
      [](const char* existing, const char* link) { return result(::link(existing, link)); },
      [](const char* path) { return result(::unlink(path)); },
      [](const char* from, const char* to) { return result(::rename(from, to)); },
      [](const char* path) {
        struct stat status {};
        return result(::lstat(path, &status));
      },
  };
  return calls;
}

DestinationFileWriter::DestinationFileWriter(URL url) : url_(std::move(url)), stagingURL_(makeStagingURL(url_)) {
  std::error_code failure;
  std::filesystem::create_directories(std::filesystem::path(stagingURL_.fileSystemPath()).parent_path(), failure);
  if (failure) {
    error_ = DestinationFileWriterError::writeFailed(failure.message());
    return;
  }
  // A sweep may find the new file in the few calls between its creation and
  // its claim and take it; the writer then makes another.
  constexpr int attempts = 8;
  for (int attempt = 1;; ++attempt) {
    // A failed exclusive open created nothing, so there is nothing to
    // remove: whatever holds the staging name then is not this writer's.
    try {
      writer_ = std::make_unique<FileWriter>(stagingURL_);
    } catch (const FileWriterError& error) {
      error_ = translateWriterError(error);
      return;
    }
    std::optional<StagingClaim> claim;
    try {
      claim = StagingClaim::take(writer_->fileDescriptor(), stagingURL_.fileSystemPath());
    } catch (const std::system_error& failure) {
      writer_.reset();
      ::unlink(stagingURL_.fileSystemPath().c_str());
      error_ = DestinationFileWriterError::writeFailed(failure.code().message());
      return;
    }
    if (claim) {
      claim_ = std::move(*claim);
      return;
    }
    writer_.reset();
    if (attempt == attempts) {
      error_ = DestinationFileWriterError::writeFailed(std::generic_category().message(ENOENT));
      return;
    }
    stagingURL_ = makeStagingURL(url_);
  }
}

URL DestinationFileWriter::makeStagingURL(const URL& url) {
  std::string suffix = UUID::random().lowercaseString().substr(0, stagingSuffixLength);
  std::string name = url.lastPathComponent() + std::string(stagingMarker) + suffix;
  return url.deletingLastPathComponent().appending(name, DirectoryHint::notDirectory);
}

void DestinationFileWriter::write(std::span<const std::uint8_t> chunk) {
  if (error_ || !writer_) return;
  try {
    writer_->write(chunk);
  } catch (const FileWriterError& error) {
    fail(translateWriterError(error));
  }
}

void DestinationFileWriter::finish() {
  if (error_ || !writer_) return;
  try {
    writer_->flush();
    writer_->close();
  } catch (const FileWriterError& error) {
    fail(translateWriterError(error));
  }
}

void DestinationFileWriter::verify(const ContentHash& expected, std::size_t chunkSize, const MakeHasher& makeHasher,
                                   const std::function<void(std::size_t)>& progress) {
  using Verification = DestinationFileWriterError::Verification;
  if (error_ || !writer_) return;
  try {
    ContentHash found = ContentHash::ofFile(stagingURL_, chunkSize, makeHasher, progress);
    if (found.bytes != expected.bytes) fail(DestinationFileWriterError::verificationFailed(Verification::mismatch()));
  } catch (const ContentHashError& error) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, ContentHashError::Cancelled>)
            throw CancellationError();
          else if constexpr (std::is_same_v<C, ContentHashError::SizeChanged>)
            fail(DestinationFileWriterError::verificationFailed(Verification::mismatch()));
          else
            fail(DestinationFileWriterError::verificationFailed(Verification::unreadable(c.message)));
        },
        error.value());
  }
}

void DestinationFileWriter::promote(std::optional<Date> modificationDate, const PromotionCalls& calls) {
  if (!promote(url_, modificationDate, calls)) fail(DestinationFileWriterError::unexpectedFileAppeared());
}

void DestinationFileWriter::stampModificationDate(std::optional<Date> modificationDate) {
  if (!modificationDate || error_ || !writer_ || promoted_) return;
  double seconds = modificationDate->secondsSince1970();
  double whole = std::floor(seconds);
  struct timespec times[2] = {{0, UTIME_OMIT},
                              {static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)}};
  ::utimensat(AT_FDCWD, stagingURL_.fileSystemPath().c_str(), times, 0);
}

bool DestinationFileWriter::promote(const URL& url, std::optional<Date> modificationDate,
                                    const PromotionCalls& calls) {
  if (error_ || !writer_ || promoted_) return true;
  const std::string staging = stagingURL_.fileSystemPath();
  const std::string final = url.fileSystemPath();
  stampModificationDate(modificationDate);
  auto promoted = [&] {
    promoted_ = true;
    url_ = url;
    claim_.release();
    if (syncsFolder_) syncFolder(std::filesystem::path(final).parent_path().string());
    return true;
  };
  auto failed = [&](DestinationFileWriterError error) {
    fail(std::move(error));
    return true;
  };

  int renamed = calls.renameExclusively(staging.c_str(), final.c_str());
  if (renamed == 0) return promoted();
  if (renamed == EEXIST) return false;
  if (!refusesRename(renamed)) return failed(DestinationFileWriterError::promoteFailed(renamed));

  // No exclusive rename here. A hard link fails just as well when the final
  // name is taken, so nothing is ever replaced.
  int linked = calls.link(staging.c_str(), final.c_str());
  if (linked == 0) {
    // The copy is in place; a staging name left behind is swept later.
    calls.unlink(staging.c_str());
    return promoted();
  }
  if (linked == EEXIST) return false;
  if (!refusesLink(linked)) return failed(DestinationFileWriterError::promoteFailed(linked));

  // Neither (FAT and some FUSE file systems): check, then rename. A file
  // created at the final name between the two would be replaced; no call
  // left on such a file system closes that gap.
  int looked = calls.lstat(final.c_str());
  if (looked == 0) return false;
  if (looked != ENOENT) return failed(DestinationFileWriterError::promoteFailed(looked));
  int plain = calls.rename(staging.c_str(), final.c_str());
  if (plain != 0) return failed(DestinationFileWriterError::promoteFailed(plain));
  return promoted();
}

void DestinationFileWriter::fail(DestinationFileWriterError error) {
  if (!error_) error_ = std::move(error);
  if (!writer_) return;
  try {
    writer_->close();
  } catch (const FileWriterError&) {
  }
  // After a promotion the staging name no longer holds this writer's copy.
  if (!promoted_) ::unlink(stagingURL_.fileSystemPath().c_str());
  claim_.release();
}

void DestinationFileWriter::abandon() { fail(DestinationFileWriterError::abandoned()); }

}  // namespace pelora
