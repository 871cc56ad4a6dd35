// The bound values of the column assignments: numbers and flags as
// themselves, structured values as the compact JSON text of their columns,
// NULL for an absent value.
#pragma once

#include <optional>

#include "Database/JSONColumn.h"
#include "DatabaseTables/SQLFragment.h"

namespace pelora {

template <class T>
SQLFragment boundValue(const std::optional<T>& value) {
  return value ? SQLFragment::value(DatabaseValue(*value)) : SQLFragment::value({});
}

// Throws the encoder's error for a value without a JSON form, before any
// statement carrying it runs.
template <class T>
SQLFragment boundJSON(const std::optional<T>& value) {
  return value ? SQLFragment::value(encodeColumnJSON(*value)) : SQLFragment::value({});
}

}  // namespace pelora
