// Checking, once per opening, that a project database holds the tables,
// columns and indexes its applied migrations have made. A file can record
// every migration and still lack what they made (a table dropped or
// replaced by hand or by another program); such a file is refused when it
// opens, rather than failing later in some query of the window.
#pragma once

#include <stdexcept>
#include <string>

#include "Database/Connection.h"

namespace pelora {

// "The project's database is damaged: <difference>", the difference being
// the first one found, as in "the table “projects” has no column “name”".
class ProjectDatabaseDamagedError : public std::runtime_error {
 public:
  explicit ProjectDatabaseDamagedError(std::string difference);
  const std::string& difference() const noexcept { return difference_; }

 private:
  std::string difference_;
};

// Compares the main schema of `connection`, whose migrations are all
// applied, with the schema a new project gets from the migrations: every
// table, every column of it with its declared type (letter case aside), and
// every index with its uniqueness and columns must be there. What the file
// holds beyond that (a newer build's additions) is no damage, nor are the
// per-opening tables, which every opening makes anew. Tables come in order
// of name, each with its columns in order, then its indexes by name; the
// first difference is thrown as ProjectDatabaseDamagedError. Reads only.
void verifyProjectSchema(Connection& connection);

}  // namespace pelora
