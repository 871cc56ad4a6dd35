// Reducers and their composition.
//
// A feature is a type with `State`, `Action` (a class derived from the
// std::variant of its case structs) and
// `Effect<Action> reduce(State&, const Action&) const`, defined in a .cpp
// file. Parents compose children by member pointers:
//
//   Effect<Parent::Action> Parent::reduce(State& state, const Action& action) const {
//     static const auto body = combine(
//         bindingReducer<Parent>(&binding::action),
//         scope<Parent>(&State::slider, &slider::action, SliderFeature{}),
//         reducer<Parent>(&Parent::reduceOwn)
//             .ifLet(&State::alert, &alert::action)
//             .ifLet(&State::editor, &editor::action, EditorFeature{})
//             .forEach(&State::rows, &rows::action, RowFeature{}));
//     return body.reduce(state, action);
//   }
//
// `combine` runs its reducers in order and merges their effects; list the
// children before the parent's own logic. `ifLet` and `forEach` wrap a
// parent reducer: the child runs first, then the parent; afterwards the
// effects of a presented child that vanished or was replaced, and of removed
// elements, are cancelled. A child action for an absent child, a missing
// element or another enum case is reported as a runtime issue and ignored.
//
// What a feature costs to compile. A feature's header is included by its
// parent, its parent's parent and every view and test of them, so whatever
// it instantiates is paid again in each of those units, and a window's root
// pays for its whole subtree. A feature is therefore split so that a unit
// including its header compiles only the header's declarations:
//
// - The header declares: `State`, with PELORA_STATE(State, fields...)
//   instead of PELORA_RECORD; `Action`, as
//   `struct Action : std::variant<cases...> { PELORA_ACTION(Action) };`
//   (FeatureStore/Action.h); the case structs and the delegate's messages;
//   and `Effect<Action> reduce(State&, const Action&) const`, never defined
//   inline.
// - The feature's .cpp defines `reduce` with its `combine`, `scope`,
//   `ifLet` and `forEach` wiring (instantiated once, there), the effects and
//   their lambdas, helpers in an anonymous namespace, and
//   PELORA_ACTION_DEFINITION(Feature) and PELORA_STATE_DEFINITION(Feature):
//   the copy, move, destruction, equality, dump and diff of the actions and
//   the equality, dump and diff of the state, compiled once. A parent, its
//   tests and TestStore<Parent> then call these for a child instead of
//   compiling them for the child's subtree.
// - A parent sees a child only through the child's header: a field of the
//   child's `State`, one case carrying the child's `Action`, and the child's
//   out-of-line `reduce` through `scope`, `ifLet` or `forEach`. It matches
//   the few child cases it routes (delegate messages) with std::get_if or a
//   visit of the delegate alone, never a visit of the child's whole action.
// - Headers declare and sources define: record field lists are templates
//   (PELORA_FIELDS, PELORA_RECORD, a column record's `codingFields<>()`),
//   built only where a record is coded, hashed or dumped; `std::hash`,
//   Dumper and Codable specialisations of a header's types are declared
//   there and defined in the .cpp; Qt, nlohmann, LibRaw and SQLite stay out
//   of feature headers. A struct's equality is a member
//   (`bool operator==(const T&) const = default;`, as PELORA_RECORD writes
//   it), not a friend: each friend the unit declares makes every later one
//   cost more.
// - A state that holds children declares its default constructor, copies,
//   moves (noexcept) and destructor, defined `= default` in its .cpp: left
//   implicit, they are instantiated for the child's whole subtree in every
//   unit that makes, copies or destroys the parent's state. A child held in
//   a heap box (FeatureStore/Indirect.h) is seen through its declaration
//   alone; its *Fwd.h declares PELORA_BOXED_FEATURE, its sources define it,
//   so that the parent's equality, dump and diff of the box are calls. Codings
//   and hashes that many units share are declared `extern template` and made
//   once, in a source of their own (the edit model's: EditsModel/CodedOnce.h).
// - A view that holds a feature's store names the store only: it needs the
//   feature's `State` and `Action` declared, not defined. A feature that
//   views of other modules hold has a *Fwd.h declaring its nested types
//   (defined out of the class in its header), and its view classes a
//   *ViewTypes.h that includes the Fwd.h alone; its *Views.h includes both
//   with the feature's header, so its own users see what they saw. A unit
//   that only builds the views (a journey test, a parent's view) includes
//   the *ViewTypes.h and parses none of the feature's subtree
//   (ProjectFeatureFwd.h, PhotoEditorFeatureFwd.h with PhotoEditorViewTypes.h,
//   the edit list's RowLayerViewTypes.h).
// - A reducer past a few hundred lines is split along its flows (removal,
//   trash, selection, delegate routing) into units of their own, sharing an
//   internal header, so that no unit needs more than 30 s or 1.5 GB; a test
//   file past that is split the same way, its cases moved unchanged.
// - The application's modules (app/) compile at -O1 (pelora_build_quickly
//   in cmake/PeloraModule.cmake): features, views and menus are off the hot
//   paths; the imaging kernels and models keep -O2.
//
// - A module's light sources (views, small features) compile in units of a
//   few (UNITY_BATCH in cmake/PeloraModule.cmake), which parse their shared
//   headers once; where a module's sources fall into kinds that parse
//   different headers (editors' features and their views), it names units of
//   the sources that parse the same ones instead (UNITY_BUILD_MODE GROUP, as
//   the editor panels' and the detail editor's CMakeLists do). Its heavy
//   reducers and dumps compile alone. Names local to a feature's .cpp are
//   then named for what they are (`PresetsFeature` written out, not
//   `using F = ...`), as its neighbours in the unit see them.
//
// scripts/build-cost measures a clean build source by source: run it after
// adding features under a window, and split what exceeds the budget.
#pragma once

