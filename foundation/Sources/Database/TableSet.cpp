/*
 * Holds table names as a sorted vector of lower-case strings without duplicates. Insertion and
 * merging keep that order, which the binary searches and the paired walks over two sets depend on.
 */
#include "Database/TableSet.h"

#include <algorithm>
#include <iterator>

namespace pelora {

TableSet::TableSet(std::initializer_list<std::string_view> names) {
  for (auto name : names) insert(name);
}

void TableSet::insert(std::string_view name) {
  std::string key = normalized(name);
  auto it = std::lower_bound(names_.begin(), names_.end(), key);
  // The lower bound is both where an equal name would be and where a new one must go to keep the
  // order.
  if (it == names_.end() || *it != key) names_.insert(it, std::move(key));
}

void TableSet::merge(const TableSet& other) {
  if (other.names_.empty()) return;
  if (names_.empty()) {
    names_ = other.names_;
    return;
  }
  std::vector<std::string> merged;
  merged.reserve(names_.size() + other.names_.size());
  std::set_union(names_.begin(), names_.end(), other.names_.begin(), other.names_.end(), std::back_inserter(merged));
  names_ = std::move(merged);
}

bool TableSet::contains(std::string_view name) const {
  return std::binary_search(names_.begin(), names_.end(), normalized(name));
}

bool TableSet::intersects(const TableSet& other) const {
  auto a = names_.begin();
  auto b = other.names_.begin();
  while (a != names_.end() && b != other.names_.end()) {
    // The smaller name cannot occur further on in the other set, so it is passed over: {a, c} and
    // {b, c} skip a, then b, and meet at c.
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

std::string TableSet::normalized(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace pelora
