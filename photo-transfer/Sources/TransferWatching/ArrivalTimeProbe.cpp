/*
 * Reads arrival dates with statx and pairs them with a clock offset, which is either copied from a
 * reference or measured by creating a short-lived file and dating it the same way.
 */
#include "TransferWatching/ArrivalTimeProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Coding/UUID.h"

namespace pelora {

namespace {

Date dateOf(const struct statx_timestamp& stamp) {
  return Date::fromSecondsSince1970(static_cast<double>(stamp.tv_sec) + static_cast<double>(stamp.tv_nsec) / 1e9);
}

}  // namespace

std::optional<Date> arrivalDate(const URL& file) {
  struct statx info {};
  // A symbolic link is dated by itself, not by its target.
  if (::statx(AT_FDCWD, file.fileSystemPath().c_str(), AT_SYMLINK_NOFOLLOW, STATX_CTIME | STATX_BTIME, &info) != 0)
    return std::nullopt;
  // statx can succeed without filling every requested field; `stx_mask` tells which ones may be
  // read.
  if (info.stx_mask & STATX_CTIME) return dateOf(info.stx_ctime);
  if (info.stx_mask & STATX_BTIME) return dateOf(info.stx_btime);
  return std::nullopt;
}

std::optional<ArrivalTime> arrivalTimeForFile(const URL& file, const std::optional<ArrivalTime>& reference) {
  auto date = arrivalDate(file);
  if (!date) return std::nullopt;
  return ArrivalTime{*date, reference ? reference->offsetFromLocal : 0};
}

std::optional<ArrivalTime> probeArrivalTime(const URL& folder, Date now) {
  URL probe = folder.appending(".transfer-" + UUID::random().uuidString(), DirectoryHint::notDirectory);
  std::string path = probe.fileSystemPath();
  int descriptor;
  do {
    // O_EXCL refuses a name that already exists, so the unlink below removes a file created here.
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return std::nullopt;
  ::close(descriptor);
  // Must come before the unlink, while the result is tested after it, so the file is removed even
  // when no date was read.
  auto date = arrivalDate(probe);
  ::unlink(path.c_str());
  if (!date) return std::nullopt;
  // A file dated 105 when `now` is 100 gives an offset of 5: positive means the volume's clock is
  // ahead.
  return ArrivalTime{*date, date->secondsSinceReferenceDate - now.secondsSinceReferenceDate};
}

}  // namespace pelora
