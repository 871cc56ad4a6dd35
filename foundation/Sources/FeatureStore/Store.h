// The store: runs one feature on the main thread.
//
//   Store<EditorFeature> store(EditorFeature::State{...});
//   auto token = store.observe([](const auto& s) { return s.title; },
//                              [&](const std::string& title) { label->setText(...); });
//   store.send(EditorFeature::resetButtonTapped{});
//
// `send` reduces the action, buffers actions sent meanwhile (by `send`
// effects, or by observers during a notification pass) and drains them,
// starts the effects, then runs one notification pass: each observer fires
// when its projected value changed. Effects run on the task pool and send
// their actions back through the main queue. A write to any shared value of
// the store's reference cache also runs a pass. Destroying the store cancels
// its effects; what they send later is dropped.
//
// Views (`StoreView`) read a child's state through the root by following
// stored fields and send the child's actions wrapped in the parent's cases.
// A send through a view whose optional child or element is gone is dropped
// and reported.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Concurrency/ObservationToken.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/Runtime.h"
#include "SharedState/SharedReferences.h"

namespace pelora {

// Waits until the bodies of cancelled effects (those of destroyed stores
// among them) have returned, at most `timeout`; answers whether they all
// did. Called on the way out of `main`: a body still running while statics
// are torn down would read destroyed objects.
bool waitForCancelledEffects(std::chrono::milliseconds timeout);

// The effects started by one sent action.
class StoreTask {
 public:
  StoreTask() = default;
  // Cancels the effects of that action (and nothing else).
  void cancel() const;
  // Whether any of those effects still runs.
  bool isActive() const;

  struct Slot {
    detail::EffectRuntime::Handle handle;
    bool started = false;
    bool cancelRequested = false;
  };
  explicit StoreTask(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}

 private:
  std::shared_ptr<Slot> slot_;
};

namespace detail {

class StoreCore : public std::enable_shared_from_this<StoreCore> {
 public:
  StoreCore(DependencyValues dependencies, std::shared_ptr<Scheduler> mainQueue);
  virtual ~StoreCore();
  StoreCore(const StoreCore&) = delete;
  StoreCore& operator=(const StoreCore&) = delete;

  // Creates the effect runtime and subscribes to shared values; call once
  // after construction.
  void start();
  // Cancels every effect and stops observing; later sends are dropped.
  void shutdown();

  StoreTask send(std::any action, std::source_location location);
  ObservationToken addObserver(std::function<void()> check);
  const DependencyValues& dependencies() const { return dependencies_; }
  bool isShutDown() const { return shutDown_; }

 protected:
  virtual EffectPtr reduce(const std::any& action) = 0;

 private:
  struct Pending {
    std::any action;
    std::shared_ptr<StoreTask::Slot> slot;
  };
  struct Observer {
    std::function<void()> check;
    bool alive = true;
  };
  void drain();
  void notifyObservers();

  DependencyValues dependencies_;
  std::shared_ptr<Scheduler> mainQueue_;
  std::shared_ptr<EffectRuntime> runtime_;
  std::thread::id owner_;
  std::vector<Pending> buffer_;
  std::vector<std::shared_ptr<Observer>> observers_;
  bool sending_ = false;
  bool notifying_ = false;
  bool shutDown_ = false;
  std::shared_ptr<std::atomic<bool>> passScheduled_;
  SharedSubscription sharedSubscription_;
};

template <class S>
using StateReader = std::function<const S*()>;

// Owns `value` (made by `new`; destroyed by `destroy`, also when owning it
// fails). One kind of owner for every type, compiled once: a view's state
// readers, action embeddings and fallback state are owned through it, so a
// unit that makes views compiles no shared-pointer control block per state
// and action type.
std::shared_ptr<const void> ownViewValue(void* value, void (*destroy)(void*) noexcept);
template <class X>
void destroyViewValue(void* value) noexcept {
  delete static_cast<X*>(value);
}
template <class X, class... Args>
std::shared_ptr<X> makeViewValue(Args&&... args) {
  using Value = std::remove_const_t<X>;
  Value* value = new Value(std::forward<Args>(args)...);
  return std::shared_ptr<X>(ownViewValue(value, &destroyViewValue<Value>), value);
}

}  // namespace detail

template <class S, class A>
class StoreView {
 public:
  using State = S;
  using Action = A;

  StoreView(std::shared_ptr<detail::StoreCore> core, std::shared_ptr<const detail::StateReader<S>> read,
            std::shared_ptr<const std::function<std::any(A)>> embed)
      : core_(std::move(core)), read_(std::move(read)), embed_(std::move(embed)) {
    if (const S* current = (*read_)()) fallback_ = detail::makeViewValue<const S>(*current);
  }

