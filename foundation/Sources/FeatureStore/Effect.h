// Effects: what a reducer asks the store to do after it changed the state,
// as a value the store interprets and a test can inspect.
//
//   return Effect<Action>::run([v](Send<Action> send, std::stop_token) {
//            send(Action{loaded{load(v)}});
//          }).cancellable(CancelID::load, /*cancelInFlight=*/true);
//
// Kinds: none; send (an action delivered to the store at once, as if sent);
// run (a body executed on the task pool, never inline, with a Send usable
// from any thread and a stop token; it runs with the task-local values and
// dependencies in force where the effect was created); merge (all at once);
// concatenate (one after the other); cancellable (registers everything
// inside under an id; cancelInFlight first cancels what runs under it);
// cancel (cancels an id); debounce and throttle (on the clock dependency).
//
// Cancellation ids are typed values (see AnyID) qualified by the scope path
// of the reducer that built the effect: `map`ping a child's effect into its
// parent's, as composition does, prefixes the path, so two children's ids
// never collide and cancelling a path cancels its whole subtree. An action
// sent by an effect that is cancelled before the store takes it is dropped.
#pragma once

#include <any>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include "Concurrency/Task.h"
#include "Concurrency/TaskLocal.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/AnyID.h"

namespace pelora {

enum class EffectKind { none, send, run, merge, concatenate, cancellable, cancel, cancelPath, debounce, throttle };

std::string_view effectKindName(EffectKind kind);

using ErasedSend = std::function<void(std::any)>;

namespace detail {

using RunBody = std::function<void(const ErasedSend&, std::stop_token)>;
// A run effect that consumes a stream without holding a thread while it
// waits (see EachValue.h): answers the task consuming it, which calls
// `started` before anything else (a test executor's turn) and `returned`
// once the consumption is over, where a body would return.
using ConsumeBody =
    std::function<Task<void>(const ErasedSend&, std::function<void()> started, std::function<void()> returned)>;

struct EffectNode {
  EffectKind kind = EffectKind::none;
  std::any action;                                      // send
  RunBody body;                                         // run
  ConsumeBody consume;                                  // run, in place of `body`
  std::vector<std::shared_ptr<const EffectNode>> children;
  ScopePath path;                                       // of the reducer that built it
  AnyID id;                                             // cancellable, cancel, debounce, throttle
  bool cancelInFlight = false;                          // cancellable
  bool latest = false;                                  // throttle
  std::chrono::nanoseconds duration{0};                 // debounce, throttle
  TaskLocalContext context;                             // run, debounce, throttle: where it was made
  std::source_location location;                        // where it was made
};
using EffectPtr = std::shared_ptr<const EffectNode>;

// How a child's effect becomes its parent's: actions mapped (an empty
// function keeps them), paths prefixed, and optionally a dismiss action that
// the child's running effects can send through the dismiss dependency.
struct EffectTransform {
  // Out of line: every scoping of a child's effects makes one.
  EffectTransform();
  ~EffectTransform();
  EffectTransform(const EffectTransform&);
  EffectTransform& operator=(const EffectTransform&);

  std::function<std::any(std::any)> action;
  ScopePath prefix;
  std::optional<std::any> dismissAction;
};

EffectPtr transformEffect(const EffectPtr& effect, const EffectTransform& transform);
EffectPtr makeMerge(std::vector<EffectPtr> effects);
EffectPtr makeConcatenate(std::vector<EffectPtr> effects);
EffectPtr makeSend(std::any action, std::source_location location);
EffectPtr makeRun(RunBody body, std::source_location location);
EffectPtr makeConsume(ConsumeBody consume, std::source_location location);
EffectPtr makeCancellable(EffectPtr effect, AnyID id, bool cancelInFlight);
EffectPtr makeCancel(AnyID id, std::source_location location);
EffectPtr makeCancelPath(ScopePath path);
EffectPtr makeDebounce(EffectPtr effect, AnyID id, std::chrono::nanoseconds duration, std::source_location location);
EffectPtr makeThrottle(EffectPtr effect, AnyID id, std::chrono::nanoseconds duration, bool latest,
                       std::source_location location);

// Runs an effect body: cancellation ends it quietly; another exception goes
// to `onError` when there is one, else it is reported as a runtime issue.
void runGuarded(const std::function<void()>& body, const std::function<void(std::exception_ptr)>& onError,
                const std::stop_token& token, const std::source_location& location);

}  // namespace detail

// The send callback of a running effect. Copyable; usable from any thread
// while the effect body runs. Sending after the body returned is a runtime
// issue, and actions of a cancelled effect are dropped.
template <class A>
class Send {
 public:
  explicit Send(ErasedSend send) : send_(std::move(send)) {}
  void operator()(A action) const { send_(std::any(std::move(action))); }

 private:
  ErasedSend send_;
};

// The `dismiss` dependency: dismisses the presented feature whose effect
// calls it, by sending the parent its presentation's dismiss action.
//   Effect<Action>::run([](Send<Action>) { dependency<DismissEffect>()(); });
// Outside a presented feature's effect it reports a runtime issue.
struct DismissEffect {
  std::function<void()> dismiss;
  void operator()() const;

  static constexpr std::string_view dependencyName = "dismiss";
  static DismissEffect liveValue() { return {}; }
  static DismissEffect testValue() { return {}; }
};

template <class A>
class Effect {
 public:
  using Action = A;

  Effect() = default;
  explicit Effect(detail::EffectPtr node) : node_(std::move(node)) {
    if (node_ && node_->kind == EffectKind::none) node_ = nullptr;
  }

  static Effect none() { return Effect(); }