#include <concepts>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/IdentifiedArray.h"
#include "FeatureStore/AnyID.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

template <class R>
concept Feature = requires(const R& r, typename R::State& s, const typename R::Action& a) {
  { r.reduce(s, a) } -> std::same_as<Effect<typename R::Action>>;
};

// The action of one element of an identified array of children.
template <class ID, class A>
struct IdentifiedAction {
  ID id;
  A action;
  bool operator==(const IdentifiedAction&) const = default;
};

template <class ID, class A>
struct Dumper<IdentifiedAction<ID, A>> {
  static void dump(std::string& out, const IdentifiedAction<ID, A>& a) {
    out += ".element(id: ";
    dumpInto(out, a.id);
    out += ", action: ";
    dumpInto(out, a.action);
    out += ')';
  }
};

// A scope path component for one case of an enum feature.
template <class CS>
struct CaseTag {
  bool operator==(const CaseTag&) const = default;
};
template <class CS>
struct Dumper<CaseTag<CS>> {
  static void dump(std::string& out, const CaseTag<CS>&) { out += "case " + shortTypeName(typeid(CS)); }
};

namespace detail {

// The action of case `Case` carrying `child` in `member`.
template <class A, class Case, class CA>
A embedAction(CA Case::*member, CA child) {
  if constexpr (std::is_default_constructible_v<Case>) {
    Case c{};
    c.*member = std::move(child);
    return A(std::move(c));
  } else {
    return A(Case{std::move(child)});
  }
}

template <class A, class Case, class CA>
const CA* extractAction(const A& action, CA Case::*member) {
  const Case* c = std::get_if<Case>(&action);
  return c ? &(c->*member) : nullptr;
}

template <class A, class CA, class Embed>
Effect<A> liftEffect(const Effect<CA>& effect, Embed embed, ScopePath prefix,
                     std::optional<std::any> dismissAction = std::nullopt) {
  if (effect.isNone()) return Effect<A>();
  EffectTransform transform;
  transform.action = [embed = std::move(embed)](std::any child) -> std::any {
    return std::any(embed(std::any_cast<CA&&>(std::move(child))));
  };
  transform.prefix = std::move(prefix);
  transform.dismissAction = std::move(dismissAction);
  return Effect<A>(transformEffect(effect.node(), transform));
}

template <class S, class M>
std::string describeField(M S::*member) {
  auto key = fieldKey(member);
  return key.empty() ? "a field of type " + shortTypeName(typeid(M)) : "\"" + std::string(key) + "\"";
}

template <class CS, class CA>
struct EmptyReducer {
  using State = CS;
  using Action = CA;
  Effect<CA> reduce(CS&, const CA&) const { return Effect<CA>(); }
};

}  // namespace detail

