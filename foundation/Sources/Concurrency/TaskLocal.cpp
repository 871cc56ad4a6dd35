/*
 * Keeps each thread's binding list behind one thread-local pointer, which a context copies when
 * captured and a scope swaps on entry and again on exit.
 */
#include "Concurrency/TaskLocal.h"

#include "Concurrency/Blocking.h"

// Declared `extern template` by the header of the task-local.
template class pelora::TaskLocal<std::shared_ptr<pelora::BlockingObserver>>;

namespace pelora::detail {
namespace {
// Null while nothing is bound: lookups then answer the defaults.
thread_local std::shared_ptr<const TaskLocalBinding> threadBindings;
}

// The reference follows the thread's slot, so a later exchange changes what it shows; copy it to
// keep the list.
const std::shared_ptr<const TaskLocalBinding>& currentTaskLocalBindings() noexcept {
  return threadBindings;
}

std::shared_ptr<const TaskLocalBinding> exchangeTaskLocalBindings(
    std::shared_ptr<const TaskLocalBinding> bindings) noexcept {
  return std::exchange(threadBindings, std::move(bindings));
}

TaskLocalBinding::~TaskLocalBinding() = default;

}  // namespace pelora::detail

namespace pelora {

TaskLocalContext TaskLocalContext::current() noexcept { return TaskLocalContext(detail::currentTaskLocalBindings()); }

TaskLocalContext::Scope::Scope(const TaskLocalContext& context) noexcept
    : previous_(detail::exchangeTaskLocalBindings(context.bindings_)) {}

// The scope's own list is released only after the earlier one is back, so a bound value destroyed
// here already sees the restored bindings.
TaskLocalContext::Scope::~Scope() { detail::exchangeTaskLocalBindings(std::move(previous_)); }

}  // namespace pelora
