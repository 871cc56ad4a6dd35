// A feature's actions: a class derived from the std::variant of its case
// structs, whose copy, move, destruction, equality, dump and diff are
// compiled once, in the feature's .cpp.
//
//   // SliderFeature.h
//   struct Action : std::variant<tapped, loaded, child> {
//     PELORA_ACTION(Action)
//   };
//   // SliderFeature.cpp
//   PELORA_ACTION_DEFINITION(SliderFeature)
//
// (Its default constructor, which makes the first case, stays inline: it is
// deleted where that case has none.) It is used as the variant itself: a
// case converts to it, and std::visit, std::get_if and
// std::holds_alternative take it. Were it an alias of the
// variant, every file that copies, moves, destroys or compares an action
// would compile those functions for every case of the feature and, through
// the cases that carry child actions, for the whole tree of its children.
// (A feature that is a class template keeps an alias: it has no .cpp of its
// own to compile them in.) Equality is a member, which calls the compiled
// `peloraEqual`: declared at namespace scope, as an out-of-line friend would
// be, it became a candidate for every comparison in the unit, and since every
// case converts to the action, the check of each of them cost the defining
// unit a minute and 2 GB. It is not a friend either, for the reason records'
// equalities are members (PELORA_RECORD, Coding/Coding.h).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "Dumping/Dump.h"

#define PELORA_ACTION(Name)                                                              \
  using variant::variant;                                                                \
  using variant::operator=;                                                              \
  Name() = default;                                                                      \
  Name(const Name&);                                                                     \
  Name(Name&&) noexcept(std::is_nothrow_move_constructible_v<variant>);                 \
  Name& operator=(const Name&);                                                          \
  Name& operator=(Name&&) noexcept(std::is_nothrow_move_assignable_v<variant>);         \
  ~Name();                                                                               \
  bool operator==(const Name& b) const { return peloraEqual(*this, b); }                \
  static bool peloraEqual(const Name&, const Name&);                                     \
  static void peloraDump(std::string&, const Name&);                                     \
  static void peloraDiff(std::vector<std::string>&, const std::string&, const Name&, const Name&);

// The out-of-line members of `Feature::Action`, in the namespace of Feature:
// its copy, move, destruction and equality, then its dump and diff. A feature
// whose actions carry big values (edits, requests, graphs: their dump is
// their JSON coding) defines the two halves in units of their own, with
// PELORA_ACTION_VALUE_DEFINITION and PELORA_ACTION_DUMP_DEFINITION.
#define PELORA_ACTION_DEFINITION(Feature) \
  PELORA_ACTION_VALUE_DEFINITION(Feature) \
  PELORA_ACTION_DUMP_DEFINITION(Feature)

#define PELORA_ACTION_VALUE_DEFINITION(Feature)                                                     \
  Feature::Action::Action(const Action&) = default;                                                 \
  Feature::Action::Action(Action&&) noexcept(std::is_nothrow_move_constructible_v<variant>) = default; \
  Feature::Action& Feature::Action::operator=(const Action&) = default;                             \
  Feature::Action& Feature::Action::operator=(Action&&) noexcept(                                   \
      std::is_nothrow_move_assignable_v<variant>) = default;                                        \
  Feature::Action::~Action() = default;                                                             \
  bool Feature::Action::peloraEqual(const Action& a, const Action& b) {                             \
    return static_cast<const variant&>(a) == static_cast<const variant&>(b);                        \
  }

#define PELORA_ACTION_DUMP_DEFINITION(Feature)                                                      \
  void Feature::Action::peloraDump(std::string& out, const Action& action) {                        \
    ::pelora::dumpInto(out, static_cast<const variant&>(action));                                   \
  }                                                                                                 \
  void Feature::Action::peloraDiff(std::vector<std::string>& lines, const std::string& path,        \
                                   const Action& expected, const Action& actual) {                  \
    ::pelora::diffInto(lines, path, static_cast<const variant&>(expected),                          \
                       static_cast<const variant&>(actual));                                        \
  }

// A feature's state: PELORA_RECORD, but its equality, dump and diff are
// compiled once, in the feature's .cpp, with PELORA_STATE_DEFINITION. As an
// inline record, every unit that compared or dumped a state (every test of
// the feature, above all) compiled them for the whole tree of child states.
// So is the lookup of a field's coding key (fieldKey, Dumping/Dump.h), which
// every reducer that scopes a child names its field by: inline, it built the
// state's whole field list in each of them.
#define PELORA_STATE(Type, ...)                                                                   \
  PELORA_FIELDS(Type, __VA_ARGS__)                                                                \
  bool operator==(const Type&) const;                                                             \
  static void peloraDump(std::string&, const Type&);                                              \
  static void peloraDiff(std::vector<std::string>&, const std::string&, const Type&, const Type&); \
  using PeloraKeyedRecord = Type;                                                                 \
  static std::string_view peloraFieldKey(const std::type_info&, const void*);

#define PELORA_STATE_DEFINITION(Feature)                                                           \
  bool Feature::State::operator==(const State&) const = default;                                   \
  std::string_view Feature::State::peloraFieldKey(const std::type_info& type, const void* member) { \
    return ::pelora::detail::fieldKeyOf<State>(type, member);                                       \
  }                                                                                                 \
  void Feature::State::peloraDump(std::string& out, const State& state) {                          \
    out += ::pelora::shortTypeName(typeid(State));                                                  \
    ::pelora::detail::dumpFields(out, state);                                                       \
  }                                                                                                 \
  void Feature::State::peloraDiff(std::vector<std::string>& lines, const std::string& path,         \
                                  const State& expected, const State& actual) {                     \
    const auto before = lines.size();                                                               \
    ::pelora::detail::diffFields(lines, path, expected, actual);                                    \
    if (lines.size() == before && !(expected == actual))                                            \
      ::pelora::detail::appendDiffLine(lines, path, ::pelora::dumpValue(expected),                  \
                                       ::pelora::dumpValue(actual));                                \
  }