template <class Derived, class S, class A>
class ReducerModifiers;

// ---------------------------------------------------------------------------
// A reducer from a function.

template <class S, class A, class F>
class FunctionReducer : public ReducerModifiers<FunctionReducer<S, A, F>, S, A> {
 public:
  using State = S;
  using Action = A;
  explicit FunctionReducer(F f) : f_(std::move(f)) {}
  Effect<A> reduce(S& state, const A& action) const { return f_(state, action); }

 private:
  F f_;
};

// `f(State&, const Action&) -> Effect<Action>` as a reducer of feature P.
template <class P, class F>
auto reducer(F f) {
  return FunctionReducer<typename P::State, typename P::Action, F>(std::move(f));
}

// ---------------------------------------------------------------------------
// combine

template <class... Rs>
class CombinedReducer;

template <class R, class... Rs>
class CombinedReducer<R, Rs...>
    : public ReducerModifiers<CombinedReducer<R, Rs...>, typename R::State, typename R::Action> {
 public:
  using State = typename R::State;
  using Action = typename R::Action;
  explicit CombinedReducer(R r, Rs... rs) : reducers_(std::move(r), std::move(rs)...) {}

  Effect<Action> reduce(State& state, const Action& action) const {
    std::vector<Effect<Action>> effects;
    effects.reserve(1 + sizeof...(Rs));
    std::apply([&](const auto&... r) { (effects.push_back(r.reduce(state, action)), ...); }, reducers_);
    return Effect<Action>::merge(std::move(effects));
  }

 private:
  std::tuple<R, Rs...> reducers_;
};

template <class R, class... Rs>
auto combine(R r, Rs... rs) {
  return CombinedReducer<R, Rs...>(std::move(r), std::move(rs)...);
}

// ---------------------------------------------------------------------------
// scope: a child in a stored field, its actions in one case.

template <class S, class A, class CS, class Case, class C>
class ScopeReducer : public ReducerModifiers<ScopeReducer<S, A, CS, Case, C>, S, A> {
 public:
  using State = S;
  using Action = A;
  using CA = typename C::Action;
  ScopeReducer(CS S::*state, CA Case::*action, C child) : state_(state), action_(action), child_(std::move(child)) {}

  Effect<A> reduce(S& state, const A& action) const {
    const CA* childAction = detail::extractAction(action, action_);
    if (!childAction) return Effect<A>();
    auto member = action_;
    return detail::liftEffect<A, CA>(
        child_.reduce(state.*state_, *childAction),
        [member](CA a) { return detail::embedAction<A>(member, std::move(a)); },
        ScopePath::of(AnyID(FieldKey<S, CS>{state_})));
  }

 private:
  CS S::*state_;
  CA Case::*action_;
  C child_;
};

template <class P, class CS, class Case, class C>
auto scope(CS P::State::*state, typename C::Action Case::*action, C child) {
  static_assert(std::is_same_v<CS, typename C::State>, "the child's state must be the scoped field's type");
  return ScopeReducer<typename P::State, typename P::Action, CS, Case, C>(state, action, std::move(child));
}

// ---------------------------------------------------------------------------
// bindings

template <class S, class A, class Case>
class BindingReducer : public ReducerModifiers<BindingReducer<S, A, Case>, S, A> {
 public:
  using State = S;
  using Action = A;
  explicit BindingReducer(BindingAction<S> Case::*action) : action_(action) {}
  Effect<A> reduce(S& state, const A& action) const {
    if (const auto* binding = detail::extractAction(action, action_)) binding->apply(state);
    return Effect<A>();
  }

