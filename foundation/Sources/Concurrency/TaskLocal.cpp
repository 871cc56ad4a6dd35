#include "Concurrency/TaskLocal.h"

namespace pelora::detail {
namespace {
thread_local std::shared_ptr<const TaskLocalBinding> threadBindings;
}

const std::shared_ptr<const TaskLocalBinding>& currentTaskLocalBindings() noexcept {
  return threadBindings;
}

std::shared_ptr<const TaskLocalBinding> exchangeTaskLocalBindings(
    std::shared_ptr<const TaskLocalBinding> bindings) noexcept {
  return std::exchange(threadBindings, std::move(bindings));
}

}  // namespace pelora::detail
