#include "Database/Collation.h"

#include <sqlite3.h>

#include <utility>

#include "Database/Connection.h"
#include "Database/DatabaseError.h"

namespace pelora {

namespace {

int callCollation(void* data, int lengthA, const void* a, int lengthB, const void* b) {
  const std::string_view first(static_cast<const char*>(a), static_cast<std::size_t>(lengthA));
  const std::string_view second(static_cast<const char*>(b), static_cast<std::size_t>(lengthB));
  try {
    return (*static_cast<SQLCollation*>(data))(first, second);
  } catch (...) {
    // An exception must not unwind through SQLite; the bytes still give
    // the total order a sort needs.
    const int bytes = first.compare(second);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
  }
}

void destroyCollation(void* data) { delete static_cast<SQLCollation*>(data); }

}  // namespace

void createCollation(Connection& connection, const std::string& name, SQLCollation compare) {
  auto* holder = new SQLCollation(std::move(compare));
  const int code = sqlite3_create_collation_v2(connection.handle(), name.c_str(), SQLITE_UTF8, holder,
                                               &callCollation, &destroyCollation);
  if (code != SQLITE_OK) {
    // Unlike a function's, a failed collation's destructor is not called.
    delete holder;
    throw DatabaseError(sqlite3_extended_errcode(connection.handle()), sqlite3_errmsg(connection.handle()));
  }
}

}  // namespace pelora
