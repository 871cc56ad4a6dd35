// The path, below each destination folder, under which a transferred file is
// placed, in the transfer token language: "{path}/{original}" keeps the
// card's folders and the file's name. The rendered text is relative to each
// destination root; "/" separates folders.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "Database/ValueColumns.h"

namespace pelora {

struct TokenSet;
struct TransferTemplateProblem;  // TransferTemplating/TransferTemplateProblem.h

// Any text is a template; it is checked where it is used. JSON and columns
// hold the text itself.
struct TransferPathTemplate {
  std::string rawValue;

  // "{path}/{original}": the source's folders below the surveyed root, then
  // the file's own name.
  static TransferPathTemplate defaultValue() { return {"{path}/{original}"}; }

  // The fourteen transfer tokens ("transferPath"), built once and shared.
  static const TokenSet& tokenSet();

  // The keys of the template's tokens, parse errors or not.
  std::set<std::string> tokenKeys() const;
  // A "tags" token (exactly so written) is used.
  bool usesTags() const;
  // Some key begins with "exif:".
  bool usesCaptureMetadata() const;
  // The parse errors, then each token the transfer tokens do not define, in
  // text order; then `tagsMissing` when "tags" is used and `tags` is absent
  // or empty (spaces count as tags). Empty when the template is usable.
  std::vector<TransferTemplateProblem> problems(const std::optional<std::string>& tags) const;
  // The leading folders that are the same for every file: literal folders
  // and the path-safe tags, up to the first folder that holds any other
  // token (or "tags" without tags); the file's own name never counts.
  // "Imports/{tags}/{exif:year}/{original}" gives "Imports/Beach Day".
  std::string fixedFolderPath(const std::optional<std::string>& tags) const;

  PELORA_SINGLE_VALUE(TransferPathTemplate, rawValue)
};

}  // namespace pelora

PELORA_SINGLE_VALUE_COLUMN(pelora::TransferPathTemplate);
