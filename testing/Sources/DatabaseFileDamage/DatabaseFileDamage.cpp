/*
 * Makes damaged or half-written database files from sound ones. To damage a page, its size, and
 * for a named table its root page, are read through a read-only connection, then noise is written
 * at the page's offset. The collector keeps what was posted in a shared block behind a mutex.
 */
#include "DatabaseFileDamage/DatabaseFileDamage.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "Database/Connection.h"

namespace pelora::testing {

namespace {

// With `immutable=1` SQLite takes no lock and ignores a -wal beside the file, so what is read is
// the file's own content.
std::unique_ptr<Connection> openAsItLies(const std::filesystem::path& path) {
  return Connection::open("file:" + path.string() + "?immutable=1", {.readonly = true});
}

}  // namespace

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void copyWithAChangeInItsLog(const std::filesystem::path& sound, const std::filesystem::path& to,
                             const std::string& change) {
  auto writer = Connection::open(sound.string());
  writer->fetchOne<std::string>("PRAGMA journal_mode = WAL");
  // With automatic checkpoints on, a large enough change would move into the file at its commit.
  writer->fetchOne<std::int64_t>("PRAGMA wal_autocheckpoint = 0");
  writer->execute(change);
  // Copied while the writer holds them, which would move the log into the
  // file as it closed.
  for (const char* side : {"", "-wal", "-shm"})
    std::filesystem::copy_file(sound.string() + side, to.string() + side);
}

void overwriteBytes(const std::filesystem::path& path, std::int64_t offset, const std::string& bytes) {
  // `in` with `out` keeps the bytes around the written range; `out` alone would empty the file.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  out << bytes;
}

std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::int64_t databasePageSize(const std::filesystem::path& path) {
  return *openAsItLies(path)->fetchOne<std::int64_t>("PRAGMA page_size");
}

void overwritePage(const std::filesystem::path& path, std::int64_t page, unsigned seed) {
  const std::int64_t size = databasePageSize(path);
  // Pages count from 1: with a page size of 4096, page 3 begins at 8192.
  overwriteBytes(path, (page - 1) * size, noise(static_cast<std::size_t>(size), seed));
}

void overwriteRootPageOf(const std::filesystem::path& path, const std::string& name, unsigned seed) {
  // The schema must still be readable here and must contain `name`.
  const std::int64_t page =
      *openAsItLies(path)->fetchOne<std::int64_t>("SELECT rootpage FROM sqlite_master WHERE name = ?", name);
  overwritePage(path, page, seed);
}

CollectingSetAsideBoard::CollectingSetAsideBoard() {
  // Captures the shared block and not `this`, so a board that outlives the collector still has
  // somewhere to post.
  board_->deliverTo([posted = posted_](std::vector<SetAsideDatabase> databases) {
    std::lock_guard lock(posted->mutex);
    posted->databases.insert(posted->databases.end(), databases.begin(), databases.end());
  });
}

std::vector<SetAsideDatabase> CollectingSetAsideBoard::posted() const {
  std::lock_guard lock(posted_->mutex);
  return posted_->databases;
}

void CollectingSetAsideBoard::clear() {
  std::lock_guard lock(posted_->mutex);
  posted_->databases.clear();
}

}  // namespace pelora::testing
