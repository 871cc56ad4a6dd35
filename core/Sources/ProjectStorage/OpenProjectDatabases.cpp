/*
 * Keeps a mutex-guarded list of the identities of open database files. Noting a file adds an entry
 * under a fresh ticket and hands back a token whose deleter removes that entry. A query reduces a
 * path to its database file and compares that file's identity with the list. Both work out the
 * identity, which reads the file system, without holding the lock.
 */
#include "ProjectStorage/OpenProjectDatabases.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ProjectStorage/ProjectDatabaseIdentity.h"
#include "ProjectStorage/ProjectLayout.h"

namespace pelora {

struct OpenProjectDatabases::State {
  std::mutex mutex;
  // One entry per noting, so a file noted twice needs both tokens to go.
  std::vector<std::pair<std::uint64_t, ProjectDatabaseIdentity>> open;
  std::uint64_t nextTicket = 0;
};

OpenProjectDatabases::OpenProjectDatabases() : state_(std::make_shared<State>()) {}
OpenProjectDatabases::~OpenProjectDatabases() = default;

std::shared_ptr<const void> OpenProjectDatabases::noteOpen(const URL& databaseURL) {
  ProjectDatabaseIdentity identity = ProjectDatabaseIdentity::ofDatabaseFile(databaseURL);
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(state_->mutex);
    ticket = state_->nextTicket++;
    state_->open.emplace_back(ticket, std::move(identity));
  }
  // Weak, so a token that outlives the registry neither keeps the state alive nor touches it.
  std::weak_ptr<State> weak = state_;
  // The pointer is null, yet a shared_ptr built with a deleter runs it when the last copy goes; a
  // null test on the token says nothing.
  return std::shared_ptr<const void>(nullptr, [weak, ticket](const void*) {
    auto state = weak.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    std::erase_if(state->open, [ticket](const auto& entry) { return entry.first == ticket; });
  });
}

bool OpenProjectDatabases::isOpenDatabaseFile(std::string_view path) const {
  std::string databasePath(path);
  const std::size_t slash = databasePath.rfind('/');
  const std::string_view name = std::string_view(databasePath).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string_view database = ProjectPackage::databaseFileName;
  if (!name.starts_with(database)) return false;
  // For the database name followed by "-wal" the suffix is "-wal"; cutting those four characters
  // below leaves the path of the database itself.
  const std::string_view suffix = name.substr(database.size());
  if (!suffix.empty() && suffix != "-wal" && suffix != "-shm" && suffix != "-journal") return false;
  databasePath.resize(databasePath.size() - suffix.size());
  {
    std::lock_guard lock(state_->mutex);
    if (state_->open.empty()) return false;
  }
  const ProjectDatabaseIdentity identity = ProjectDatabaseIdentity::ofDatabaseFile(URL::fileURL(databasePath, false));
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->open.begin(), state_->open.end(),
                     [&](const auto& entry) { return entry.second == identity; });
}

OpenProjectDatabasesKey::Value OpenProjectDatabasesKey::liveValue() { return std::make_shared<OpenProjectDatabases>(); }
OpenProjectDatabasesKey::Value OpenProjectDatabasesKey::testValue() { return std::make_shared<OpenProjectDatabases>(); }

}  // namespace pelora
