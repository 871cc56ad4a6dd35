// Comparing the schema a file holds with the one its migrations make. A file
// can record every migration and still lack what they made (a table dropped
// or replaced by hand or by another program); its owner refuses or sets such
// a file aside when it opens, rather than failing later in some query.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Database/Connection.h"

namespace pelora {

// The tables, columns and indexes a database is expected to hold.
class SchemaReference {
 public:
  // `build` makes the expected schema on an empty in-memory connection (its
  // migrations, with whatever preparation they need). `makeTransient`, when
  // given, then makes the per-opening tables and indexes that every opening
  // drops and makes anew: neither the migrations nor the comparison check
  // those.
  explicit SchemaReference(const std::function<void(Connection&)>& build,
                           const std::function<void(Connection&)>& makeTransient = {});

  // The first difference between the main schema of `connection` and the
  // expected one, as in "the table “runs” has no column “name”": every
  // table, every column of it with its declared type (letter case aside),
  // and every index with its uniqueness and columns must be there. What the
  // file holds beyond that (a newer build's additions) is no difference.
  // Tables come in order of name, each with its columns in order, then its
  // indexes by name. None when nothing is missing. Reads only.
  std::optional<std::string> difference(Connection& connection) const;

  struct Shape;

 private:
  std::shared_ptr<const Shape> shape_;
};

}  // namespace pelora