  // The current state, or null once an optional child or element is gone.
  const S* currentState() const { return (*read_)(); }
  bool isAvailable() const { return currentState() != nullptr; }
  // The current state; once the child is gone, a runtime issue and the state
  // the view was made with.
  const S& state() const {
    if (const S* current = currentState()) return *current;
    reportIssue("A store view was read after its state went away.");
    return *fallback_;
  }

  StoreTask send(A action, std::source_location location = std::source_location::current()) const {
    if (!currentState()) {
      reportIssue("An action was sent through a store view whose state is gone; it is dropped: " +
                      describeCase(action),
                  location);
      return StoreTask();
    }
    return core_->send((*embed_)(std::move(action)), location);
  }

  // Calls `apply(value)` now and after each change of `projection(state)`.
  template <class Projection, class Apply>
  [[nodiscard]] ObservationToken observe(Projection projection, Apply apply) const {
    using V = std::decay_t<std::invoke_result_t<const Projection&, const S&>>;
    auto read = read_;
    auto last = detail::makeViewValue<std::optional<V>>();
    auto check = [read, projection = std::move(projection), apply = std::move(apply), last]() mutable {
      const S* current = (*read)();
      if (!current) return;
      V value = projection(*current);
      if (*last && **last == value) return;
      *last = value;
      apply(std::as_const(**last));
    };
    check();
    return core_->addObserver(std::move(check));
  }

  // A child in a stored field, its actions in one case.
  template <class CS, class Case, class CA>
  StoreView<CS, CA> scope(CS S::*state, CA Case::*action) const {
    auto read = read_;
    StoreView<CS, CA> child(
        core_,
        detail::makeViewValue<const detail::StateReader<CS>>([read, state]() -> const CS* {
          const S* parent = (*read)();
          return parent ? &(parent->*state) : nullptr;
        }),
        embedding<CA>([action](CA a) { return detail::embedAction<A>(action, std::move(a)); }));
    // Scoped from a view whose state is gone: it reads as this view does.
    if (!child.fallback_ && fallback_) child.fallback_ = detail::makeViewValue<const CS>((*fallback_).*state);
    return child;
  }

  // The presented child, while the presentation holds the identity it has now.
  template <class CS, class Case, class CA>
  std::optional<StoreView<CS, CA>> scopePresented(Presentation<CS> S::*state,
                                                   PresentationAction<CA> Case::*action) const {
    const S* parent = currentState();
    if (!parent || !(parent->*state)) return std::nullopt;
    const auto identity = (parent->*state).identity();
    auto read = read_;
    return StoreView<CS, CA>(
        core_,
        detail::makeViewValue<const detail::StateReader<CS>>([read, state, identity]() -> const CS* {
          const S* parent = (*read)();
          if (!parent || (parent->*state).identity() != identity) return nullptr;
          return (parent->*state).get();
        }),
        embedding<CA>([action](CA a) {
          return detail::embedAction<A>(action, PresentationAction<CA>::presented(std::move(a)));
        }));
  }

  // The identity a presentation holds now (0 when nothing is presented).
  template <class CS>
  std::uint64_t presentationIdentity(Presentation<CS> S::*state) const {
    const S* parent = currentState();
    return parent ? (parent->*state).identity() : 0;
  }

  // Sends the dismissal of a presentation, but only while it still holds
  // `identity` (a window closed by the user after the state moved on sends nothing).
  template <class CS, class Case, class CA>
  void dismissIfPresenting(Presentation<CS> S::*state, PresentationAction<CA> Case::*action,
                           std::uint64_t identity) const {
    const S* parent = currentState();
    if (!parent || identity == 0 || (parent->*state).identity() != identity) return;
    send(detail::embedAction<A>(action, PresentationAction<CA>::dismiss()));
  }

  // An optional child, while present.
  template <class CS, class Case, class CA>
  std::optional<StoreView<CS, CA>> scopeOptional(std::optional<CS> S::*state, CA Case::*action) const {
    const S* parent = currentState();
    if (!parent || !(parent->*state)) return std::nullopt;
    auto read = read_;
    return StoreView<CS, CA>(
        core_,
        detail::makeViewValue<const detail::StateReader<CS>>([read, state]() -> const CS* {
          const S* parent = (*read)();
          return parent && (parent->*state) ? &*(parent->*state) : nullptr;
        }),
        embedding<CA>([action](CA a) { return detail::embedAction<A>(action, std::move(a)); }));
  }

