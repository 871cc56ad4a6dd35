// One SQLite value of any storage class, and the byte buffer type that BLOB
// columns read into.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelora {

// SQLite's storage classes, with SQLite's own numbers.
enum class StorageClass : int { integer = 1, real = 2, text = 3, blob = 4, null = 5 };

// "INTEGER", "REAL", "TEXT", "BLOB" or "NULL".
const char* storageClassName(StorageClass storageClass) noexcept;

using Blob = std::vector<std::uint8_t>;

// A value as SQLite stores it. Used where the storage class is decided at run
// time: SQL function arguments and results, lists of statement arguments,
// reading a column whatever it holds.
class DatabaseValue {
 public:
  DatabaseValue() = default;  // NULL
  DatabaseValue(std::nullptr_t) {}
  // Defined in Statement.cpp: each builds the variant, whose converting
  // construction every includer would compile again.
  DatabaseValue(std::int64_t value);
  DatabaseValue(int value);
  DatabaseValue(bool value);
  DatabaseValue(double value);
  DatabaseValue(std::string value);
  DatabaseValue(std::string_view value);
  DatabaseValue(const char* value);
  DatabaseValue(Blob value);

  StorageClass storageClass() const noexcept {
    return static_cast<StorageClass>(storage_.index() == 0 ? 5 : static_cast<int>(storage_.index()));
  }
  bool isNull() const noexcept { return storage_.index() == 0; }

  // The value when it has that storage class, else nullptr.
  const std::int64_t* integer() const noexcept { return std::get_if<std::int64_t>(&storage_); }
  const double* real() const noexcept { return std::get_if<double>(&storage_); }
  const std::string* text() const noexcept { return std::get_if<std::string>(&storage_); }
  const Blob* blob() const noexcept { return std::get_if<Blob>(&storage_); }

  bool operator==(const DatabaseValue&) const = default;

 private:
  // The index order matches StorageClass (index 0 is NULL).
  std::variant<std::monostate, std::int64_t, double, std::string, Blob> storage_;
};

}  // namespace pelora
