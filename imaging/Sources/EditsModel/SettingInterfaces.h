// The interfaces every edit setting answers, so editors can work on any
// setting generically: a default (Defaultable), a switch (Branchable), a
// modified test with reset (Modifiable), a switchable value with its default
// (Controllable), a slider range (Ranged), a slider range on a non-linear
// scale (RangeMapped) and picker options (Optioned).
//
// Conventions the concepts check:
//  - `static const T& defaultValue()` (see Coding/SharedDefault.h);
//  - `bool isEnabled` stored as a data member;
//  - `bool isModified() const` and `void reset()`;
//  - a Controllable names its value member with
//    `static constexpr auto controlledValueMember() { return &T::value; }` and offers
//    `controlDefault()`;
//  - `static constexpr ClosedRange range` (a type whose values also store a
//    range of their own names the type's one `typeRange` instead);
//  - `static double realToView(double)` / `viewToReal(double)` for mapped ones;
//  - `using Option = ...; static std::span<const Option> options();` with
//    `optionTitle(option)` giving the text a picker shows.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Coding/Coding.h"

namespace pelora {

// A closed interval of 64-bit floats, both bounds included. JSON form: a
// two-number array, lower bound first; a lower bound above the upper one
// does not decode.
struct ClosedRange {
  double lowerBound = 0;
  double upperBound = 0;

  constexpr bool contains(double value) const { return lowerBound <= value && value <= upperBound; }
  friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;

  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(lowerBound);
    hasher.combine(upperBound);
  }
};

template <>
struct Codable<ClosedRange> {
  static void encode(Encoder& e, const ClosedRange& v);
  static ClosedRange decode(const Decoder& d);
};

// ---------------------------------------------------------------------------
// The seven interfaces

template <class T>
concept Defaultable = requires {
  { T::defaultValue() } -> std::convertible_to<T>;
};

template <class T>
concept Branchable = requires(T& t) {
  requires std::same_as<decltype(t.isEnabled), bool>;
  { t.isEnabled } -> std::same_as<bool&>;
};

template <class T>
concept Modifiable = requires(T& t, const T& ct) {
  { ct.isModified() } -> std::same_as<bool>;
  t.reset();
};

template <class T>
concept Controllable = Branchable<T> && Modifiable<T> && requires(const T& ct) {
  typename T::Value;
  requires std::equality_comparable<typename T::Value>;
  { T::controlledValueMember() } -> std::convertible_to<typename T::Value T::*>;
  { ct.controlDefault() } -> std::convertible_to<typename T::Value>;
};

// The value a Controllable holds (a control's `value`, a node's tool).
template <Controllable T>
constexpr typename T::Value& controlledValue(T& control) {
  return control.*(T::controlledValueMember());
}
template <Controllable T>
constexpr const typename T::Value& controlledValue(const T& control) {
  return control.*(T::controlledValueMember());
}

namespace detail {
template <class T>
concept HasTypeRangeConstant = requires {
  { T::typeRange } -> std::convertible_to<ClosedRange>;
};
template <class T>
concept HasStaticRange = requires {
  { &T::range } -> std::same_as<const ClosedRange*>;
};
template <class T>
concept HasViewMapping = requires(double x) {
  { T::realToView(x) } -> std::same_as<double>;
  { T::viewToReal(x) } -> std::same_as<double>;
};
}  // namespace detail

// The type-level range of a setting, in stored units.
template <class T>
  requires(detail::HasTypeRangeConstant<T> || detail::HasStaticRange<T>)
constexpr ClosedRange settingRange() {
  if constexpr (detail::HasTypeRangeConstant<T>)
    return T::typeRange;
  else
    return T::range;
}

// A range and a non-linear editor scale: the editor shows and moves
// `realToView(amount)`, the document stores `viewToReal(position)`.
template <class T>
concept RangeMapped = requires { settingRange<T>(); } && detail::HasViewMapping<T>;

// A plain range; the alternative to RangeMapped, never both.
template <class T>
concept Ranged = requires { settingRange<T>(); } && !detail::HasViewMapping<T>;

// ---------------------------------------------------------------------------
// Options

template <class E>
concept TitledEnum = std::is_enum_v<E> && requires(E e) { peloraEnumTitles(e); };

// The text a picker shows for an option.
template <TitledEnum E>
constexpr std::string_view optionTitle(E value) {
  for (const auto& [v, title] : peloraEnumTitles(E{}))
    if (v == value) return title;
  return {};
}

// Every case of an option enumeration, in declaration order.
template <TextEnum E>
inline constexpr auto kEnumCases = [] {
  constexpr auto& texts = kEnumTexts<E>;
  std::array<E, texts.size()> out{};
  for (std::size_t i = 0; i < texts.size(); ++i) out[i] = texts[i].first;
  return out;
}();

template <class T>
concept Optioned = requires {
  typename T::Option;
  { T::options() } -> std::convertible_to<std::span<const typename T::Option>>;
  { optionTitle(std::declval<typename T::Option>()) } -> std::convertible_to<std::string_view>;
};

}  // namespace pelora

// Inside a settings record that is Modifiable as a whole: modified when it
// differs from the type's default in anything (switches included); reset
// restores the default. Both are only declared here: comparing or assigning a
// whole record builds its equality and copy down to every setting, so the
// module's source defines them once with
// PELORA_MODIFIABLE_AGAINST_DEFAULT_DEFINITION(Type) (inside namespace pelora).
#define PELORA_MODIFIABLE_AGAINST_DEFAULT(Type) \
  bool isModified() const;                      \
  void reset();

#define PELORA_MODIFIABLE_AGAINST_DEFAULT_DEFINITION(Type)                    \
  bool Type::isModified() const { return !(*this == defaultValue()); } \
  void Type::reset() { *this = defaultValue(); }

// Declares, inside a class, an option enumeration whose JSON texts are its
// case names, with the title each case shows in pickers:
//   PELORA_OPTION_ENUM(HighlightsModeOption, (fixClip, "Fix Clipping"), (clip, "Clip"))
#define PELORA_OPTION_ENUM(Name, ...)                                                            \
  enum class Name { PELORA_PP_FOR_EACH(PELORA_DETAIL_OPTION_CASE, _, __VA_ARGS__) };            \
  [[maybe_unused]] friend constexpr auto peloraEnumTexts(Name) {                                 \
    using enum Name;                                                                             \
    return std::to_array<std::pair<Name, std::string_view>>(                                     \
        {PELORA_PP_FOR_EACH(PELORA_DETAIL_OPTION_TEXT, _, __VA_ARGS__)});                        \
  }                                                                                              \
  [[maybe_unused]] friend constexpr auto peloraEnumTitles(Name) {                                \
    using enum Name;                                                                             \
    return std::to_array<std::pair<Name, std::string_view>>(                                     \
        {PELORA_PP_FOR_EACH(PELORA_DETAIL_OPTION_TITLE, _, __VA_ARGS__)});                       \
  }

#define PELORA_DETAIL_OPTION_CASE(ctx, pair) PELORA_DETAIL_OPTION_CASE_ pair
#define PELORA_DETAIL_OPTION_CASE_(name, title) name
#define PELORA_DETAIL_OPTION_TEXT(ctx, pair) PELORA_DETAIL_OPTION_TEXT_ pair
#define PELORA_DETAIL_OPTION_TEXT_(name, title) \
  { name, #name }
#define PELORA_DETAIL_OPTION_TITLE(ctx, pair) PELORA_DETAIL_OPTION_TITLE_ pair
#define PELORA_DETAIL_OPTION_TITLE_(name, title) \
  { name, title }
