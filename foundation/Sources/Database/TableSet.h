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
  TableSet(std::initializer_list<std::string_view> names) {
    for (auto name : names) insert(name);
  }

  void insert(std::string_view name) {
    std::string key = normalized(name);
    auto it = std::lower_bound(names_.begin(), names_.end(), key);
    if (it == names_.end() || *it != key) names_.insert(it, std::move(key));
  }
  void merge(const TableSet& other) {
    if (other.names_.empty()) return;
    if (names_.empty()) {
      names_ = other.names_;
      return;
    }
    std::vector<std::string> merged;
    merged.reserve(names_.size() + other.names_.size());
    std::set_union(names_.begin(), names_.end(), other.names_.begin(), other.names_.end(),
                   std::back_inserter(merged));
    names_ = std::move(merged);
  }
  bool contains(std::string_view name) const {
    return std::binary_search(names_.begin(), names_.end(), normalized(name));
  }
  bool intersects(const TableSet& other) const {
    auto a = names_.begin();
    auto b = other.names_.begin();
    while (a != names_.end() && b != other.names_.end()) {
      if (*a < *b) {
        ++a;
      } else if (*b < *a) {
        ++b;
      } else {
        return true;
      }
    }
    return false;
  }
  bool empty() const noexcept { return names_.empty(); }
  std::size_t size() const noexcept { return names_.size(); }
  void clear() noexcept { names_.clear(); }
  // The names in lower case, sorted.
  const std::vector<std::string>& names() const noexcept { return names_; }

  friend bool operator==(const TableSet&, const TableSet&) = default;

  static std::string normalized(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace pelora
