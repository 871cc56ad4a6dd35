/*
 * Keeps a fixed table of folder paths and deletes the folders still in it when asked. An atomic
 * state in each slot stands in for a lock: a compare-exchange to `changing` gives one thread the
 * right to write the path, and a release store hands the slot on. Removal uses only direct system
 * calls and stack buffers, with no allocation or lock.
 */
#include "TemporaryFolders/TemporaryFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace pelora {

namespace {

constexpr int kSlots = 64;
constexpr std::size_t kPathBytes = 4096;

enum SlotState : int { freeSlot = 0, changing = 1, listed = 2 };

struct Slot {
  std::atomic<int> state{freeSlot};
  char path[kPathBytes] = {};
};

// Fixed storage, never destroyed or moved: a signal handler reads it.
Slot slots[kSlots];

// The directory entries as the kernel writes them for getdents64.
struct DirectoryEntry {
  ino64_t inode;
  off64_t offset;
  unsigned short length;
  unsigned char type;
  char name[];
};

// Removes what the folder open as `folder` holds; `depth` bounds the descent.
void removeContents(int folder, int depth) noexcept {
  // One buffer per level of descent sits on the stack, so depth 16 means up to 17 of them, about
  // 68 KiB.
  alignas(8) char buffer[4096];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got <= 0) return;
    bool removedAny = false;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
      // Records vary in length; stepping on here, before any `continue`, keeps the loop moving.
      at += entry->length;
      const char* name = entry->name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      // Without AT_REMOVEDIR this fails on a directory but removes a link itself, so what a link
      // points to stays untouched.
      if (::unlinkat(folder, name, 0) == 0) {
        removedAny = true;
        continue;
      }
      if (depth <= 0) continue;
      const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) continue;
      removeContents(inner, depth - 1);
      ::close(inner);
      if (::unlinkat(folder, name, AT_REMOVEDIR) == 0) removedAny = true;
    }
    // Entries removed while listing: read the folder from its start again.
    if (removedAny) ::lseek(folder, 0, SEEK_SET);
  }
}

void removeTree(const char* path) noexcept {
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    removeContents(folder, 16);
    ::close(folder);
  }
  ::rmdir(path);
}

}  // namespace

bool noteTemporaryFolder(const std::string& path) {
  // The size limit leaves room for the terminating null copied below.
  if (path.empty() || path.size() >= kPathBytes || path.front() != '/') return false;
  for (auto& slot : slots) {
    int expected = freeSlot;
    // Listing the same path twice takes two slots, and each forget frees one.
    if (!slot.state.compare_exchange_strong(expected, changing)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(listed, std::memory_order_release);
    return true;
  }
  return false;
}

void forgetTemporaryFolder(const std::string& path) {
  for (auto& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != listed || path != slot.path) continue;
    int expected = listed;
    if (!slot.state.compare_exchange_strong(expected, changing)) continue;
    slot.path[0] = 0;
    slot.state.store(freeSlot, std::memory_order_release);
    return;
  }
}

int temporaryFoldersListed() {
  int count = 0;
  for (const auto& slot : slots) count += slot.state.load(std::memory_order_acquire) == listed;
  return count;
}

void removeTemporaryFoldersNow() noexcept {
  for (auto& slot : slots) {
    int expected = listed;
    // A slot another thread is changing is passed over, since waiting in a signal handler could
    // hang.
    if (!slot.state.compare_exchange_strong(expected, changing)) continue;
    removeTree(slot.path);
    slot.path[0] = 0;
    slot.state.store(freeSlot, std::memory_order_release);
  }
}

}  // namespace pelora