 private:
  BindingAction<S> Case::*action_;
};

// Applies the binding case of feature P's actions; put it first in `combine`.
template <class P, class Case>
auto bindingReducer(BindingAction<typename P::State> Case::*action) {
  return BindingReducer<typename P::State, typename P::Action, Case>(action);
}

// ---------------------------------------------------------------------------
// ifLet over a presentation

template <class Base, class S, class A, class CS, class Case, class C>
class PresentationReducer : public ReducerModifiers<PresentationReducer<Base, S, A, CS, Case, C>, S, A> {
 public:
  using State = S;
  using Action = A;
  using CA = typename C::Action;
  PresentationReducer(Base base, Presentation<CS> S::*state, PresentationAction<CA> Case::*action, C child)
      : base_(std::move(base)), state_(state), action_(action), child_(std::move(child)) {}

  Effect<A> reduce(S& state, const A& action) const {
    Presentation<CS>& presentation = state.*state_;
    const std::uint64_t before = presentation.identity();
    const PresentationAction<CA>* presentationAction = detail::extractAction(action, action_);

    Effect<A> childEffect;
    if (presentationAction && !presentationAction->isDismiss()) {
      if (!presentation) {
        reportIssue("A presentation action was sent while " + detail::describeField(state_) +
                    " presented nothing; it is ignored: " + describeCase(*presentationAction->presentedAction()));
      } else {
        auto member = action_;
        childEffect = detail::liftEffect<A, CA>(
            child_.reduce(*presentation, *presentationAction->presentedAction()),
            [member](CA a) {
              return detail::embedAction<A>(member, PresentationAction<CA>::presented(std::move(a)));
            },
            pathFor(before), std::any(detail::embedAction<A>(member, PresentationAction<CA>::dismiss())));
      }
    }

    Effect<A> parentEffect = base_.reduce(state, action);

    if (presentationAction && before != 0 && presentation.identity() == before &&
        (presentationAction->isDismiss() || isEphemeral(*presentation)))
      presentation.reset();

    Effect<A> cancelEffect;
    if (before != 0 && presentation.identity() != before)
      cancelEffect = Effect<A>(detail::makeCancelPath(pathFor(before)));
    return Effect<A>::merge(std::move(childEffect), std::move(parentEffect), std::move(cancelEffect));
  }

 private:
  ScopePath pathFor(std::uint64_t identity) const {
    return ScopePath::of(AnyID(FieldKey<S, Presentation<CS>>{state_}), AnyID(PresentationIdentity{identity}));
  }

  Base base_;
  Presentation<CS> S::*state_;
  PresentationAction<CA> Case::*action_;
  C child_;
};

// ---------------------------------------------------------------------------
// ifLet over an optional child (no identity, no dismissal)

template <class Base, class S, class A, class CS, class Case, class C>
class OptionalReducer : public ReducerModifiers<OptionalReducer<Base, S, A, CS, Case, C>, S, A> {
 public:
  using State = S;
  using Action = A;
  using CA = typename C::Action;
  OptionalReducer(Base base, std::optional<CS> S::*state, CA Case::*action, C child)
      : base_(std::move(base)), state_(state), action_(action), child_(std::move(child)) {}

  Effect<A> reduce(S& state, const A& action) const {
    std::optional<CS>& optional = state.*state_;
    const bool before = optional.has_value();
    Effect<A> childEffect;
    if (const CA* childAction = detail::extractAction(action, action_)) {
      if (!optional) {
        reportIssue("A child action was sent while " + detail::describeField(state_) +
                    " held no state; it is ignored: " + describeCase(*childAction));
      } else {
        auto member = action_;
        childEffect = detail::liftEffect<A, CA>(
            child_.reduce(*optional, *childAction),
            [member](CA a) { return detail::embedAction<A>(member, std::move(a)); }, path());
      }
    }
    Effect<A> parentEffect = base_.reduce(state, action);
    Effect<A> cancelEffect;
    if (before && !optional) cancelEffect = Effect<A>(detail::makeCancelPath(path()));
    return Effect<A>::merge(std::move(childEffect), std::move(parentEffect), std::move(cancelEffect));
  }

