/*
 * Parses the SQLite file format itself, so that rows, index entries and the schema can be had even
 * where a b-tree is broken. Bytes are reached through page(), from memory or through a small cache
 * over the file; kindOf() and cellOffsets() then check a page before its cells are read.
 * readSpilled() gathers a cell's payload across its overflow pages, and decodeRecord() turns it
 * into values. The tree walks go on past damage and clear `whole` to report it. salvageRows()
 * builds on all this: it takes the leaves the trees reach, then places orphaned leaves with the
 * table whose columns their rows fit best.
 */
#include "DatabasePages/DatabasePages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace pelora {

namespace {

// Big-endian, as the file's fixed-width numbers are. Neither this nor read32 checks bounds, so the
// caller must know that the bytes lie on the page.
std::uint32_t read16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t read32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// A varint of SQLite's: 1 to 9 bytes, big-endian, 7 bits a byte but the
// ninth's 8. Answers its length, 0 when it runs past `end`.
std::size_t readVarint(const unsigned char* p, const unsigned char* end, std::uint64_t& value) {
  // Bytes 0x81 0x00 give 1 after the first round, then 1 << 7 = 128, with length 2. After a 0
  // answer `value` may hold a partial number and is not to be used.
  value = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    if (p + i >= end) return 0;
    // Eight bytes of 7 bits and a ninth of 8 make exactly 64 bits, so the ninth has no
    // continuation bit to mask or test.
    if (i == 8) {
      value = (value << 8) | p[i];
      return 9;
    }
    value = (value << 7) | (p[i] & 0x7f);
    if ((p[i] & 0x80) == 0) return i + 1;
  }
  return 0;
}

// A power of two shares no bit with the number below it: 4096 & 4095 is 0. The lower bound also
// keeps out 0, which would pass that test.
bool isPageSize(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// The flag is the first byte of a b-tree page's header. Overflow and free pages have no such
// header, so their first byte can match by chance; kindOf() checks further.
PageKind kindOfFlag(unsigned char flag) {
  switch (flag) {
    case 13: return PageKind::tableLeaf;
    case 5: return PageKind::tableInterior;
    case 10: return PageKind::indexLeaf;
    case 2: return PageKind::indexInterior;
    default: return PageKind::other;
  }
}

bool isInterior(PageKind kind) { return kind == PageKind::tableInterior || kind == PageKind::indexInterior; }

// The size of a value of serial type `type`; none for the reserved types.
std::optional<std::uint64_t> valueSize(std::uint64_t type) {
  // Indexed by serial type. Types 8 and 9 take no bytes, as the type itself says 0 or 1; NULL,
  // type 0, takes none either.
  static constexpr std::uint64_t sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
  if (type < 10) return sizes[type];
  if (type < 12) return std::nullopt;
  // From 12 on, even types are blobs and odd ones text, with the length folded in: 18 is a blob
  // and 19 a text, both of 3 bytes.
  return (type - (type % 2 == 0 ? 12 : 13)) / 2;
}

std::int64_t signedBigEndian(const unsigned char* p, std::size_t size) {
  // Starting from all ones extends the sign of a short negative number: the single byte 0xFE ends
  // as -2, where a start of 0 would give 254. The first byte is read here, so `size` must be at
  // least 1.
  std::uint64_t value = (p[0] & 0x80) ? ~std::uint64_t(0) : 0;
  for (std::size_t i = 0; i < size; ++i) value = (value << 8) | p[i];
  return static_cast<std::int64_t>(value);
}

}  // namespace

// A record is a header (its own size, then one serial type a value) followed by the values' bytes.
// 03 01 11 05 61 62 has a header of 3 bytes and types 1 and 17, so it reads as 5 and "ab". The
// header is checked in full before any value is made, so a false answer leaves `values` empty.
bool decodeRecord(const std::string& payload, std::vector<DatabaseValue>& values) {
  values.clear();
  const auto* begin = reinterpret_cast<const unsigned char*>(payload.data());
  const auto* end = begin + payload.size();
  std::uint64_t headerSize = 0;
  std::size_t used = readVarint(begin, end, headerSize);
  // The header size counts its own varint, so one smaller than that varint contradicts itself.
  if (used == 0 || headerSize < used || headerSize > payload.size()) return false;
  std::vector<std::uint64_t> types;
  const auto* header = begin + used;
  const auto* headerEnd = begin + headerSize;
  std::uint64_t bodySize = 0;
  while (header < headerEnd) {
    std::uint64_t type = 0;
    std::size_t length = readVarint(header, headerEnd, type);
    if (length == 0) return false;
    header += length;
    auto size = valueSize(type);
    if (!size) return false;
    bodySize += *size;
    // Tested at each type, not after the loop, so that the sum cannot wrap: it is at most the
    // payload's size before the next size, under 2^63, is added.
    if (bodySize > payload.size()) return false;
    types.push_back(type);
  }
  // The sizes must use up the payload exactly; bytes left over are refused as well as missing
  // ones. The loop below relies on this and reads the body without bounds checks.
  if (headerSize + bodySize != payload.size()) return false;
  const auto* body = headerEnd;
  values.reserve(types.size());
  for (std::uint64_t type : types) {
    const std::uint64_t size = *valueSize(type);
    if (type == 0) {
      values.emplace_back();
    } else if (type <= 6) {
      values.emplace_back(signedBigEndian(body, size));
    } else if (type == 7) {
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | body[i];
      double real = 0;
      // The 8 bytes are the bits of an IEEE double, put together big-endian above. Copying them
      // keeps the bit pattern, where a cast would convert the number.
      std::memcpy(&real, &bits, sizeof real);
      values.emplace_back(real);
    } else if (type == 8 || type == 9) {
      values.emplace_back(std::int64_t(type - 8));
    } else if (type % 2 == 0) {
      values.emplace_back(Blob(body, body + size));
    } else {
      values.emplace_back(std::string(reinterpret_cast<const char*>(body), size));
    }
    body += size;
  }
  return true;
}

