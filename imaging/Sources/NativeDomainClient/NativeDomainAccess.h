// Access scopes: work declares once whether anyone waits for it, and all its
// decodes share one decode slot.
//
//   auto image = withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
//     return render(photo);   // every decode inside runs through withNativeDomainAccess
//   });
//
// The first decode inside the work acquires the scope's slot; later decodes
// reuse it; the slot is given back when the work ends. Work that decodes
// nothing takes no slot. A nested `withExtendedNativeDomainAccess` joins the
// scope in effect (a foreground one promotes it).
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Coding/UUID.h"
#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskLocal.h"
#include "Dependencies/Dependencies.h"
#include "NativeDomainClient/DecodeLimiterClient.h"

namespace pelora {

class NativeDomainAccessScope {
 public:
  NativeDomainAccessScope(NativeDomainAccessPriority priority, DecodeLimiterClient limiter);
  NativeDomainAccessScope(const NativeDomainAccessScope&) = delete;
  NativeDomainAccessScope& operator=(const NativeDomainAccessScope&) = delete;

  const NativeDomainAccessPriority declaredPriority;
  const UUID id;
  const DecodeLimiterClient limiter;

  // Returns once the scope holds its slot; the first call requests it, later
  // calls wait for that request. A caller cancelled while the request is
  // queued withdraws it and throws `CancellationError`; a caller whose own
  // task is not cancelled and whose shared request was withdrawn by another
  // requests again. Answers false, acquiring nothing, once the scope ended.
  bool acquire();

  // Acquires the slot on the calling thread, for a scope that no decode
  // uses yet (the work that will decode has not started): the wait holds
  // only the caller, and no task is started for it. Throws
  // CancellationError, holding nothing, when the caller is cancelled while
  // it waits; does nothing for a scope that holds or requests its slot, or
  // has ended.
  void acquireBeforeUse();

  // Raises the scope's request to foreground (a slot already admitted keeps
  // its admission priority).
  void promote();

  // Gives the slot back while the scope goes on, for work whose decodes are
  // over before it ends: a later decode of the scope requests a slot anew.
  // Does nothing while the slot is only requested, or once the scope ended.
  void releaseUntilNextDecode();

  // Gives the slot back and withdraws a request in progress. Never fails.
  void end();

  NativeDomainAccessPriority requestedPriority() const;
  bool isHeld() const;

 private:
  mutable Actor actor_;
  NativeDomainAccessPriority requestedPriority_;
  std::optional<Task<void>> acquisition_;
  bool held_ = false;
  bool ended_ = false;
};

struct NativeDomainAccess {
  // The scope whose slot the decodes of the current work use.
  static inline TaskLocal<std::shared_ptr<NativeDomainAccessScope>> current;
};

namespace detail {
// Runs `operation` with a new scope of `priority` bound and a fresh decode
// cache, then ends the scope whatever happened.
std::shared_ptr<void> runInNewNativeDomainAccessScope(NativeDomainAccessPriority priority,
                                                       const std::function<std::shared_ptr<void>()>& operation);
// Runs `operation` with `scope` bound and a fresh decode cache, then ends
// the scope whatever happened.
std::shared_ptr<void> runInNativeDomainAccessScope(const std::shared_ptr<NativeDomainAccessScope>& scope,
                                                    const std::function<std::shared_ptr<void>()>& operation);
// Acquires a slot for one decode and runs it; see `withNativeDomainAccess`.
void runNativeDomainDecode(const std::function<void()>& decode);

template <class F>
std::shared_ptr<void> erasedResult(F& operation) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    operation();
    return nullptr;
  } else {
    return std::make_shared<R>(operation());
  }
}
}  // namespace detail

// Runs `operation` inside an access scope of `priority`: the scope in effect
// (promoted when `priority` is foreground), or a new one with its own decode
// cache, ended (slot released) when the operation returns or throws.
template <class F>
std::invoke_result_t<F&> withExtendedNativeDomainAccess(NativeDomainAccessPriority priority, F&& operation) {
  using R = std::invoke_result_t<F&>;
  if (const auto& scope = NativeDomainAccess::current.get()) {
    if (priority == NativeDomainAccessPriority::foreground) scope->promote();
    return operation();
  }
  auto result = detail::runInNewNativeDomainAccessScope(priority, [&] { return detail::erasedResult(operation); });
  if constexpr (!std::is_void_v<R>) return std::move(*std::static_pointer_cast<R>(result));
}

// Runs `operation` inside `scope`, made by the caller, with a fresh decode
// cache, and ends the scope (its slot released) when the operation returns
// or throws. For work admitted before it is dispatched: the caller acquires
// the scope's slot, then hands the scope to the task that decodes, so that
// no task waits for a slot while holding a thread.
template <class F>
std::invoke_result_t<F&> withNativeDomainAccessScope(const std::shared_ptr<NativeDomainAccessScope>& scope,
                                                     F&& operation) {
  using R = std::invoke_result_t<F&>;
  auto result = detail::runInNativeDomainAccessScope(scope, [&] { return detail::erasedResult(operation); });
  if constexpr (!std::is_void_v<R>) return std::move(*std::static_pointer_cast<R>(result));
}

// The gate around one decode. Inside a scope the decode uses (and first
// acquires) the scope's slot, which the scope keeps. Outside any scope, or in
// a scope that has already ended, the decode runs under a temporary scope
// whose slot is released right after it, and a runtime issue asks the caller
// to declare its priority (outside the test context for the first case).
template <class F>
std::invoke_result_t<F&> withNativeDomainAccess(F&& decode) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    detail::runNativeDomainDecode([&] { decode(); });
  } else {
    std::optional<R> result;
    detail::runNativeDomainDecode([&] { result.emplace(decode()); });
    return std::move(*result);
  }
}

}  // namespace pelora