 private:
  ScopePath path() const { return ScopePath::of(AnyID(FieldKey<S, std::optional<CS>>{state_})); }
  Base base_;
  std::optional<CS> S::*state_;
  CA Case::*action_;
  C child_;
};

// ---------------------------------------------------------------------------
// forEach over an identified array of children

template <class Base, class S, class A, class CS, class Case, class C>
class ForEachReducer : public ReducerModifiers<ForEachReducer<Base, S, A, CS, Case, C>, S, A> {
 public:
  using State = S;
  using Action = A;
  using CA = typename C::Action;
  using ID = IdOf<CS>;
  ForEachReducer(Base base, IdentifiedArray<CS> S::*state, IdentifiedAction<ID, CA> Case::*action, C child)
      : base_(std::move(base)), state_(state), action_(action), child_(std::move(child)) {}

  Effect<A> reduce(S& state, const A& action) const {
    IdentifiedArray<CS>& elements = state.*state_;
    std::vector<ID> before;
    before.reserve(elements.size());
    for (const auto& element : elements) before.push_back(element.id);

    Effect<A> childEffect;
    if (const auto* elementAction = detail::extractAction(action, action_)) {
      if (CS* element = elements.find(elementAction->id)) {
        auto member = action_;
        ID id = elementAction->id;
        childEffect = detail::liftEffect<A, CA>(
            child_.reduce(*element, elementAction->action),
            [member, id](CA a) { return detail::embedAction<A>(member, IdentifiedAction<ID, CA>{id, std::move(a)}); },
            pathFor(id));
      } else {
        reportIssue("An element action was sent for id " + dumpValue(elementAction->id) + ", which " +
                    detail::describeField(state_) + " does not hold; it is ignored: " +
                    describeCase(elementAction->action));
      }
    }

    Effect<A> parentEffect = base_.reduce(state, action);

    std::vector<Effect<A>> effects;
    effects.push_back(std::move(childEffect));
    effects.push_back(std::move(parentEffect));
    if (!sameIDs(before, elements)) {
      for (const auto& id : before)
        if (!elements.contains(id)) effects.push_back(Effect<A>(detail::makeCancelPath(pathFor(id))));
    }
    return Effect<A>::merge(std::move(effects));
  }

 private:
  static bool sameIDs(const std::vector<ID>& ids, const IdentifiedArray<CS>& elements) {
    if (ids.size() != elements.size()) return false;
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (!(ids[i] == elements[i].id)) return false;
    return true;
  }
  ScopePath pathFor(const ID& id) const {
    return ScopePath::of(AnyID(FieldKey<S, IdentifiedArray<CS>>{state_}), AnyID(id));
  }

  Base base_;
  IdentifiedArray<CS> S::*state_;
  IdentifiedAction<ID, CA> Case::*action_;
  C child_;
};

// ---------------------------------------------------------------------------
// onChange

template <class Base, class S, class A, class Projection, class F>
class OnChangeReducer : public ReducerModifiers<OnChangeReducer<Base, S, A, Projection, F>, S, A> {
 public:
  using State = S;
  using Action = A;
  OnChangeReducer(Base base, Projection projection, F f)
      : base_(std::move(base)), projection_(std::move(projection)), f_(std::move(f)) {}

  Effect<A> reduce(S& state, const A& action) const {
    auto old = projection_(std::as_const(state));
    Effect<A> effect = base_.reduce(state, action);
    if (old == projection_(std::as_const(state))) return effect;
    return Effect<A>::merge(std::move(effect), f_(std::as_const(old), state));
  }

 private:
  Base base_;
  Projection projection_;
  F f_;
};

