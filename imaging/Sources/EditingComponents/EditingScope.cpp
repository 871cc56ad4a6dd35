/*
 * Builds the shared scope lists and sets on first use and codes scope sets as JSON arrays. The
 * initialisers depend on each other in one direction: the balance list feeds the full list, which
 * feeds the default set and fixes the encoding order.
 */
#include "EditingComponents/EditingScope.h"

namespace pelora {

const std::vector<EditingScope>& EditingScope::allBalanceCases() {
  static const std::vector<EditingScope> value = [] {
    std::vector<EditingScope> out;
    for (BalanceID id : pelora::allCases<BalanceID>()) out.push_back(balance(id));
    return out;
  }();
  return value;
}

const std::vector<EditingScope>& EditingScope::allCases() {
  static const std::vector<EditingScope> value = [] {
    std::vector<EditingScope> out = allBalanceCases();
    // encode() walks this list, so a scope missing here would be silently left out of the written
    // JSON.
    out.insert(out.end(), {crop(), imageStack(), input(), inputType(), lensCorrections()});
    return out;
  }();
  return value;
}

const EditingScopes& EditingScope::balanceScopes() {
  static const EditingScopes value(allBalanceCases().begin(), allBalanceCases().end());
  return value;
}

const EditingScopes& EditingScope::defaultScopes() {
  static const EditingScopes value = [] {
    EditingScopes out(allCases().begin(), allCases().end());
    // Leaves eleven of the twelve scopes.
    out.erase(inputType());
    return out;
  }();
  return value;
}

void Codable<EditingScopes>::encode(Encoder& e, const EditingScopes& scopes) {
  // Written in the order of allCases so that equal sets give equal text.
  e.encodeEmptyArray();
  // For a set of `crop` and a balance scope, the balance scope is written first, whatever the
  // set's own iteration order.
  for (const auto& scope : EditingScope::allCases())
    if (scopes.contains(scope)) e.element([&](Encoder& c) { encodeValue(c, scope); });
}

EditingScopes Codable<EditingScopes>::decode(const Decoder& d) {
  EditingScopes out;
  const std::size_t n = d.count();
  // Repeated elements collapse: an array naming `crop` twice yields one entry.
  for (std::size_t i = 0; i < n; ++i)
    out.insert(d.element(i, [](const Decoder& c) { return decodeValue<EditingScope>(c); }));
  return out;
}

// The one instantiation of the coding and hashing declared with the records
// (EditsModel/CodedOnce.h).
PELORA_CODED_ONCE_DEFINITION(EditingScope)

}  // namespace pelora
