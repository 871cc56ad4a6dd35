// A set of table names as observation compares them: without letter case (as
// SQLite matches names, ASCII only) and without schema name, so a table
// created as `importedLuts` and written as `importedLUTs`, in `main` or in an
// attached `project`, is one table.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

class TableSet {
 public:
  TableSet() = default;
  TableSet(std::initializer_list<std::string_view> names);

  void insert(std::string_view name);
  void merge(const TableSet& other);
  bool contains(std::string_view name) const;
  bool intersects(const TableSet& other) const;
  bool empty() const noexcept { return names_.empty(); }
  std::size_t size() const noexcept { return names_.size(); }
  void clear() noexcept { names_.clear(); }
  // The names in lower case, sorted.
  const std::vector<std::string>& names() const noexcept { return names_; }

  bool operator==(const TableSet&) const = default;

  static std::string normalized(std::string_view name);

 private:
  std::vector<std::string> names_;
};

}  // namespace pelora