  // One element of an identified array of children, while it exists.
  template <class CS, class Case, class CA>
  std::optional<StoreView<CS, CA>> scopeElement(IdentifiedArray<CS> S::*state,
                                                 IdentifiedAction<IdOf<CS>, CA> Case::*action,
                                                 const IdOf<CS>& id) const {
    const S* parent = currentState();
    if (!parent || !(parent->*state).contains(id)) return std::nullopt;
    auto read = read_;
    return StoreView<CS, CA>(
        core_,
        detail::makeViewValue<const detail::StateReader<CS>>([read, state, id]() -> const CS* {
          const S* parent = (*read)();
          return parent ? (parent->*state).find(id) : nullptr;
        }),
        embedding<CA>([action, id](CA a) {
          return detail::embedAction<A>(action, IdentifiedAction<IdOf<CS>, CA>{id, std::move(a)});
        }));
  }

  // The case of an enum feature's state holding a CS, while it does.
  template <class CS, class Case, class CA>
  std::optional<StoreView<CS, CA>> scopeCase(CA Case::*action) const {
    const S* current = currentState();
    if (!current || !std::holds_alternative<CS>(*current)) return std::nullopt;
    auto read = read_;
    return StoreView<CS, CA>(
        core_,
        detail::makeViewValue<const detail::StateReader<CS>>([read]() -> const CS* {
          const S* parent = (*read)();
          return parent ? std::get_if<CS>(parent) : nullptr;
        }),
        embedding<CA>([action](CA a) { return detail::embedAction<A>(action, std::move(a)); }));
  }

 private:
  template <class, class>
  friend class StoreView;

  template <class CA, class F>
  std::shared_ptr<const std::function<std::any(CA)>> embedding(F toParent) const {
    auto embed = embed_;
    return detail::makeViewValue<const std::function<std::any(CA)>>(
        [embed, toParent = std::move(toParent)](CA a) { return (*embed)(toParent(std::move(a))); });
  }

  std::shared_ptr<detail::StoreCore> core_;
  std::shared_ptr<const detail::StateReader<S>> read_;
  std::shared_ptr<const std::function<std::any(A)>> embed_;
  std::shared_ptr<const S> fallback_;
};

template <class F>
class Store {
 public:
  using State = typename F::State;
  using Action = typename F::Action;

  // A store of `feature` from `initial`, with the dependencies current here
  // changed by `prepare`, on the main queue of those dependencies unless
  // `mainQueue` is given.
  explicit Store(State initial, F feature = F{}, std::function<void(DependencyValues&)> prepare = {},
                 std::shared_ptr<Scheduler> mainQueue = nullptr)
      : core_(makeCore(std::move(initial), std::move(feature), std::move(prepare), std::move(mainQueue))) {}
  ~Store() { core_->shutdown(); }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const State& state() const { return core_->state; }
  StoreTask send(Action action, std::source_location location = std::source_location::current()) {
    return core_->send(std::any(std::move(action)), location);
  }
  StoreView<State, Action> view() const {
    Core* core = core_.get();
    return StoreView<State, Action>(
        core_, detail::makeViewValue<const detail::StateReader<State>>([core]() -> const State* { return &core->state; }),
        detail::makeViewValue<const std::function<std::any(Action)>>([](Action a) { return std::any(std::move(a)); }));
  }
  template <class Projection, class Apply>
  [[nodiscard]] ObservationToken observe(Projection projection, Apply apply) const {
    return view().observe(std::move(projection), std::move(apply));
  }
  const DependencyValues& dependencies() const { return core_->dependencies(); }

 private:
  struct Core final : detail::StoreCore {
    Core(State s, F f, DependencyValues d, std::shared_ptr<Scheduler> q)
        : detail::StoreCore(std::move(d), std::move(q)), state(std::move(s)), feature(std::move(f)) {}
    detail::EffectPtr reduce(const std::any& action) override {
      return feature.reduce(state, std::any_cast<const Action&>(action)).node();
    }
    State state;
    F feature;
  };

  static std::shared_ptr<Core> makeCore(State initial, F feature, std::function<void(DependencyValues&)> prepare,
                                        std::shared_ptr<Scheduler> mainQueue) {
    auto values = DependencyValues::current();
    if (prepare) prepare(values);
    if (!mainQueue) mainQueue = values.get<MainQueueKey>();
    auto core = std::make_shared<Core>(std::move(initial), std::move(feature), std::move(values), std::move(mainQueue));
    core->start();
    return core;
  }

  std::shared_ptr<Core> core_;
};

}  // namespace pelora
