// A SQL statement stepped through all its rows without building any value:
// the anchor a request's cost is compared with. Needs the Database module.
#pragma once

#include <string>

#include "Database/Connection.h"

namespace pelora::bench {

template <class... Args>
void stepBare(Connection& connection, const std::string& sql, const Args&... arguments) {
  auto prepared = connection.cachedStatement(sql);
  prepared->bindAll(arguments...);
  while (prepared->step()) {
  }
}

}  // namespace pelora::bench
