/* Preloaded into GCC's compiler proper while the tree builds (see
 * cmake/CompilerMemory.cmake): it changes how the compiler's memory reaches
 * it, never what the compiler does with it.
 *
 * GCC allocates its garbage-collected heap in 2 MiB anonymous mappings and
 * touches up to 2 GB of them in a unit of the application; each 4 KiB page
 * costs the kernel a fault (8 % of a clean build's compile time is the
 * kernel's, most of it those faults), and the heap's pointer chasing misses
 * the TLB. Asking for huge
 * pages on those mappings (madvise(MADV_HUGEPAGE), which kernels whose
 * transparent huge pages are in "madvise" mode need) makes each 2 MiB one
 * fault and one TLB entry.
 *
 * GCC maps a precompiled header (100 to 375 MB here) privately from its
 * file, then writes into much of it: tens of thousands of faults a unit,
 * each copy on write a second one, and every page read again from disk once
 * the page cache has let it go. Refused that mapping, GCC maps anonymous
 * memory at the header's address and reads the file into it (its own
 * fallback for hosts that cannot map files); that memory takes huge pages as
 * above. Only files named *.gch open for reading are refused, only in the
 * compiler proper.
 *
 * Where the kernel gives no transparent huge pages, madvise fails, headers
 * are mapped, and nothing changes.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#define HUGE_PAGE_BYTES ((size_t)2 << 20)

typedef void *(*mmap_function)(void *, size_t, int, int, int, off_t);

static mmap_function next_mmap;
static int in_compiler = -1;

static int is_compiler(void) {
  if (in_compiler < 0) {
    /* cc1plus for C++, cc1 for C; the driver, the assembler, the linker and
     * any launcher run unchanged. */
    in_compiler = strcmp(program_invocation_short_name, "cc1plus") == 0 ||
                  strcmp(program_invocation_short_name, "cc1") == 0;
  }
  return in_compiler;
}

/* Whether madvise(MADV_HUGEPAGE) gets huge pages: the kernel's mode for them
 * is "always" or "madvise", and the 2 MiB size is not turned off. Without
 * them, reading a header into anonymous memory faults in all of it, 4 KiB at
 * a time, where mapping it faults in only what the compiler touches. */
static int huge_pages = -1;

static int file_holds(const char *path, const char *text) {
  char buffer[256];
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0)
    return -1;
  buffer[n] = '\0';
  return strstr(buffer, text) != NULL;
}

static int huge_pages_advisable(void) {
  if (huge_pages < 0) {
    const char *mode = "/sys/kernel/mm/transparent_hugepage/enabled";
    huge_pages = (file_holds(mode, "[always]") == 1 || file_holds(mode, "[madvise]") == 1) &&
                 file_holds("/sys/kernel/mm/transparent_hugepage/hugepages-2048kB/enabled", "[never]") != 1;
  }
  return huge_pages;
}

/* A precompiled header being read: GCC also maps the one it writes, from a
 * descriptor open for writing, to find an address for it, and that mapping
 * must succeed. */
static int is_precompiled_header_read(int fd) {
  int mode = fcntl(fd, F_GETFL);
  if (mode < 0 || (mode & O_ACCMODE) != O_RDONLY)
    return 0;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 4)
    return 0;
  path[n] = '\0';
  return strcmp(path + n - 4, ".gch") == 0;
}

void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (!next_mmap) {
    next_mmap = (mmap_function)dlsym(RTLD_NEXT, "mmap");
    if (!next_mmap) {
      errno = ENOSYS;
      return MAP_FAILED;
    }
  }
  if (length >= HUGE_PAGE_BYTES && is_compiler()) {
    if (!(flags & MAP_ANONYMOUS) && fd >= 0 && (flags & MAP_PRIVATE) && (protection & PROT_WRITE) &&
        huge_pages_advisable() && is_precompiled_header_read(fd)) {
      errno = ENOMEM;
      return MAP_FAILED;
    }
    void *mapped = next_mmap(address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS))
      madvise(mapped, length, MADV_HUGEPAGE);
    return mapped;
  }
  return next_mmap(address, length, protection, flags, fd, offset);
}

/* off_t is 64 bits on the 64-bit hosts this is built for: one function. */
void *mmap64(void *address, size_t length, int protection, int flags, int fd, off_t offset)
    __attribute__((alias("mmap")));