// An LRU cache: the list holds the pages in order of use, and the map finds a page's node without
// a search. The map's iterators stay good because list nodes do not move in memory when they are
// relinked. `failed` is indexed by page number less one.
struct DatabasePages::Cache {
  static constexpr std::size_t kCachedPages = 64;
  // Most recently read first.
  std::list<std::pair<std::uint32_t, std::unique_ptr<unsigned char[]>>> pages;
  std::unordered_map<std::uint32_t, decltype(pages)::iterator> byNumber;
  // The pages the disk could not give.
  std::vector<bool> failed;
};

DatabasePages::DatabasePages(const std::string& path, std::uint32_t fallbackPageSize) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), path);
  // Held from here on, so that the throw below, or a later one, still closes the descriptor. The
  // deleter runs when the last holder lets go.
  file_ = std::shared_ptr<const int>(new int(descriptor), [](const int* held) {
    ::close(*held);
    delete held;
  });
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) throw std::system_error(errno, std::generic_category(), path);
  size_ = static_cast<std::size_t>(status.st_size);
  unsigned char header[100] = {};
  std::size_t got = 0;
  // A read may give fewer bytes than asked for, so it is repeated until the header is full. A file
  // under 100 bytes, or a read error, ends the loop early without a throw; `got` then tells
  // layOut() how much is there.
  while (got < sizeof header && got < size_) {
    const ssize_t n = ::pread(descriptor, header + got, sizeof header - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  layOut(header, got, fallbackPageSize);
  cache_ = std::make_shared<Cache>();
  cache_->failed.resize(pageCount_);
}

DatabasePages DatabasePages::fromBytes(std::string bytes, std::uint32_t fallbackPageSize) {
  DatabasePages pages;
  // The bytes are moved to their final place before data_ is taken from them, since moving a short
  // string changes its address. bytes_ keeps them alive. No cache is made here: with data_ set,
  // page() answers before it would look at one.
  auto held = std::make_shared<const std::string>(std::move(bytes));
  pages.data_ = reinterpret_cast<const unsigned char*>(held->data());
  pages.size_ = held->size();
  pages.bytes_ = std::move(held);
  pages.layOut(pages.data_, pages.size_, fallbackPageSize);
  return pages;
}

// Sets the page size, the usable size and the page count that the other methods compute with, and
// needs size_ set beforehand. With a damaged header the page size comes from the caller's
// fallback, or else is 4096.
void DatabasePages::layOut(const unsigned char* header, std::size_t available, std::uint32_t fallbackPageSize) {
  // The 16 bytes compared are the 15 characters and the zero that ends them.
  const bool named = available >= 100 && std::memcmp(header, "SQLite format 3", 16) == 0;
  std::uint32_t size = 0;
  std::uint32_t reserved = 0;
  if (named) {
    size = read16(header + 16);
    // 65536 does not fit the two bytes of the field, so the format writes it as 1.
    if (size == 1) size = 65536;
    reserved = header[20];
  }
  // SQLite writes no page of fewer than 480 usable bytes; the splitting of
  // a payload between a leaf and its overflow pages assumes as many.
  if (!isPageSize(size) || size - reserved < 480) {
    // Reached too when the header is not SQLite's, as `size` is then still 0. A page of 512 bytes
    // may reserve 32, leaving 480; with 33 the header's page size is dropped along with its
    // reserve.
    size = isPageSize(fallbackPageSize) ? fallbackPageSize : 4096;
    reserved = 0;
  }
  pageSize_ = size;
  usableSize_ = size - reserved;
  // A partial page at the end is not counted: 10000 bytes at 4096 a page are 2 pages. The cap
  // keeps the count within the 32 bits of a page number.
  pageCount_ = static_cast<std::uint32_t>(std::min<std::size_t>(size_ / size, 0xffffffffu));
}

// Pages count from 1. Null means that the number is out of range or the page could not be read in
// full. A pointer into the cache holds until its page is evicted, so fetch the page again after
// reading many others. Though const, this changes the cache, and takes no lock: threads must not
// share one without their own.
const unsigned char* DatabasePages::page(std::uint32_t number) const {
  if (number == 0 || number > pageCount_) return nullptr;
  if (data_) return data_ + std::size_t(number - 1) * pageSize_;
  // Read as it is looked at: a page the disk cannot give (an I/O error) is
  // no page, where a mapped file would end the process.
  Cache& cache = *cache_;
  // A page that failed once is not tried again for the life of the cache, so its answer does not
  // change between two passes over the file.
  if (cache.failed[number - 1]) return nullptr;
  if (auto found = cache.byNumber.find(number); found != cache.byNumber.end()) {
    // Relinks the node at the front without copying the page, and leaves the iterator in the map
    // valid.
    cache.pages.splice(cache.pages.begin(), cache.pages, found->second);
    return found->second->second.get();
  }
  std::unique_ptr<unsigned char[]> bytes;
  // When full, the page unused for longest goes and its buffer serves for the new one. The map
  // entry is erased first, while the list's last node still tells its number.
  if (cache.pages.size() >= Cache::kCachedPages) {
    cache.byNumber.erase(cache.pages.back().first);
    bytes = std::move(cache.pages.back().second);
    cache.pages.pop_back();
  } else {
    bytes = std::make_unique<unsigned char[]>(pageSize_);
  }
  // Both factors are widened before they are multiplied; in 32 bits the offset would wrap in files
  // over 4 GiB.
  const off_t offset = off_t(number - 1) * off_t(pageSize_);
  std::size_t got = 0;
  while (got < pageSize_) {
    const ssize_t n = ::pread(*file_, bytes.get() + got, pageSize_ - got, offset + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += std::size_t(n);
  }
  // A page read in part counts as failed and does not enter the cache, so callers can rely on
  // pageSize_ bytes behind each pointer that is not null.
  if (got < pageSize_) {
    cache.failed[number - 1] = true;
    return nullptr;
  }
  cache.pages.emplace_front(number, std::move(bytes));
  cache.byNumber[number] = cache.pages.begin();
  return cache.pages.front().second.get();
}

// Empty for a page without cells and also for one whose header or pointers do not hold together;
// kindOf() tells the two apart by the cell count. One bad pointer discards the whole page's list.
// The offsets answered lie within the usable part, but a cell may still run past its end, which
// readers of cells must check.
std::vector<std::uint32_t> DatabasePages::cellOffsets(std::uint32_t number, PageKind kind) const {
  const unsigned char* p = page(number);
  if (!p || kind == PageKind::other) return {};
  const std::uint32_t start = headerOffset(number);
  // An interior page's header is 4 bytes longer, for the number of its rightmost child at offset
  // 8.
  const std::uint32_t headerSize = isInterior(kind) ? 12 : 8;
  const std::uint32_t count = read16(p + start + 3);
  std::uint32_t contentStart = read16(p + start + 5);
  // 0 stands for 65536, which the two bytes cannot hold. The check below then lets it pass on a
  // page with 65536 usable bytes and refuses it on smaller ones.
  if (contentStart == 0) contentStart = 65536;
  // The cell pointers follow the header, 2 bytes each. With a leaf's header at 100 and 3 cells
  // they end at 100 + 8 + 6 = 114, and no cell may start before that.
  const std::uint32_t pointersEnd = start + headerSize + 2 * count;
  if (pointersEnd > usableSize_ || contentStart < pointersEnd || contentStart > usableSize_) return {};
  std::vector<std::uint32_t> offsets;
  offsets.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t offset = read16(p + start + headerSize + 2 * i);
    if (offset < contentStart || offset >= usableSize_) return {};
    offsets.push_back(offset);
  }
  return offsets;
}

// Asks more than the flag byte: the cell pointers must hold together and an interior page's
// rightmost child must be a page of the file. The tree walks therefore follow that child without
// checking it again. An unreadable page is `other`.
PageKind DatabasePages::kindOf(std::uint32_t number) const {
  const unsigned char* p = page(number);
  if (!p) return PageKind::other;
  const PageKind kind = kindOfFlag(p[headerOffset(number)]);
  if (kind == PageKind::other) return kind;
  const std::uint32_t start = headerOffset(number);
  const std::uint32_t count = read16(p + start + 3);
  // A page of no cells is sound only as a leaf (an empty table's root).
  if (count == 0 && isInterior(kind)) return PageKind::other;
  // An empty list for a count above 0 means that cellOffsets() refused the page.
  if (count > 0 && cellOffsets(number, kind).empty()) return PageKind::other;
  if (isInterior(kind) && (read32(p + start + 8) == 0 || read32(p + start + 8) > pageCount_)) return PageKind::other;
  return kind;
}

// Damage does not stop the walk: a bad page or child is passed over, `whole` is cleared and the
// rest is still visited. A root that is no table page gives no leaves and a tree that is not
// whole.
DatabasePages::Tree DatabasePages::tableTree(std::uint32_t root) const {
  Tree tree;
  std::set<std::uint32_t> visited;
  // Depth first, children in key order: the leaves come in rowid order.
  std::vector<std::uint32_t> pending{root};
  while (!pending.empty()) {
    const std::uint32_t number = pending.back();
    pending.pop_back();
    // Without this a page that points back to an ancestor would keep the walk going for ever.
    if (!visited.insert(number).second) {
      tree.whole = false;  // a loop, or a page two parents claim
      continue;
    }
    const PageKind kind = kindOf(number);
    if (kind == PageKind::tableLeaf) {
      tree.leaves.push_back(number);
      continue;
    }
    if (kind != PageKind::tableInterior) {
      tree.whole = false;
      continue;
    }
    const unsigned char* p = page(number);
    const unsigned char* end = p + usableSize_;
    std::vector<std::uint32_t> children;
    for (std::uint32_t offset : cellOffsets(number, kind)) {
      if (offset + 4 > usableSize_) {
        tree.whole = false;
        continue;
      }
      std::uint64_t key = 0;
      const std::uint32_t child = read32(p + offset);
      // The key is not used, but a cell whose key does not read is taken as damaged and its child
      // is not followed.
      if (readVarint(p + offset + 4, end, key) == 0 || child == 0 || child > pageCount_) {
        tree.whole = false;
        continue;
      }
      children.push_back(child);
    }
    // The child in the header holds the keys above those of all the cells, so it comes last.
    children.push_back(read32(p + headerOffset(number) + 8));
    // Pushed in reverse because the stack gives back the last one first: children 4, 7, 9 go in as
    // 9, 7, 4, and the subtree of 4 is finished before 7 is looked at.
    for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(*child);
  }
  return tree;
}

// Reads a table leaf's cell: payload size, rowid, then payload. `number` must be a page that reads
// and `cell` an offset from cellOffsets(), as neither is checked here. `chain` is added to, not
// cleared. `rowid` may be set even when the answer is false.
bool DatabasePages::readPayload(std::uint32_t number, std::uint32_t cell, std::uint64_t& size, std::int64_t& rowid,
                                std::string& payload, std::vector<std::uint32_t>& chain) const {
  const unsigned char* p = page(number);
  const unsigned char* end = p + usableSize_;
  const unsigned char* at = p + cell;
  std::size_t used = readVarint(at, end, size);
  if (used == 0) return false;
  at += used;
  std::uint64_t key = 0;
  used = readVarint(at, end, key);
  if (used == 0) return false;
  at += used;
  rowid = static_cast<std::int64_t>(key);
  // A table leaf keeps a payload of up to usableSize_ - 35 bytes on the page: 4061 of 4096.
  return readSpilled(number, at, size, usableSize_ - 35, payload, chain);
}

// Joins the part of the payload on the page with its overflow pages. On false, `payload` and
// `chain` may hold what was read before the fault.
bool DatabasePages::readSpilled(std::uint32_t number, const unsigned char* at, std::uint64_t size,
                                std::uint64_t maxLocal, std::string& payload, std::vector<std::uint32_t>& chain) const {
  const unsigned char* end = page(number) + usableSize_;
  // How much of the payload lies on the page, as SQLite splits it.
  const std::uint64_t usable = usableSize_;
  // With 4096 usable bytes this is 489. At a maxLocal of 4061, a payload of 5000 gives k = 489 +
  // 4511 % 4092 = 908, which stays on the page while the other 4092 fill one overflow page
  // exactly. A payload of 4500 gives k = 4500, over the limit, so 489 stay and 4011 spill.
  const std::uint64_t minLocal = (usable - 12) * 32 / 255 - 23;
  std::uint64_t local = size;
  if (size > maxLocal) {
    const std::uint64_t k = minLocal + (size - minLocal) % (usable - 4);
    local = k <= maxLocal ? k : minLocal;
  }
  // A payload larger than the whole file cannot be real. Refusing it here keeps a damaged size
  // from gathering page after page.
  if (at > end || local > std::uint64_t(end - at) || size > size_) return false;
  payload.assign(reinterpret_cast<const char*>(at), local);
  if (local == size) return true;
  // The number of the first overflow page takes the 4 bytes after the local part, and they must
  // lie on the page too.
  if (std::uint64_t(end - at) < local + 4) return false;
  std::uint32_t next = read32(at + local);
  std::set<std::uint32_t> visited;
  // Each overflow page starts with the number of the next and gives its other usable bytes to the
  // payload. Page 1 holds the file's header and cannot be one; page 0 gets null from page(). The
  // visited set refuses a chain that loops.
  while (payload.size() < size) {
    const unsigned char* overflow = page(next);
    if (!overflow || next == 1 || !visited.insert(next).second) return false;
    chain.push_back(next);
    const std::uint64_t take = std::min<std::uint64_t>(size - payload.size(), usable - 4);
    payload.append(reinterpret_cast<const char*>(overflow + 4), take);
    next = read32(overflow);
  }
  // The last page of a chain points nowhere.
  return next == 0;
}

// Index records end with the rowid of the row they point to, so it is split from the indexed
// values. Interior pages carry entries of their own as well as children, unlike those of a table.
// Cells that do not read are skipped, and counted if the caller asks.
std::vector<IndexEntry> DatabasePages::entriesOf(std::uint32_t number, std::size_t* unreadCells) const {
  std::vector<IndexEntry> entries;
  const PageKind kind = kindOf(number);
  if (kind != PageKind::indexLeaf && kind != PageKind::indexInterior) return entries;
  const auto offsets = cellOffsets(number, kind);
  entries.reserve(offsets.size());
  const unsigned char* p = page(number);
  const unsigned char* end = p + usableSize_;
  // An index keeps at most a quarter of a page of a cell on the page.
  const std::uint64_t maxLocal = (std::uint64_t(usableSize_) - 12) * 64 / 255 - 23;
  std::string payload;
  std::vector<std::uint32_t> chain;
  for (std::uint32_t offset : offsets) {
    const unsigned char* at = p + offset;
    // An interior cell starts with its left child's page.
    if (kind == PageKind::indexInterior) {
      // Tested before the step, so that `at` does not pass the end of the page.
      if (end - at < 4) {
        if (unreadCells) ++*unreadCells;
        continue;
      }
      at += 4;
    }
    std::uint64_t size = 0;
    const std::size_t used = readVarint(at, end, size);
    IndexEntry entry;
    entry.page = number;
    chain.clear();
    if (used == 0 || !readSpilled(number, at + used, size, maxLocal, payload, chain) ||
        !decodeRecord(payload, entry.values) || entry.values.empty() || !entry.values.back().integer()) {
      if (unreadCells) ++*unreadCells;
      continue;
    }
    entry.rowid = *entry.values.back().integer();
    entry.values.pop_back();
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The entries come page by page, an interior page's before those of its children, and so not in
// key order. Sort them if the order matters.
DatabasePages::Entries DatabasePages::indexEntries(std::uint32_t root) const {
  Entries result;
  std::set<std::uint32_t> visited;
  std::vector<std::uint32_t> pending{root};
  while (!pending.empty()) {
    const std::uint32_t number = pending.back();
    pending.pop_back();
    if (!visited.insert(number).second) {
      result.whole = false;
      continue;
    }
    const PageKind kind = kindOf(number);
    if (kind != PageKind::indexLeaf && kind != PageKind::indexInterior) {
      result.whole = false;
      continue;
    }
    std::size_t unread = 0;
    auto entries = entriesOf(number, &unread);
    // An unread cell costs its entry, but its child may still be sound, so the children are
    // followed below all the same.
    if (unread > 0) result.whole = false;
    result.entries.insert(result.entries.end(), std::make_move_iterator(entries.begin()),
                          std::make_move_iterator(entries.end()));
    if (kind == PageKind::indexLeaf) continue;
    // Fetched after entriesOf(), which may have read overflow pages and pushed this page out of
    // the cache.
    const unsigned char* p = page(number);
    for (std::uint32_t offset : cellOffsets(number, kind)) {
      // A child number that would run past the usable part is read as 0, which the next check
      // refuses like any other bad number.
      const std::uint32_t child = offset + 4 <= usableSize_ ? read32(p + offset) : 0;
      if (child == 0 || child > pageCount_) {
        result.whole = false;
        continue;
      }
      pending.push_back(child);
    }
    pending.push_back(read32(p + headerOffset(number) + 8));
  }
  return result;
}

DatabasePages::Entries DatabasePages::indexEntries(const std::string& name) const {
  for (const SchemaEntry& entry : schema())
    if (entry.type == "index" && entry.name == name && entry.rootPage != 0) return indexEntries(entry.rootPage);
  // An index that is not in the schema, or has no root page, gives no entries and is not whole, so
  // it differs from a sound index that is empty.
  return {{}, false};
}

// Rows in cell order; none for a page that is not a sound table leaf. `row` is new for each cell
// because readPayload() adds to its list of overflow pages.
std::vector<PageRow> DatabasePages::rowsOf(std::uint32_t number, std::size_t* unreadCells) const {
  std::vector<PageRow> rows;
  if (kindOf(number) != PageKind::tableLeaf) return rows;
  const auto offsets = cellOffsets(number, PageKind::tableLeaf);
  rows.reserve(offsets.size());
  std::string payload;
  for (std::uint32_t offset : offsets) {
    std::uint64_t size = 0;
    PageRow row;
    row.page = number;
    if (!readPayload(number, offset, size, row.rowid, payload, row.overflowPages) ||
        !decodeRecord(payload, row.values)) {
      if (unreadCells) ++*unreadCells;
      continue;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Names the rows known to be lost: cells whose rowid reads but whose payload or record does not.
// It covers the leaves that the tree still reaches.
std::vector<std::int64_t> DatabasePages::unreadRowids(std::uint32_t root) const {
  std::vector<std::int64_t> rowids;
  std::string payload;
  std::vector<DatabaseValue> values;
  std::vector<std::uint32_t> chain;
  for (std::uint32_t leaf : tableTree(root).leaves) {
    for (std::uint32_t offset : cellOffsets(leaf, PageKind::tableLeaf)) {
      std::uint64_t size = 0;
      std::int64_t rowid = 0;
      chain.clear();
      // A cell whose rowid itself does not read names no row.
      std::uint64_t ignored = 0;
      // Fetched again for each cell, since following the overflow pages of the one before may have
      // evicted the leaf. The rowid is read here on its own so that it is at hand whatever
      // readPayload() gets to.
      const unsigned char* p = page(leaf);
      const std::size_t sizeLength = readVarint(p + offset, p + usableSize_, ignored);
      if (sizeLength == 0) continue;
      std::uint64_t key = 0;
      if (readVarint(p + offset + sizeLength, p + usableSize_, key) == 0) continue;
      if (!readPayload(leaf, offset, size, rowid, payload, chain) || !decodeRecord(payload, values))
        rowids.push_back(static_cast<std::int64_t>(key));
    }
  }
  return rowids;
}

// The free list is a chain of trunk pages, each with the next trunk's number, a count and that
// many free page numbers. A bad trunk ends the walk, and the pages found up to there are kept.
// Callers use the set to leave out old rows that free pages may still hold.
std::set<std::uint32_t> DatabasePages::freePages() const {
  std::set<std::uint32_t> free;
  const unsigned char* first = page(1);
  if (!first || std::memcmp(first, "SQLite format 3", 16) != 0) return free;
  std::uint32_t trunk = read32(first + 32);
  std::set<std::uint32_t> trunks;
  while (trunk != 0) {
    const unsigned char* p = page(trunk);
    if (!p || !trunks.insert(trunk).second) break;
    free.insert(trunk);
    const std::uint32_t leaves = read32(p + 4);
    // A trunk has room for usableSize_ / 4 - 2 numbers after its first two fields, 1022 at 4096
    // bytes. A larger count would lead the loop below off the page.
    if (leaves > usableSize_ / 4 - 2) break;
    for (std::uint32_t i = 0; i < leaves; ++i) {
      const std::uint32_t leaf = read32(p + 8 + 4 * i);
      if (leaf != 0 && leaf <= pageCount_) free.insert(leaf);
    }
    trunk = read32(p);
  }
  return free;
}

namespace {

// A row of sqlite_schema: type, name, tbl_name, rootpage, sql.
std::optional<SchemaEntry> schemaEntryOf(const PageRow& row) {
  // These checks do double duty: schema() and salvageRows() also use them to recognise a stray
  // schema leaf by its rows, so loosening them would let other tables' rows pass as schema.
  if (row.values.size() != 5) return std::nullopt;
  const auto& v = row.values;
  if (!v[0].text() || !v[1].text() || !v[2].text()) return std::nullopt;
  const std::string& type = *v[0].text();
  if (type != "table" && type != "index" && type != "view" && type != "trigger") return std::nullopt;
  SchemaEntry entry{type, *v[1].text(), *v[2].text(), 0, {}};
  if (v[3].integer()) {
    // Checked before the cast, which would otherwise cut a larger number down to some other
    // page's.
    if (*v[3].integer() < 0 || *v[3].integer() > 0xffffffffLL) return std::nullopt;
    entry.rootPage = static_cast<std::uint32_t>(*v[3].integer());
  } else if (!v[3].isNull()) {
    return std::nullopt;
  }
  // The SQL is NULL for the indexes SQLite makes itself, so NULL is accepted and leaves `sql`
  // empty.
  if (v[4].text()) entry.sql = *v[4].text();
  else if (!v[4].isNull()) return std::nullopt;
  return entry;
}

}  // namespace

// Walks the schema's tree from page 1. If that tree is damaged, it also searches the file for
// leaves cut off from it, and puts their entries after those of the tree.
std::vector<SchemaEntry> DatabasePages::schema() const {
  std::vector<SchemaEntry> entries;
  const Tree tree = tableTree(1);
  std::set<std::uint32_t> leaves(tree.leaves.begin(), tree.leaves.end());
  for (std::uint32_t leaf : tree.leaves)
    for (const PageRow& row : rowsOf(leaf))
      if (auto entry = schemaEntryOf(row)) entries.push_back(std::move(*entry));
  if (tree.whole) return entries;
  const auto free = freePages();
  for (std::uint32_t number = 2; number <= pageCount_; ++number) {
    // Free pages are left out because they may still hold entries of tables since dropped.
    if (leaves.count(number) || free.count(number) || kindOf(number) != PageKind::tableLeaf) continue;
    const auto rows = rowsOf(number);
    std::vector<SchemaEntry> found;
    for (const PageRow& row : rows) {
      auto entry = schemaEntryOf(row);
      // Stopping here leaves `found` shorter than `rows`, and the test below then refuses the
      // whole page: one row that is no schema entry means that the leaf belongs to another table.
      if (!entry) break;
      found.push_back(std::move(*entry));
    }
    if (!rows.empty() && found.size() == rows.size())
      entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return entries;
}

// Placing leaves ---------------------------------------------------------------

namespace {

enum class Affinity { integer, text, blob, real, numeric };

// SQLite's rules for a column's affinity from its declared type.
Affinity affinityOf(std::string type) {
  // The names are matched without regard to case. The cast to unsigned char is needed because
  // toupper is undefined for negative values, which a plain char may hold.
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The order of the tests decides: "FLOATING POINT" is an integer column, as "POINT" contains
  // "INT", though "FLOA" would match further down.
  if (type.find("INT") != std::string::npos) return Affinity::integer;
  if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
      type.find("TEXT") != std::string::npos)
    return Affinity::text;
  if (type.empty() || type.find("BLOB") != std::string::npos) return Affinity::blob;
  if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
      type.find("DOUB") != std::string::npos)
    return Affinity::real;
  return Affinity::numeric;
}

bool isAny(const std::string& type) {
  std::string upper = type;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "ANY";
}

// How far a row fits a table: none when it cannot be one of its rows;
// otherwise the count of values of another class than the column's and of
// missing columns.
std::optional<std::size_t> misfits(const PageRow& row, const TableShape& table) {
  // A row may have fewer values than the table has columns, since SQLite does not rewrite old rows
  // when a column is added. It cannot have more.
  if (row.values.empty() || row.values.size() > table.columns.size()) return std::nullopt;
  // Each missing column counts 1. In a table of 4 columns, a row of 3 values with a text in an
  // INTEGER column scores 1 + 1 = 2.
  std::size_t count = table.columns.size() - row.values.size();
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    const DatabaseValue& value = row.values[i];
    const auto& column = table.columns[i];
    if (int(i) == table.rowidColumn) {
      // SQLite stores NULL for the column that stands for the rowid, so any other value shows that
      // the row is not this table's.
      if (!value.isNull()) return std::nullopt;
      continue;
    }
    if (value.isNull()) {
      if (column.notNull) return std::nullopt;
      continue;
    }
    const Affinity affinity = affinityOf(column.declaredType);
    const StorageClass stored = value.storageClass();
    const bool any = isAny(column.declaredType);
    switch (affinity) {
      case Affinity::text:
        // A number stored in a TEXT column is made text.
        if (stored == StorageClass::integer || stored == StorageClass::real) return std::nullopt;
        if (stored == StorageClass::blob) {
          if (table.strict) return std::nullopt;
          ++count;
        }
        break;
      // Text that does not look like a number stays text in these columns, so it counts against
      // the fit but does not rule it out, except in a strict table. Integers cost nothing, even
      // for REAL, where SQLite may store whole numbers as integers.
      case Affinity::integer:
      case Affinity::real:
      case Affinity::numeric:
        if (stored == StorageClass::text || stored == StorageClass::blob) {
          if (table.strict) return std::nullopt;
          ++count;
        } else if (stored == StorageClass::real && affinity == Affinity::integer) {
          if (table.strict) return std::nullopt;
          ++count;
        }
        break;
      case Affinity::blob:
        if (table.strict && !any && stored != StorageClass::blob) return std::nullopt;
        break;
    }
  }
  return count;
}

}  // namespace

// Works in order: leaves reached from the given roots, then those of other trees, which are set
// aside, then the orphans, placed by shape. The order matters, as an orphan is whatever the first
// two steps left unclaimed, and the rowids gathered first rule out tables that already have them.
SalvagedRows salvageRows(const DatabasePages& pages, const std::vector<TableShape>& tables) {
  SalvagedRows result;
  std::set<std::uint32_t> claimed;
  std::vector<bool> whole(tables.size(), false);
  std::vector<std::set<std::int64_t>> rowids(tables.size());
  std::vector<std::vector<PageRow>> rows(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    // A table without a root stays not whole, which makes it a candidate for the orphans below.
    if (tables[t].rootPage == 0) continue;
    const auto tree = pages.tableTree(tables[t].rootPage);
    whole[t] = tree.whole;
    for (std::uint32_t leaf : tree.leaves) {
      // A leaf that two damaged trees reach goes to the table listed first, and a rowid met twice
      // keeps its first row.
      if (!claimed.insert(leaf).second) continue;
      for (PageRow& row : pages.rowsOf(leaf, &result.unreadCells[tables[t].name])) {
        if (!rowids[t].insert(row.rowid).second) continue;
        rows[t].push_back(std::move(row));
      }
    }
  }
  // The leaves of every other tree the file names (its schema, its
  // bookkeeping tables) are no orphans either.
  const auto schema = pages.schema();
  std::vector<std::uint32_t> otherRoots{1};
  for (const auto& entry : schema) {
    if (entry.type != "table" || entry.rootPage == 0) continue;
    // A table of those asked for is placed by its shape when its root is
    // not given.
    if (std::any_of(tables.begin(), tables.end(), [&](const TableShape& t) { return t.name == entry.name; })) continue;
    otherRoots.push_back(entry.rootPage);
  }
  for (std::uint32_t root : otherRoots) {
    // The trees of these roots were walked above.
    if (std::any_of(tables.begin(), tables.end(), [&](const TableShape& t) { return t.rootPage == root; })) continue;
    for (std::uint32_t leaf : pages.tableTree(root).leaves) claimed.insert(leaf);
  }
  const auto free = pages.freePages();
  const bool schemaWhole = pages.tableTree(1).whole;
  for (std::uint32_t number = 1; number <= pages.pageCount(); ++number) {
    if (claimed.count(number) || free.count(number) || pages.kindOf(number) != PageKind::tableLeaf) continue;
    std::size_t unread = 0;
    auto leafRows = pages.rowsOf(number, &unread);
    // A leaf with no readable row gives nothing to judge by; it is passed over and not listed as
    // unplaced.
    if (leafRows.empty()) continue;
    // A leaf of the schema whose tree is damaged is the schema's.
    if (!schemaWhole && std::all_of(leafRows.begin(), leafRows.end(),
                                    [](const PageRow& row) { return schemaEntryOf(row).has_value(); }))
      continue;
    // The table it fits best; a table whose tree is whole lacks no leaf.
    std::optional<std::size_t> best;
    std::size_t chosen = 0;
    bool tie = false;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      if (whole[t]) continue;
      std::size_t total = 0;
      bool fits = true;
      for (const PageRow& row : leafRows) {
        auto count = misfits(row, tables[t]);
        // One row that cannot belong rules the table out for the whole leaf, as a leaf belongs to
        // one table. So does a rowid the table already has, which includes those from orphans
        // placed earlier in this loop.
        if (!count || rowids[t].count(row.rowid)) {
          fits = false;
          break;
        }
        total += *count;
      }
      if (!fits) continue;
      // Totals of 2, 2 and 1 make a tie at the second table, which the third then clears by
      // fitting better.
      if (!best || total < *best) {
        best = total;
        chosen = t;
        tie = false;
      } else if (total == *best) {
        tie = true;
      }
    }
    // Two tables that fit equally well give no ground to choose, so the leaf is reported and its
    // rows go to neither.
    if (!best || tie) {
      result.unplacedLeaves.push_back(number);
      continue;
    }
    // Counted now because the table was not known when the leaf was read.
    result.unreadCells[tables[chosen].name] += unread;
    for (PageRow& row : leafRows) {
      rowids[chosen].insert(row.rowid);
      rows[chosen].push_back(std::move(row));
    }
  }
  for (std::size_t t = 0; t < tables.size(); ++t) {
    auto& list = rows[t];
    // Orphans were added in page order, so the rows have to be put back in rowid order.
    std::sort(list.begin(), list.end(), [](const PageRow& a, const PageRow& b) { return a.rowid < b.rowid; });
    // The record holds NULL in this column, so the rowid is written in. A row too short to reach
    // the column is left as it is.
    const int alias = tables[t].rowidColumn;
    if (alias >= 0)
      for (PageRow& row : list)
        if (alias < int(row.values.size())) row.values[alias] = DatabaseValue(row.rowid);
    result.unreadCells[tables[t].name];  // listed, though none
    auto& entry = result.rows[tables[t].name];
    // Added to what is there, not assigned, so two shapes of the same name would share one list.
    entry.insert(entry.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
  }
  return result;
}

}  // namespace pelora
