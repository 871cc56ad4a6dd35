/*
 * Blocks a thread in poll on two descriptors, inotify for events and an eventfd for stopping, and
 * passes what it reads to callbacks until one declines or the eventfd is signalled.
 */
#include "FileWatching/Internal/InotifyReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace pelora::detail {

InotifyReader::InotifyReader() {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    // Captures errno before close can overwrite it; the destructor does not run when a constructor
    // throws.
    std::system_error error(errno, std::generic_category(), "eventfd");
    ::close(inotify_);
    throw error;
  }
}

InotifyReader::~InotifyReader() {
  ::close(wake_);
  ::close(inotify_);
}

void InotifyReader::readEvents(const std::function<bool(const inotify_event&)>& onEvent,
                               const std::function<bool()>& afterBatch) const {
  alignas(inotify_event) char buffer[16384];
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
  while (true) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before reading, so a stop wins over queued events. The eventfd is never drained: a
    // wake sent before the loop starts still ends it.
    if (fds[1].revents) return;
    ssize_t length = ::read(inotify_, buffer, sizeof buffer);
    if (length <= 0) continue;
    for (char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // `len` counts the name's padding: 16 header bytes plus a `len` of 16 advance 32.
      at += sizeof(inotify_event) + event->len;
      if (!onEvent(*event)) return;
    }
    if (!afterBatch()) return;
  }
}

void InotifyReader::wake() const {
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
}

void stopReader(const InotifyReader& reader, std::thread& thread) {
  reader.wake();
  if (!thread.joinable()) return;
  // A thread joining itself would deadlock or throw.
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();
  else
    thread.join();
}

}  // namespace pelora::detail
