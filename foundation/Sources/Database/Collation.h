// Collations of our own for `COLLATE <name>` in SQL, registered on one
// connection (usually from DatabaseConfiguration::prepareConnection).
#pragma once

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

}  // namespace pelora
