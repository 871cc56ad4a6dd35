// A child's state or action held on the heap, so that a feature's header can
// hold a child whose header it only forward-declares:
//
//   // Parent.h: includes "ChildFeatureFwd.h" (struct ChildFeature { struct State; struct Action; ... })
//   struct State { Indirect<ChildFeature::State> child; ... State(const State&); ~State(); ... };
//   struct child { Indirect<ChildFeature::Action> action; PELORA_UNLABELLED_CASE(child, "child", action) };
//   // Parent.cpp: includes "ChildFeature.h"
//   scope<Parent>(&State::child, &child::action, IndirectFeature<ChildFeature>{})
//
// It behaves as the value: copies copy it, equality compares it, dumps and
// diffs show it, through BoxedValue (FeatureStore/BoxedValue.h), which a
// child's header of declarations may declare so that the parent's
// equality, dump and diff call functions compiled once in the child's
// module. Nothing of it needs the complete type until it is used, so
// the parent's state and actions declare their copy, move and destruction
// in the header and define them (= default) in the parent's .cpp, which
// includes the child's header. Views reach the child through
// FeatureStore/IndirectScope.h.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "Dumping/Dump.h"
#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

// A value without a declared BoxedValue: compared, dumped and diffed inline.
template <class T>
struct BoxedValue {
  static bool equal(const T& a, const T& b) { return a == b; }
  static void dump(std::string& out, const T& value) { dumpInto(out, value); }
  static void diff(DiffLines& lines, const std::string& path, const T& expected, const T& actual) {
    diffInto(lines, path, expected, actual);
  }
};

template <class T>
class Indirect {
 public:
  using Value = T;

  Indirect() : value_(std::make_unique<T>()) {}
  Indirect(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
  Indirect(const Indirect& other) : value_(std::make_unique<T>(*other)) {}
  Indirect(Indirect&& other) noexcept : value_(std::move(other.value_)) {}
  Indirect& operator=(const Indirect& other) {
    if (this != &other) value_ = std::make_unique<T>(*other);
    return *this;
  }
  Indirect& operator=(Indirect&& other) noexcept {
    value_ = std::move(other.value_);
    return *this;
  }
  Indirect& operator=(T value) {
    value_ = std::make_unique<T>(std::move(value));
    return *this;
  }
  ~Indirect() = default;

  // A moved-from box holds nothing; it may only be assigned or destroyed.
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }
  T* get() { return value_.get(); }
  const T* get() const { return value_.get(); }

  // Moved-from boxes are equal to each other only.
  friend bool operator==(const Indirect& a, const Indirect& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return BoxedValue<T>::equal(*a, *b);
  }

 private:
  std::unique_ptr<T> value_;
};

template <class T>
struct Dumper<Indirect<T>> {
  static void dump(std::string& out, const Indirect<T>& value) {
    if (value.get())
      BoxedValue<T>::dump(out, *value);
    else
      out += "nil";
  }
  static void diff(DiffLines& lines, const std::string& path, const Indirect<T>& expected,
                   const Indirect<T>& actual) {
    if (expected.get() && actual.get())
      BoxedValue<T>::diff(lines, path, *expected, *actual);
    else if (!(expected == actual))
      detail::appendDiffLine(lines, path, dumpValue(expected), dumpValue(actual));
  }
};

// A child's action for a boxed case of its parent: the action's own box, the
// action, or one of its cases. A template, so that nothing of the box is
// compiled where the case is only declared.
template <class ChildAction, class A>
Indirect<ChildAction> boxAction(A a) {
  if constexpr (std::same_as<A, Indirect<ChildAction>>)
    return a;
  else
    return ChildAction(std::move(a));
}

// The members of a parent's case `Case` that holds a child's action boxed in
// its member `action`: made from the child's action, its box or one of its
// cases (so `Parent::child{Child::tapped{}}` reads as for an unboxed case),
// copied, moved and destroyed by functions that
// PELORA_BOXED_CASE_DEFINITION(Parent, Case) defines where the child is
// complete; making, copying or dropping the case elsewhere compiles nothing
// of the child's.
#define PELORA_BOXED_CASE(Case, ChildAction)                                             \
  template <class PeloraA>                                                               \
    requires(!std::same_as<std::remove_cvref_t<PeloraA>, Case>)                          \
  Case(PeloraA a) : action(::pelora::boxAction<ChildAction>(std::move(a))) {} /* NOLINT: implicit */ \
  Case(const Case&);                                                                     \
  Case(Case&&) noexcept;                                                                 \
  Case& operator=(const Case&);                                                          \
  Case& operator=(Case&&) noexcept;                                                      \
  ~Case();

#define PELORA_BOXED_CASE_DEFINITION(Parent, Case)                    \
  Parent::Case::Case(const Case&) = default;                          \
  Parent::Case::Case(Case&&) noexcept = default;                      \
  Parent::Case& Parent::Case::operator=(const Case&) = default;       \
  Parent::Case& Parent::Case::operator=(Case&&) noexcept = default;   \
  Parent::Case::~Case() = default;

// Child feature C over a boxed state and boxed actions, for `scope`.
template <class C>
struct IndirectFeature {
  using State = Indirect<typename C::State>;
  using Action = Indirect<typename C::Action>;
  C child{};

  Effect<Action> reduce(State& state, const Action& action) const {
    return child.reduce(*state, *action).map([](typename C::Action a) { return Action(std::move(a)); });
  }
};

}  // namespace pelora
