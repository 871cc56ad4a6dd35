// The shapes every version-0 document is built from. Earlier releases kept a
// photo's edit and its looks as JSON trees of plain records in which every
// parameter, tool and switchable section carries `branch`, its enabled flag;
// a record switched off keeps, and codes, all its values.
//
// One rule set codes them all (the common record and enumeration coding of
// Coding.h): keys are the field and case names, every field but the few
// optional ones is required, unknown keys are ignored, an enumeration with
// payloads is an object with exactly one case key holding {"_0", "_1"}, an
// option enumeration is its raw text. Equality and hashing run over every
// field, `branch` included: amounts numerically (-0 equals +0), names by
// canonical equivalence, identifiers by their bytes.
//
// Each parameter is a type of its own even where many share a shape, so a
// leaf is declared in one line from its shape's template, with itself as the
// tag: `struct Exposure : AmountRecord<Exposure> {};`.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Coding/Coding.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora::v0 {

// {"amount": number, "branch": Boolean}
template <class Self>
struct AmountRecord {
  double amount = 0;
  bool branch = true;

  static Self make(double amount, bool branch = true) {
    Self record;
    record.amount = amount;
    record.branch = branch;
    return record;
  }
  PELORA_FIELDS(AmountRecord, amount, branch)
  bool operator==(const AmountRecord&) const = default;
};

// {"kelvin": number, "branch": Boolean}
template <class Self>
struct KelvinRecord {
  double kelvin = 0;
  bool branch = true;

  static Self make(double kelvin, bool branch = true) {
    Self record;
    record.kelvin = kelvin;
    record.branch = branch;
    return record;
  }
  PELORA_FIELDS(KelvinRecord, kelvin, branch)
  bool operator==(const KelvinRecord&) const = default;
};

// {"isOn": Boolean, "branch": Boolean}
template <class Self>
struct OnOffRecord {
  bool isOn = false;
  bool branch = true;

  static Self make(bool isOn, bool branch = true) {
    Self record;
    record.isOn = isOn;
    record.branch = branch;
    return record;
  }
  PELORA_FIELDS(OnOffRecord, isOn, branch)
  bool operator==(const OnOffRecord&) const = default;
};

// {"selection": raw text of the option, "branch": Boolean}
template <class Self, class Option>
struct OptionRecord {
  Option selection{};
  bool branch = true;

  static Self make(Option selection, bool branch = true) {
    Self record;
    record.selection = selection;
    record.branch = branch;
    return record;
  }
  PELORA_FIELDS(OptionRecord, selection, branch)
  bool operator==(const OptionRecord&) const = default;
};

// A name as stored: its bytes are kept as written (a round trip changes
// nothing), while equality is canonical equivalence ("e" with a combining
// accent equals the precomposed letter) and hashing feeds the NFC form.
struct Text {
  std::string string;

  Text() = default;
  Text(std::string text) : string(std::move(text)) {}  // NOLINT: names are written as literals
  Text(const char* text) : string(text) {}              // NOLINT

  friend bool operator==(const Text& a, const Text& b) { return canonicallyEqual(a.string, b.string); }
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(nfcNormalized(string));
  }
};

// A closed interval of 64-bit floats. JSON: exactly two numbers, lower bound
// first and not above the upper one. A shorter array fails as a missing
// value, a longer one, or reversed bounds, as corrupted data.
struct ClosedInterval {
  double lowerBound = 0;
  double upperBound = 0;

  bool operator==(const ClosedInterval&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(lowerBound);
    hasher.combine(upperBound);
  }
};

}  // namespace pelora::v0

namespace pelora {

template <>
struct Codable<v0::Text> {
  static void encode(Encoder& e, const v0::Text& v) { e.encode(std::string_view(v.string)); }
  static v0::Text decode(const Decoder& d) { return v0::Text(d.decodeString()); }
};

template <>
struct Codable<v0::ClosedInterval> {
  static void encode(Encoder& e, const v0::ClosedInterval& v);
  static v0::ClosedInterval decode(const Decoder& d);
};

}  // namespace pelora

// Inside a record, after its nested `Values`: the container shape
// {"values", "branch"} ...
#define PELORA_V0_CONTAINER(Type) \
  Values values;                  \
  bool branch = true;             \
  PELORA_RECORD(Type, values, branch)

// ... and the container with its flag first, {"branch", "values"}.
#define PELORA_V0_FLAG_FIRST_CONTAINER(Type) \
  bool branch = true;                        \
  Values values;                             \
  PELORA_RECORD(Type, branch, values)

// An option enumeration nested in a record, each raw text the case name:
// PELORA_V0_OPTION_ENUM(HighlightsModeOption, fixClip, clip, nothing).
// Making a case from text (enumFromText) matches the texts exactly, letter
// case included; allCases lists the cases in declaration order.
#define PELORA_V0_OPTION_ENUM(Name, ...)                                                             \
  enum class Name { __VA_ARGS__ };                                                                   \
  [[maybe_unused]] friend constexpr auto peloraEnumTexts(Name) {                                     \
    using enum Name;                                                                                 \
    return std::to_array<std::pair<Name, std::string_view>>(                                         \
        {PELORA_PP_FOR_EACH(PELORA_DETAIL_V0_OPTION_TEXT, _, __VA_ARGS__)});                         \
  }
#define PELORA_DETAIL_V0_OPTION_TEXT(ctx, name) \
  { name, #name }

// A document whose coding is compiled once, in one of this module's sources,
// so that the sources coding the documents that hold it do not instantiate
// its whole tree again. Used in namespace pelora after the type.
#define PELORA_V0_CODED_OUT_OF_LINE(Type)          \
  template <>                                      \
  struct Codable<Type> {                           \
    static void encode(Encoder& e, const Type& v); \
    static Type decode(const Decoder& d);          \
  };

namespace pelora::v0::detail {
// The record coding of `T`'s fields for a `T` whose Codable is declared out
// of line: a type of its own, so the common record coding applies to it.
template <class T>
struct FieldsOf : T {};
}  // namespace pelora::v0::detail

// The definition of an out-of-line coding, in namespace pelora of the
// module's source.
#define PELORA_V0_DEFINE_CODING(Type)                                                               \
  void Codable<Type>::encode(Encoder& e, const Type& v) { encodeValue(e, v0::detail::FieldsOf<Type>{v}); } \
  Type Codable<Type>::decode(const Decoder& d) { return decodeValue<v0::detail::FieldsOf<Type>>(d); }
