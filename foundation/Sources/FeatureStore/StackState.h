// Navigation stacks: pages pushed over a root page, each page a child
// feature's state with an identifier given when it was pushed.
//
//   struct State { StackState<PageFeature::State> path; ... };
//   struct path { StackAction<PageFeature::State, PageFeature::Action> action; ... };
//
//   static const auto body = forEachStackElement(reducer<Parent>(&reduceOwn), &State::path, &path::action,
//                                                PageFeature{});
//
// A page's action reaches the page's feature first, then the parent; a push
// appends its element after the parent ran, a pop removes its element and
// every element above it. The effects of every element that left the stack,
// however it left (a pop, or the parent replacing or emptying the stack),
// are cancelled; a page feature that must finish something as its page goes
// (a write still waiting on a debounce) answers `removalEffect(state)`,
// which runs once the page's own effects are cancelled. Element identifiers
// take no part in equality, as presentation identities do not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/IdentifiedArray.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

// The identifier of one element of a stack; never 0.
struct StackElementID {
  std::uint64_t value = 0;
  bool operator==(const StackElementID&) const = default;
  friend auto operator<=>(const StackElementID&, const StackElementID&) = default;
};
template <>
struct Dumper<StackElementID> {
  static void dump(std::string& out, const StackElementID& id) { out += "#" + std::to_string(id.value); }
};

// A fresh identifier, unique in the process.
StackElementID nextStackElementID();

}  // namespace pelora

template <>
struct std::hash<pelora::StackElementID> {
  std::size_t operator()(const pelora::StackElementID& id) const noexcept { return std::hash<std::uint64_t>()(id.value); }
};

namespace pelora {

// One element of a stack: its identifier and its page's state.
template <class S>
struct StackElement {
  StackElementID id;
  S state;
  bool operator==(const StackElement&) const = default;
};

// The action of a stack element's page, as a view scoped to the element's
// `state` sends it (see NavigationStackHost).
template <class A>
struct StackElementAction {
  A action;
  operator A() && { return std::move(action); }  // NOLINT: implicit by design
};

template <class S>
struct StackState {
  using State = S;
  using Element = StackElement<S>;

  // Bottom first. Public so that views can scope to one element.
  IdentifiedArray<Element> elements;

  // Pushes `state` with a fresh identifier, which it answers.
  StackElementID append(S state) { return append(nextStackElementID(), std::move(state)); }
  StackElementID append(StackElementID id, S state) {
    elements.append(Element{id, std::move(state)});
    return id;
  }
  // Removes the element `id` and every element above it; answers whether
  // the stack held it.
  bool popFrom(StackElementID id) {
    const auto index = elements.indexOf(id);
    if (!index) return false;
    while (elements.size() > *index) elements.removeAt(elements.size() - 1);
    return true;
  }
  void popLast() {
    if (!elements.empty()) elements.removeAt(elements.size() - 1);
  }
  void removeAll() { elements.clear(); }

  bool empty() const { return elements.empty(); }
  std::size_t size() const { return elements.size(); }
  bool contains(StackElementID id) const { return elements.find(id) != nullptr; }
  S* find(StackElementID id) {
    Element* element = elements.find(id);
    return element ? &element->state : nullptr;
  }
  const S* find(StackElementID id) const {
    const Element* element = elements.find(id);
    return element ? &element->state : nullptr;
  }
  std::vector<StackElementID> ids() const {
    std::vector<StackElementID> out;
    out.reserve(elements.size());
    for (const auto& element : elements) out.push_back(element.id);
    return out;
  }
  // The top element's identifier, if any.
  std::optional<StackElementID> topID() const {
    if (elements.empty()) return std::nullopt;
    return elements[elements.size() - 1].id;
  }
  // The state of the element at `index` from the bottom.
  S& operator[](std::size_t index) { return elements[index].state; }
  const S& operator[](std::size_t index) const { return elements[index].state; }
  auto begin() const { return elements.begin(); }
  auto end() const { return elements.end(); }

  friend bool operator==(const StackState& a, const StackState& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Element& x, const Element& y) { return x.state == y.state; });
  }
};

template <class S>
struct Dumper<StackState<S>> {
  static void dump(std::string& out, const StackState<S>& stack) {
    out += '[';
    bool first = true;
    for (const auto& element : stack) {
      if (!first) out += ", ";
      first = false;
      dumpInto(out, element.id);
      out += ": ";
      dumpInto(out, element.state);
    }
    out += ']';
  }
};

// What a stack receives: an element's action, the push of an element, or
// the pop of an element and all above it.
template <class S, class A>
struct StackAction {
  struct element {
    IdentifiedAction<StackElementID, A> action;
    bool operator==(const element&) const = default;
  };
  struct push {
    StackElementID id;
    S state;
    bool operator==(const push&) const = default;
  };
  struct popFrom {
    StackElementID id;
    bool operator==(const popFrom&) const = default;
  };
  std::variant<element, push, popFrom> value;

  StackAction() = default;
  StackAction(element e) : value(std::move(e)) {}  // NOLINT: implicit, views embed element actions so
  StackAction(push p) : value(std::move(p)) {}     // NOLINT
  StackAction(popFrom p) : value(std::move(p)) {}  // NOLINT

