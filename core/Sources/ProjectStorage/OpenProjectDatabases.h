// The project databases this process has open. A storage session notes its
// database for as long as its pool lives, so that the watchers of the
// projects folders can tell the process's own writes to a project from a
// change made by someone else.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "URL/URL.h"

namespace pelora {

class OpenProjectDatabases {
 public:
  OpenProjectDatabases();
  ~OpenProjectDatabases();
  OpenProjectDatabases(const OpenProjectDatabases&) = delete;
  OpenProjectDatabases& operator=(const OpenProjectDatabases&) = delete;

  // Notes the database file at `databaseURL` as open until the token goes
  // (on any thread). A file noted twice stays open until both tokens went.
  [[nodiscard]] std::shared_ptr<const void> noteOpen(const URL& databaseURL);
  // Whether `path` is the file of an open database or one of its companions
  // ("-wal", "-shm", "-journal" after the database's name), by the file's
  // identity: a project renamed since it opened still counts. Thread-safe.
  bool isOpenDatabaseFile(std::string_view path) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The dependency key of the registry: one per process, live and in tests.
struct OpenProjectDatabasesKey {
  using Value = std::shared_ptr<OpenProjectDatabases>;
  static constexpr std::string_view dependencyName = "openProjectDatabases";
  static Value liveValue();
  static Value testValue();
};

}  // namespace pelora
