// Damaging a database file in a test as files are damaged in the world: a
// page overwritten with noise (a failing sector, a stray write), bytes
// overwritten in place, and reading the file back to compare what was kept;
// and a board that collects what the code under test tells of the files it
// set aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/SetAsideDatabases.h"

namespace pelora::testing {

// The whole content of the file at `path` (empty when it cannot be read).
std::string fileBytes(const std::filesystem::path& path);

// Writes `bytes` over the file at `path` from `offset`, in place.
void overwriteBytes(const std::filesystem::path& path, std::int64_t offset, const std::string& bytes);

// `size` bytes of noise, the same for the same `seed`.
std::string noise(std::size_t size, unsigned seed = 23);

// The page size of the database file at `path`, read without a lock.
std::int64_t databasePageSize(const std::filesystem::path& path);

// Overwrites page `page` (the first is 1) of the database file at `path`
// with noise of `seed`.
void overwritePage(const std::filesystem::path& path, std::int64_t page, unsigned seed = 23);

// Overwrites the root page of the table or index `name` with noise of
// `seed`.
void overwriteRootPageOf(const std::filesystem::path& path, const std::string& name, unsigned seed = 23);

// Copies the database file at `sound` (closed, its log checkpointed) to
// `to` with `change` committed but waiting in the copy's -wal, not yet in
// its file, as a process that wrote it and has not closed it leaves it.
void copyWithAChangeInItsLog(const std::filesystem::path& sound, const std::filesystem::path& to,
                             const std::string& change);

// A board for the SetAsideDatabasesKey dependency of a test, collecting
// what is posted to it from any thread.
class CollectingSetAsideBoard {
 public:
  CollectingSetAsideBoard();
  const std::shared_ptr<SetAsideDatabases>& board() const { return board_; }
  // What was posted since the last `clear`, in order.
  std::vector<SetAsideDatabase> posted() const;
  void clear();

 private:
  struct Posted {
    std::mutex mutex;
    std::vector<SetAsideDatabase> databases;
  };
  std::shared_ptr<Posted> posted_ = std::make_shared<Posted>();
  std::shared_ptr<SetAsideDatabases> board_ = std::make_shared<SetAsideDatabases>();
};

}  // namespace pelora::testing
