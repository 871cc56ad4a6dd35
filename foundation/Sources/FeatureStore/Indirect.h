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
// diffs show it. Nothing of it needs the complete type until it is used, so
// the parent's state and actions declare their copy, move and destruction
// in the header and define them (= default) in the parent's .cpp, which
// includes the child's header. Views reach the child through
// FeatureStore/IndirectScope.h.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Dumping/Dump.h"
#include "FeatureStore/Effect.h"

namespace pelora {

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
    return *a == *b;
  }

 private:
  std::unique_ptr<T> value_;
};

template <class T>
struct Dumper<Indirect<T>> {
  static void dump(std::string& out, const Indirect<T>& value) {
    if (value.get())
      dumpInto(out, *value);
    else
      out += "nil";
  }
  static void diff(DiffLines& lines, const std::string& path, const Indirect<T>& expected,
                   const Indirect<T>& actual) {
    if (expected.get() && actual.get())
      diffInto(lines, path, *expected, *actual);
    else if (!(expected == actual))
      detail::appendDiffLine(lines, path, dumpValue(expected), dumpValue(actual));
  }
};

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
