/*
 * Builds the issue texts for damaged rows and resolves an import item's file URL, throwing
 * `UnreadableRow` for the calling step to report.
 */
#include "ProjectModel/DataMigrations/MigrationSupport.h"

#include "IssueReporting/IssueReporting.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora::dataMigrations {

void reportMigrationError(std::string_view record, std::int64_t id, std::string_view description) {
  reportIssue(std::string(record) + " migration error for id=" + std::to_string(id) + ": " + std::string(description));
}

// An index path joins without a dot: "[0].id" under `_document` reads `_document[0].id`, while
// "look" reads `_document.look`.
std::string describeUnreadable(std::string_view column, const DecodingError& error) {
  std::string path(column);
  if (!error.codingPath().empty()) path += (error.codingPath().front() == '[' ? "" : ".") + error.codingPath();
  return std::string(toString(error.kind())) + " at '" + path + "': " + error.description();
}

std::optional<URL> importItemFileURL(const std::optional<std::string>& rootUrl,
                                     const std::optional<std::string>& relativeUrl) {
  // Either text missing gives none before the other is checked, so a malformed root beside a NULL
  // relative text raises no error.
  if (!rootUrl || !relativeUrl) return std::nullopt;
  auto root = RootURL::fromRawValue(*rootUrl);
  if (!root) throw UnreadableRow("the import folder's root \"" + *rootUrl + "\" is not a folder URL");
  auto relative = RelativeURL::fromRawValue(*relativeUrl);
  if (!relative) throw UnreadableRow("the relative URL \"" + *relativeUrl + "\" does not lie below a folder");
  // No separator is inserted between the two texts.
  auto url = URL::fromString(root->rawValue() + relative->rawValue());
  if (!url || !url->isFileURL())
    throw UnreadableRow("\"" + root->rawValue() + relative->rawValue() + "\" is not a file URL");
  return url;
}

}  // namespace pelora::dataMigrations
