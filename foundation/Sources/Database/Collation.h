// Collations of our own for `COLLATE <name>` in SQL, registered on one
// connection (usually from DatabaseConfiguration::prepareConnection).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pelora {

class Connection;

// Answers a negative number, zero or a positive number as its first text
// orders before, like or after its second. Texts are the stored UTF-8 bytes.
// It must be a consistent total preorder, and must not throw (a throw
// compares the bytes instead).
using SQLCollation = std::function<int(std::string_view, std::string_view)>;

// Registers (or replaces) the collation `name` on the connection. Throws
// DatabaseError.
void createCollation(Connection& connection, const std::string& name, SQLCollation compare);

// Maps a text to bytes whose order (memcmp, the shorter first on a common
// prefix) is the order wanted; texts meant as equal get equal keys.
using SQLCollationKey = std::function<std::string(std::string_view)>;

// The collation `name` that compares the keys of its texts. Each text's key
// is made once and kept with the connection (up to `keptKeys` texts, then
// the kept keys are dropped and made anew), so a sort that meets each text
// many times pays for one key per text. Throws DatabaseError.
void createKeyedCollation(Connection& connection, const std::string& name, SQLCollationKey key,
                          std::size_t keptKeys = 100000);

}  // namespace pelora
