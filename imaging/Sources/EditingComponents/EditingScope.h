// `EditingScope`: one part of a photo's edit that paste, "Adjust From
// Previous Photo" and reset act on: one balance value (by `BalanceID`), the
// geometry (`crop`), the look with the photo's own graphs (`imageStack`), the
// input settings (`input`), the input type (`inputType`) or the lens-
// correction switches (`lensCorrections`). A set of scopes says which parts
// an operation touches.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "BalanceModel/BalanceConfigs.h"
#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "EditsModel/CodedOnce.h"

namespace pelora {

namespace detail {
struct EditingScopeBalance {
  BalanceID id = BalanceID::contrast;
  static constexpr std::string_view caseName = "balance";
  template <class Self = EditingScopeBalance>
  static constexpr auto codingFields() { return std::make_tuple(field("_0", &Self::id)); }
  bool operator==(const EditingScopeBalance&) const = default;
};
struct EditingScopeCrop {
  PELORA_EMPTY_CASE(EditingScopeCrop, "crop")
};
struct EditingScopeImageStack {
  PELORA_EMPTY_CASE(EditingScopeImageStack, "imageStack")
};
struct EditingScopeInput {
  PELORA_EMPTY_CASE(EditingScopeInput, "input")
};
struct EditingScopeInputType {
  PELORA_EMPTY_CASE(EditingScopeInputType, "inputType")
};
struct EditingScopeLensCorrections {
  PELORA_EMPTY_CASE(EditingScopeLensCorrections, "lensCorrections")
};
}  // namespace detail

struct EditingScope {
  using Balance = detail::EditingScopeBalance;
  using Crop = detail::EditingScopeCrop;
  using ImageStack = detail::EditingScopeImageStack;
  using Input = detail::EditingScopeInput;
  using InputType = detail::EditingScopeInputType;
  using LensCorrections = detail::EditingScopeLensCorrections;

  enum class Case { balance, crop, imageStack, input, inputType, lensCorrections };

  // JSON: {"balance": {"_0": "exposure"}}, {"crop": {}}, ...: exactly one
  // case name; other keys are ignored.
  std::variant<Balance, Crop, ImageStack, Input, InputType, LensCorrections> value;

  static EditingScope balance(BalanceID id) { return {Balance{id}}; }
  static EditingScope crop() { return {Crop{}}; }
  static EditingScope imageStack() { return {ImageStack{}}; }
  static EditingScope input() { return {Input{}}; }
  static EditingScope inputType() { return {InputType{}}; }
  static EditingScope lensCorrections() { return {LensCorrections{}}; }

  Case currentCase() const { return static_cast<Case>(value.index()); }
  // The balance value a balance scope names.
  std::optional<BalanceID> balanceID() const {
    if (const auto* b = std::get_if<Balance>(&value)) return b->id;
    return std::nullopt;
  }

  // The twelve scopes: the seven balance scopes in `BalanceID` order, then
  // crop, imageStack, input, inputType, lensCorrections.
  static const std::vector<EditingScope>& allCases();
  // The seven balance scopes in `BalanceID` order.
  static const std::vector<EditingScope>& allBalanceCases();
  static const std::unordered_set<EditingScope, ValueHash>& balanceScopes();
  // Every scope except `inputType`.
  static const std::unordered_set<EditingScope, ValueHash>& defaultScopes();

  PELORA_SINGLE_VALUE(EditingScope, value)
};

PELORA_CODED_ONCE(EditingScope)

// A set of scopes; JSON: an array whose order carries no meaning.
using EditingScopes = std::unordered_set<EditingScope, ValueHash>;

template <>
struct Codable<EditingScopes> {
  static void encode(Encoder& e, const EditingScopes& scopes);
  static EditingScopes decode(const Decoder& d);
};

}  // namespace pelora
