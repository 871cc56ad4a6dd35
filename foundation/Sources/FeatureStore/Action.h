// A feature's actions: a class derived from the std::variant of its case
// structs, whose copy, move, destruction and equality are compiled once, in
// the feature's .cpp.
//
//   // SliderFeature.h
//   struct Action : std::variant<tapped, loaded, child> {
//     PELORA_ACTION(Action)
//   };
//   // SliderFeature.cpp
//   PELORA_ACTION_DEFINITION(SliderFeature)
//
// (Its default constructor, which makes the first case, stays inline: it is
// deleted where that case has none.) It is used as the variant itself: a case converts to it, and std::visit,
// std::get_if and std::holds_alternative take it. Were it an alias of the
// variant, every file that copies, moves, destroys or compares an action
// would compile those functions for every case of the feature and, through
// the cases that carry child actions, for the whole tree of its children.
// (A feature that is a class template keeps an alias: it has no .cpp of its
// own to compile them in.)
#pragma once

#include <type_traits>
#include <variant>

#define PELORA_ACTION(Name)                                                              \
  using variant::variant;                                                                \
  using variant::operator=;                                                              \
  Name() = default;                                                                      \
  Name(const Name&);                                                                     \
  Name(Name&&) noexcept(std::is_nothrow_move_constructible_v<variant>);                 \
  Name& operator=(const Name&);                                                          \
  Name& operator=(Name&&) noexcept(std::is_nothrow_move_assignable_v<variant>);         \
  ~Name();                                                                               \
  friend bool operator==(const Name&, const Name&);

// The out-of-line members of `Feature::Action`, in the namespace of Feature.
#define PELORA_ACTION_DEFINITION(Feature)                                                           \
  Feature::Action::Action(const Action&) = default;                                                 \
  Feature::Action::Action(Action&&) noexcept(std::is_nothrow_move_constructible_v<variant>) = default; \
  Feature::Action& Feature::Action::operator=(const Action&) = default;                             \
  Feature::Action& Feature::Action::operator=(Action&&) noexcept(                                   \
      std::is_nothrow_move_assignable_v<variant>) = default;                                        \
  Feature::Action::~Action() = default;                                                             \
  bool operator==(const Feature::Action&, const Feature::Action&) = default;
