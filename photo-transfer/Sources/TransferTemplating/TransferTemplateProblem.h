// What keeps a transfer path template from naming a transfer's files.
#pragma once

#include <string>
#include <variant>

#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

struct TransferTemplateProblem {
  // A form field the template needs is not filled.
  enum class Field { tagsMissing };

  // A folder of the template written as "." or "..": a path through it
  // would write at or above a destination root, so every file is refused.
  struct UnusableFolder {
    std::string name;
    bool operator==(const UnusableFolder&) const = default;
  };

  // The template does not parse, or uses a key the transfer tokens lack;
  // else a field; else a folder no file can be placed in.
  std::variant<TemplateIssue, Field, UnusableFolder> value;

  static TransferTemplateProblem templateIssue(TemplateIssue issue) { return {std::move(issue)}; }
  static TransferTemplateProblem fieldIssue(Field field) { return {field}; }
  static TransferTemplateProblem unusableFolder(std::string name) { return {UnusableFolder{std::move(name)}}; }

  // The issue's message ("Unknown token 'tgas'"), "Tags are missing.", or
  // "The path template names a folder “..”, which can’t be used.".
  std::string message() const;
  bool operator==(const TransferTemplateProblem&) const = default;
};

}  // namespace pelora