// ---------------------------------------------------------------------------
// Enum features: the state is a std::variant of child states, the actions
// one case per child.

template <class CS, class Case, class C>
struct OneOfCase {
  using CA = typename C::Action;
  CA Case::*action;
  C child;
};

// The case of an enum feature holding child feature C's state.
template <class Case, class C>
auto enumCase(typename C::Action Case::*action, C child) {
  return OneOfCase<typename C::State, Case, C>{action, std::move(child)};
}
// A case without reducer of its own (an alert of the enum, for instance).
template <class CS, class Case, class CA>
auto enumCase(CA Case::*action) {
  return OneOfCase<CS, Case, detail::EmptyReducer<CS, CA>>{action, {}};
}

template <class S, class A, class... Cases>
class OneOfReducer : public ReducerModifiers<OneOfReducer<S, A, Cases...>, S, A> {
 public:
  using State = S;
  using Action = A;
  explicit OneOfReducer(Cases... cases) : cases_(std::move(cases)...) {}

  Effect<A> reduce(S& state, const A& action) const {
    Effect<A> effect;
    std::apply([&](const auto&... c) { (reduceCase(c, state, action, effect), ...); }, cases_);
    return effect;
  }

 private:
  template <class CS, class Case, class C>
  static void reduceCase(const OneOfCase<CS, Case, C>& c, S& state, const A& action, Effect<A>& effect) {
    using CA = typename C::Action;
    const CA* childAction = detail::extractAction(action, c.action);
    if (!childAction) return;
    CS* childState = std::get_if<CS>(&state);
    if (!childState) {
      reportIssue("An action of case " + shortTypeName(typeid(Case)) + " was sent while the state holds another case (" +
                  describeCase(state) + "); it is ignored: " + describeCase(*childAction));
      return;
    }
    auto member = c.action;
    effect = detail::liftEffect<A, CA>(
        c.child.reduce(*childState, *childAction),
        [member](CA a) { return detail::embedAction<A>(member, std::move(a)); }, ScopePath::of(AnyID(CaseTag<CS>{})));
  }

  std::tuple<Cases...> cases_;
};

template <class P, class... Cases>
auto oneOf(Cases... cases) {
  return OneOfReducer<typename P::State, typename P::Action, Cases...>(std::move(cases)...);
}

// ---------------------------------------------------------------------------
// Modifiers shared by every reducer of this file.

template <class Derived, class S, class A>
class ReducerModifiers {
 public:
  // A presented child with its own feature.
  template <class CS, class Case, class C>
  auto ifLet(Presentation<CS> S::*state, PresentationAction<typename C::Action> Case::*action, C child) const {
    return PresentationReducer<Derived, S, A, CS, Case, C>(self(), state, action, std::move(child));
  }
  // A presented state without a reducer (alerts, confirmation dialogs).
  template <class CS, class Case, class CA>
  auto ifLet(Presentation<CS> S::*state, PresentationAction<CA> Case::*action) const {
    return PresentationReducer<Derived, S, A, CS, Case, detail::EmptyReducer<CS, CA>>(self(), state, action, {});
  }
  // An optional child.
  template <class CS, class Case, class C>
  auto ifLet(std::optional<CS> S::*state, typename C::Action Case::*action, C child) const {
    return OptionalReducer<Derived, S, A, CS, Case, C>(self(), state, action, std::move(child));
  }
  // The elements of an identified array.
  template <class CS, class Case, class C>
  auto forEach(IdentifiedArray<CS> S::*state, IdentifiedAction<IdOf<CS>, typename C::Action> Case::*action,
               C child) const {
    return ForEachReducer<Derived, S, A, CS, Case, C>(self(), state, action, std::move(child));
  }
  // After this reducer ran, `f(old, state) -> Effect<A>` runs when
  // `projection(state)` changed.
  template <class Projection, class F>
  auto onChange(Projection projection, F f) const {
    return OnChangeReducer<Derived, S, A, Projection, F>(self(), std::move(projection), std::move(f));
  }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace pelora
