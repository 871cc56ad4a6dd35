// The look that renders (`ResolvedLook`: formation type, formation settings
// and look graph), the reference to a project look (`LookReference`), and how
// a photo's look is stored and which look it shows as selected
// (`LookEditsType`, `SelectedLook`).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "Coding/Coding.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Edits.h"

namespace pelora {

// JSON: {"formationType"?, "formations", "graph"}; the formation type is left
// out when there is none.
struct ResolvedLook {
  std::optional<PipelineFormationType> formationType;
  EditFormations formations{};  // EditFormations::defaultValue(), not copied
  IntermediateGraph graph = IntermediateGraph::defaultValue();

  // No formation type, the default formations and the empty look graph.
  static const ResolvedLook& defaultValue();

  PELORA_RECORD(ResolvedLook, formationType, formations, graph)
};

// One of the project's looks, by the row id of the project look.
// JSON: {"int": {"_0": 12}}.
namespace detail {
struct LookReferenceInt {
  std::int64_t value = 0;
  static constexpr std::string_view caseName = "int";
  template <class Self = LookReferenceInt>
  static constexpr auto codingFields() { return std::make_tuple(field("_0", &Self::value)); }
  bool operator==(const LookReferenceInt&) const = default;
};
}  // namespace detail

struct LookReference {
  using Int = detail::LookReferenceInt;

  std::variant<Int> value;

  static LookReference fromInt(std::int64_t lookID) { return {Int{lookID}}; }
  // The look's row id.
  std::int64_t intValue() const { return std::get<Int>(value).value; }

  PELORA_SINGLE_VALUE(LookReference, value)
};

PELORA_CODED_ONCE(ResolvedLook)
PELORA_CODED_ONCE(LookReference)

// How a photo's look is stored. Raw values are the case names.
enum class LookEditsType { customLook, defaultLook, modifiedLook, referencedLook };
PELORA_ENUM_TEXTS(LookEditsType, {customLook, "customLook"}, {defaultLook, "defaultLook"},
                  {modifiedLook, "modifiedLook"}, {referencedLook, "referencedLook"})

// The look of the looks list a photo shows as its own, and whether the
// photo carries its own formation derived from it. No JSON form.
struct SelectedLook {
  std::optional<LookReference> lookReference;
  bool isModified = false;

  // The default look's selection: no reference, not modified.
  static SelectedLook defaultLook() { return {}; }
  // A selection of the project look `lookId` (no reference for none).
  static SelectedLook fromLookId(std::optional<std::int64_t> lookId, bool isModified) {
    return {lookId ? std::optional(LookReference::fromInt(*lookId)) : std::nullopt, isModified};
  }
  // The id of the referenced project look; none without a reference.
  std::optional<std::int64_t> lookId() const {
    if (!lookReference) return std::nullopt;
    return lookReference->intValue();
  }

  bool operator==(const SelectedLook&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(lookReference);
    hasher.combine(isModified);
  }
};

}  // namespace pelora
