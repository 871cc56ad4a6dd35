// Presentations: optional child state held by a parent (sheets, popovers,
// alerts, confirmation dialogs, destinations), and their actions.
//
//   struct State { Presentation<EditorFeature::State> editor; ... };
//   struct editor { PresentationAction<EditorFeature::Action> action; ... };
//
// A presentation carries an identity that changes whenever a new child is
// presented (assigning a state) and stays while the child mutates itself;
// it takes no part in equality. The ifLet composition (Reducer.h) cancels a
// child's effects when its identity vanishes or is replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/TypeTraits.h"
#include "Dumping/Dump.h"

namespace pelora {

// A fresh presentation identity (never 0, which stands for "nothing presented").
std::uint64_t nextPresentationIdentity();

// The identity of one presented child, as a scope path component.
struct PresentationIdentity {
  std::uint64_t value = 0;
  bool operator==(const PresentationIdentity&) const = default;
};
template <>
struct Dumper<PresentationIdentity> {
  static void dump(std::string& out, const PresentationIdentity& id) { out += "#" + std::to_string(id.value); }
};

template <class S>
class Presentation {
 public:
  using State = S;

  Presentation() = default;
  Presentation(std::nullopt_t) {}  // NOLINT: implicit by design
  Presentation(S state)            // NOLINT: implicit by design
      : state_(std::move(state)), identity_(nextPresentationIdentity()) {}

  // Presents a new child: a new identity, even when the state is equal.
  Presentation& operator=(S state) {
    state_ = std::move(state);
    identity_ = nextPresentationIdentity();
    return *this;
  }
  Presentation& operator=(std::nullopt_t) {
    reset();
    return *this;
  }
  template <class... Args>
  S& emplace(Args&&... args) {
    state_.emplace(std::forward<Args>(args)...);
    identity_ = nextPresentationIdentity();
    return *state_;
  }
  void reset() {
    state_.reset();
    identity_ = 0;
  }

  bool has_value() const { return state_.has_value(); }
  explicit operator bool() const { return state_.has_value(); }
  S* get() { return state_ ? &*state_ : nullptr; }
  const S* get() const { return state_ ? &*state_ : nullptr; }
  S* operator->() { return &*state_; }
  const S* operator->() const { return &*state_; }
  S& operator*() { return *state_; }
  const S& operator*() const { return *state_; }
  const std::optional<S>& optional() const { return state_; }

  // 0 while nothing is presented.
  std::uint64_t identity() const { return identity_; }

  friend bool operator==(const Presentation& a, const Presentation& b) { return a.state_ == b.state_; }

 private:
  std::optional<S> state_;
  std::uint64_t identity_ = 0;
};

template <class S>
struct Dumper<Presentation<S>> {
  static void dump(std::string& out, const Presentation<S>& p) { dumpInto(out, p.optional()); }
  static void diff(DiffLines& lines, const std::string& path, const Presentation<S>& e, const Presentation<S>& a) {
    diffInto(lines, path, e.optional(), a.optional());
  }
};

// The action a parent receives for a presentation: the child's own action,
// or the dismissal (a user's close, or the child's dismiss dependency).
template <class A>
class PresentationAction {
 public:
  using Action = A;

  // The dismissal (also what a default-constructed action is).
  PresentationAction() = default;
  static PresentationAction dismiss() { return PresentationAction(); }
  static PresentationAction presented(A action) { return PresentationAction(std::move(action)); }

  bool isDismiss() const { return !action_.has_value(); }
  const A* presentedAction() const { return action_ ? &*action_ : nullptr; }

  bool operator==(const PresentationAction&) const = default;

 private:
  explicit PresentationAction(A action) : action_(std::move(action)) {}
  std::optional<A> action_;
};

template <class A>
struct Dumper<PresentationAction<A>> {
  static void dump(std::string& out, const PresentationAction<A>& a) {
    if (a.isDismiss()) {
      out += ".dismiss";
    } else {
      out += ".presented(";
      dumpInto(out, *a.presentedAction());
      out += ')';
    }
  }
};

// ---------------------------------------------------------------------------
// Alerts and confirmation dialogs: plain state whose buttons carry actions.
// They are cleared automatically once the parent handled a button's action.

enum class ButtonRole { none, cancel, destructive };
PELORA_ENUM_TEXTS(ButtonRole, {none, "none"}, {cancel, "cancel"}, {destructive, "destructive"})

template <class A>
struct ButtonState {
  std::string label;
  ButtonRole role = ButtonRole::none;
  // Without an action, the button dismisses.
  std::optional<A> action;
  PELORA_RECORD(ButtonState, label, role, action)
};

template <class A>
struct AlertState {
  using Action = A;
  std::string title;
  std::string message;
  std::vector<ButtonState<A>> buttons;
  PELORA_RECORD(AlertState, title, message, buttons)
};

template <class A>
struct ConfirmationDialogState {
  using Action = A;
  std::string title;
  bool titleVisible = true;
  std::string message;
  std::vector<ButtonState<A>> buttons;
  PELORA_RECORD(ConfirmationDialogState, title, titleVisible, message, buttons)
};

// Whether a presented state goes away by itself after any of its actions.
template <class S>
inline constexpr bool isEphemeralType = false;
template <class A>
inline constexpr bool isEphemeralType<AlertState<A>> = true;
template <class A>
inline constexpr bool isEphemeralType<ConfirmationDialogState<A>> = true;

template <class S>
bool isEphemeral(const S& state) {
  if constexpr (isEphemeralType<S>) {
    return true;
  } else if constexpr (IsVariant<S>::value) {
    return std::visit([](const auto& c) { return isEphemeralType<std::decay_t<decltype(c)>>; }, state);
  } else {
    (void)state;
    return false;
  }
}

}  // namespace pelora
