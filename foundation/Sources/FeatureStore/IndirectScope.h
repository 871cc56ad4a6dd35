// A store view of a child whose state and actions its parent holds in boxes
// (FeatureStore/Indirect.h): the view reads the boxed state and sends its
// actions boxed, so the child's own views take it as any scoped store.
//
//   EditListView view(scopeIndirect(store, &Root::State::editList, &Root::editList::action));
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <utility>

#include "FeatureStore/Indirect.h"
#include "FeatureStore/Store.h"

namespace pelora {

namespace detail {
struct IndirectScoping;
}  // namespace detail

// Every store view is a friend of every other; this one only scopes.
template <>
class StoreView<detail::IndirectScoping, detail::IndirectScoping> {
 public:
  template <class S, class A, class CS, class Case, class CA>
  static StoreView<CS, CA> scope(const StoreView<S, A>& parent, Indirect<CS> S::*state,
                                 Indirect<CA> Case::*action) {
    auto read = parent.read_;
    StoreView<CS, CA> child(
        parent.core_,
        std::make_shared<const detail::StateReader<CS>>([read, state]() -> const CS* {
          const S* current = (*read)();
          return current ? (current->*state).get() : nullptr;
        }),
        parent.template embedding<CA>(
            [action](CA a) { return detail::embedAction<A>(action, Indirect<CA>(std::move(a))); }));
    // Scoped from a view whose state is gone: it reads as that view does.
    if (!child.fallback_ && parent.fallback_)
      child.fallback_ = std::make_shared<const CS>(*((*parent.fallback_).*state));
    return child;
  }
};

// The child in the boxed field `state`, its actions in the boxed case `action`.
template <class S, class A, class CS, class Case, class CA>
StoreView<CS, CA> scopeIndirect(const StoreView<S, A>& parent, Indirect<CS> S::*state, Indirect<CA> Case::*action) {
  return StoreView<detail::IndirectScoping, detail::IndirectScoping>::scope(parent, state, action);
}

}  // namespace pelora