  static StackAction elementAction(StackElementID id, A action) {
    return element{IdentifiedAction<StackElementID, A>{id, std::move(action)}};
  }
  // A push with a fresh identifier.
  static StackAction pushing(S state) { return push{nextStackElementID(), std::move(state)}; }
  static StackAction popping(StackElementID id) { return popFrom{id}; }

  bool operator==(const StackAction&) const = default;
};

template <class S, class A>
struct Dumper<StackAction<S, A>> {
  static void dump(std::string& out, const StackAction<S, A>& a) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, typename StackAction<S, A>::element>) {
            dumpInto(out, v.action);
          } else if constexpr (std::is_same_v<V, typename StackAction<S, A>::push>) {
            out += ".push(id: ";
            dumpInto(out, v.id);
            out += ", state: ";
            dumpInto(out, v.state);
            out += ')';
          } else {
            out += ".popFrom(id: ";
            dumpInto(out, v.id);
            out += ')';
          }
        },
        a.value);
  }
};

namespace detail {

template <class C, class ES>
concept HasRemovalEffect = requires(const C& c, const ES& s) {
  { c.removalEffect(s) } -> std::same_as<Effect<typename C::Action>>;
};

}  // namespace detail

template <class Base, class S, class A, class ES, class Case, class C>
class StackReducer : public ReducerModifiers<StackReducer<Base, S, A, ES, Case, C>, S, A> {
 public:
  using State = S;
  using Action = A;
  using EA = typename C::Action;
  using Stack = StackState<ES>;
  using StackActionType = StackAction<ES, EA>;

  StackReducer(Base base, Stack S::*state, StackActionType Case::*action, C child)
      : base_(std::move(base)), state_(state), action_(action), child_(std::move(child)) {}

  Effect<A> reduce(S& state, const A& action) const {
    Stack& stack = state.*state_;
    const std::vector<StackElementID> before = stack.ids();
    // The states of the elements, for the removal effects of those that go.
    std::vector<std::pair<StackElementID, ES>> saved;
    if constexpr (detail::HasRemovalEffect<C, ES>)
      for (const auto& element : stack.elements) saved.emplace_back(element.id, element.state);

    const StackActionType* stackAction = detail::extractAction(action, action_);
    Effect<A> childEffect;
    if (stackAction) {
      if (const auto* element = std::get_if<typename StackActionType::element>(&stackAction->value)) {
        const auto& [id, elementAction] = element->action;
        if (ES* elementState = stack.find(id)) {
          childEffect = lift(child_.reduce(*elementState, elementAction), id);
        } else {
          reportIssue("An element action was sent for id " + dumpValue(id) + ", which " +
                      detail::describeField(state_) + " does not hold; it is ignored: " +
                      describeCase(elementAction));
        }
      }
    }

    Effect<A> parentEffect = base_.reduce(state, action);

    if (stackAction) {
      if (const auto* push = std::get_if<typename StackActionType::push>(&stackAction->value)) {
        if (stack.contains(push->id))
          reportIssue("A push used the id " + dumpValue(push->id) + ", which " + detail::describeField(state_) +
                      " already holds; it is ignored.");
        else
          stack.append(push->id, push->state);
      } else if (const auto* pop = std::get_if<typename StackActionType::popFrom>(&stackAction->value)) {
        if (!stack.popFrom(pop->id))
          reportIssue("A pop named the id " + dumpValue(pop->id) + ", which " + detail::describeField(state_) +
                      " does not hold; it is ignored.");
      }
    }

    std::vector<Effect<A>> effects;
    effects.push_back(std::move(childEffect));
    effects.push_back(std::move(parentEffect));
    for (const StackElementID& id : before) {
      if (stack.contains(id)) continue;
      effects.push_back(Effect<A>(detail::makeCancelPath(pathFor(id))));
      if constexpr (detail::HasRemovalEffect<C, ES>) {
        for (const auto& [savedID, savedState] : saved)
          if (savedID == id) effects.push_back(lift(child_.removalEffect(savedState), id));
      }
    }
    // Merged in order: a removed element's cancellation starts before its
    // removal effect, which therefore runs.
    return Effect<A>::merge(std::move(effects));
  }

 private:
  Effect<A> lift(const Effect<EA>& effect, StackElementID id) const {
    auto member = action_;
    return detail::liftEffect<A, EA>(
        effect,
        [member, id](EA a) { return detail::embedAction<A>(member, StackActionType::elementAction(id, std::move(a))); },
        pathFor(id));
  }
  ScopePath pathFor(StackElementID id) const { return ScopePath::of(AnyID(FieldKey<S, Stack>{state_}), AnyID(id)); }

  Base base_;
  Stack S::*state_;
  StackActionType Case::*action_;
  C child_;
};

// `base` with the elements of the stack in `state` run by `child`.
template <class Base, class ES, class Case, class C>
auto forEachStackElement(Base base, StackState<ES> Base::State::*state,
                         StackAction<ES, typename C::Action> Case::*action, C child) {
  return StackReducer<Base, typename Base::State, typename Base::Action, ES, Case, C>(std::move(base), state, action,
                                                                                      std::move(child));
}

}  // namespace pelora