  static Effect send(A action, std::source_location location = std::source_location::current()) {
    return Effect(detail::makeSend(std::any(std::move(action)), location));
  }

  // `body(Send<A>, std::stop_token)` or `body(Send<A>)`.
  template <class Body>
  static Effect run(Body body, std::source_location location = std::source_location::current()) {
    return Effect(detail::makeRun(guardedBody(std::move(body), nullptr, location), location));
  }
  // As run; `onError(std::exception_ptr, Send<A>)` receives what the body throws (cancellation aside).
  template <class Body, class OnError>
  static Effect run(Body body, OnError onError, std::source_location location = std::source_location::current()) {
    return Effect(detail::makeRun(guardedBody(std::move(body), std::move(onError), location), location));
  }

  static Effect merge(std::vector<Effect> effects) { return Effect(detail::makeMerge(nodes(std::move(effects)))); }
  template <class... More>
    requires(std::is_same_v<More, Effect> && ...)
  static Effect merge(Effect first, Effect second, More... more) {
    return merge(std::vector<Effect>{std::move(first), std::move(second), std::move(more)...});
  }
  static Effect concatenate(std::vector<Effect> effects) {
    return Effect(detail::makeConcatenate(nodes(std::move(effects))));
  }
  template <class... More>
    requires(std::is_same_v<More, Effect> && ...)
  static Effect concatenate(Effect first, Effect second, More... more) {
    return concatenate(std::vector<Effect>{std::move(first), std::move(second), std::move(more)...});
  }

  // Everything this effect starts runs under `id`; with `cancelInFlight`,
  // whatever runs under `id` is cancelled first.
  Effect cancellable(AnyID id, bool cancelInFlight = false) const {
    if (!node_) return *this;
    return Effect(detail::makeCancellable(node_, std::move(id), cancelInFlight));
  }
  // Cancels every effect running under `id` (at this reducer's path or below).
  static Effect cancel(AnyID id, std::source_location location = std::source_location::current()) {
    return Effect(detail::makeCancel(std::move(id), location));
  }
  // Starts this effect after `duration` on the clock unless another effect
  // debounced under `id` starts before; cancellable under `id`.
  template <class Rep, class Period>
  Effect debounce(AnyID id, std::chrono::duration<Rep, Period> duration,
                  std::source_location location = std::source_location::current()) const {
    if (!node_) return *this;
    return Effect(detail::makeDebounce(node_, std::move(id),
                                       std::chrono::duration_cast<std::chrono::nanoseconds>(duration), location));
  }
  // Lets the actions of effects throttled under `id` through at most once per
  // `duration`: the first at once, then the newest (`latest`) or the first
  // of each later window at its end.
  template <class Rep, class Period>
  Effect throttle(AnyID id, std::chrono::duration<Rep, Period> duration, bool latest,
                  std::source_location location = std::source_location::current()) const {
    if (!node_) return *this;
    return Effect(detail::makeThrottle(node_, std::move(id),
                                       std::chrono::duration_cast<std::chrono::nanoseconds>(duration), latest,
                                       location));
  }

  // The same effect sending `f(action)` for each action.
  template <class F, class B = std::invoke_result_t<const F&, A>>
  Effect<B> map(F f) const {
    if (!node_) return Effect<B>();
    detail::EffectTransform transform;
    transform.action = [f = std::move(f)](std::any action) -> std::any {
      return std::any(f(std::any_cast<A&&>(std::move(action))));
    };
    return Effect<B>(detail::transformEffect(node_, transform));
  }

  Effect merged(Effect other) const { return merge(*this, std::move(other)); }

  // Inspection.
  EffectKind kind() const { return node_ ? node_->kind : EffectKind::none; }
  bool isNone() const { return node_ == nullptr; }
  std::vector<Effect> children() const {
    std::vector<Effect> out;
    if (node_)
      for (const auto& child : node_->children) out.emplace_back(child);
    return out;
  }
  // The action of a `send` effect.
  std::optional<A> action() const {
    if (!node_ || node_->kind != EffectKind::send) return std::nullopt;
    return std::any_cast<const A&>(node_->action);
  }
  // The id of a cancellable, cancel, debounce or throttle effect.
  AnyID cancellationID() const { return node_ ? node_->id : AnyID(); }
  ScopePath path() const { return node_ ? node_->path : ScopePath(); }
  std::chrono::nanoseconds duration() const { return node_ ? node_->duration : std::chrono::nanoseconds(0); }
  bool cancelsInFlight() const { return node_ && node_->cancelInFlight; }

  const detail::EffectPtr& node() const { return node_; }

 private:
  static std::vector<detail::EffectPtr> nodes(std::vector<Effect> effects) {
    std::vector<detail::EffectPtr> out;
    out.reserve(effects.size());
    for (auto& effect : effects)
      if (effect.node_) out.push_back(std::move(effect.node_));
    return out;
  }

  template <class Body, class OnError>
  static detail::RunBody guardedBody(Body body, OnError onError, std::source_location location) {
    return [body = std::move(body), onError = std::move(onError), location](const ErasedSend& erased,
                                                                           std::stop_token token) {
      Send<A> send(erased);
      std::function<void(std::exception_ptr)> handler;
      if constexpr (!std::is_same_v<OnError, std::nullptr_t>)
        handler = [&](std::exception_ptr error) { onError(error, send); };
      detail::runGuarded(
          [&] {
            if constexpr (std::is_invocable_v<const Body&, Send<A>, std::stop_token>)
              body(send, token);
            else
              body(send);
          },
          handler, token, location);
    };
  }

  detail::EffectPtr node_;
};

}  // namespace pelora
