// The database work under the looks column's writes. Each runs inside the
// write transaction it is given and throws the database's errors, so the
// caller's transaction rolls back whole. Missing rows are no errors: an id
// without a row changes nothing. New looks come back by the id the insert
// returned.
//
// New looks, by operation:
//   created     name: the first 5 characters of a new UUID's text; the
//               default look (no formation type, default formations and
//               graph); position 0
//   duplicated  the source's name + " Copy" (none without a name) and its
//               look; placed right after the source in the whole list
//               (shortcut looks, then the others), so between it and the
//               next entry, or one past it at the end
//   dropped     the document's name and look; placed when an index is
//               given, then given the shortcut when one is (placing clears
//               a shortcut, so it comes second)
// None of them has a shortcut of its own; names are not made unique.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LookDocument/LookDocument.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "ProjectModel/LooksList.h"

namespace pelora {

class Connection;

namespace looksListOperations {

void deleteLook(Connection& connection, std::int64_t lookId);
// The name exactly as given: no trimming, "" stays "".
void renameLook(Connection& connection, std::int64_t lookId, const std::optional<std::string>& name);
// Points the edit row at the look (none: the base look), clears the edit's
// own formation and stamps a new edit version.
void applyLook(Connection& connection, std::int64_t editId, std::optional<std::int64_t> lookId);
// Inserts a new look of the project and, when `editId` is given, applies it
// to that edit row. Answers the new look's id.
std::int64_t createLook(Connection& connection, std::int64_t projectId, std::optional<std::int64_t> editId);
// Answers the copy's id; none when the source look has no row.
std::optional<std::int64_t> duplicateLook(Connection& connection, std::int64_t projectId, std::int64_t lookId,
                                          const LooksList::Value& looksList);
// Moves the look to `index` of the looks without shortcut and clears its
// shortcut.
void moveLook(Connection& connection, std::int64_t lookId, std::size_t index, const std::vector<LookListItem>& items);
// Answers the new look's id.
std::int64_t insertDroppedLook(Connection& connection, std::int64_t projectId, const LookDocument& document,
                               std::optional<std::size_t> index, std::optional<LookShortcut> shortcut,
                               const std::vector<LookListItem>& items);

}  // namespace looksListOperations

}  // namespace pelora
