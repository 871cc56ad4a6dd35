// What keeps a transfer path template from naming a transfer's files.
#pragma once

#include <string>
#include <variant>

#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

struct TransferTemplateProblem {
  // A form field the template needs is not filled.
  enum class Field { tagsMissing };

  // The template does not parse, or uses a key the transfer tokens lack;
  // else a field.
  std::variant<TemplateIssue, Field> value;

  static TransferTemplateProblem templateIssue(TemplateIssue issue) { return {std::move(issue)}; }
  static TransferTemplateProblem fieldIssue(Field field) { return {field}; }

  // The issue's message ("Unknown token 'tgas'"), or "Tags are missing.".
  std::string message() const;
  bool operator==(const TransferTemplateProblem&) const = default;
};

}  // namespace pelora
