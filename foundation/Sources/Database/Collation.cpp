#include "Database/Collation.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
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

namespace {

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The keys of one registration. SQLite calls a collation only on the thread
// that steps a statement of its connection, and a connection runs one
// statement at a time, so the keys need no lock.
class KeptKeys {
 public:
  KeptKeys(SQLCollationKey key, std::size_t limit) : key_(std::move(key)), limit_(limit) {}

  int compare(std::string_view a, std::string_view b) {
    if (keys_.size() + 2 > limit_) {
      keys_.clear();
      recent_.fill(nullptr);
    }
    const std::string& first = keyOf(a);
    const std::string& second = keyOf(b);
    const int order = std::memcmp(first.data(), second.data(), std::min(first.size(), second.size()));
    if (order != 0) return order < 0 ? -1 : 1;
    return first.size() < second.size() ? -1 : first.size() > second.size() ? 1 : 0;
  }

 private:
  using Entry = std::pair<const std::string, std::string>;

  // A sort hands the same text, at the same address, to many comparisons in
  // a row: a small table by address finds it again without hashing the text
  // (its bytes are still compared, as the memory may hold another text now).
  const std::string& keyOf(std::string_view text) {
    const auto address = reinterpret_cast<std::uintptr_t>(text.data());
    const Entry*& slot = recent_[((address >> 3) ^ text.size()) % recent_.size()];
    if (slot != nullptr && std::string_view(slot->first) == text) return slot->second;
    auto found = keys_.find(text);
    if (found == keys_.end()) found = keys_.emplace(std::string(text), key_(text)).first;
    slot = &*found;
    return found->second;
  }

  SQLCollationKey key_;
  std::size_t limit_;
  std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> keys_;
  std::array<const Entry*, 256> recent_{};
};

}  // namespace

void createKeyedCollation(Connection& connection, const std::string& name, SQLCollationKey key,
                          std::size_t keptKeys) {
  auto kept = std::make_shared<KeptKeys>(std::move(key), std::max<std::size_t>(keptKeys, 2));
  createCollation(connection, name,
                  [kept](std::string_view a, std::string_view b) { return kept->compare(a, b); });
}

}  // namespace pelora
