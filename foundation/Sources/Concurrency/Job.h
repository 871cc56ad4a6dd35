// A move-only unit of work with no arguments and no result: what executors
// and the task pool queue. Unlike std::function it accepts move-only
// callables (a task body owning a promise, a stream, a unique_ptr).
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace pelora {

class Job {
 public:
  Job() = default;

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Job> && std::is_invocable_v<std::decay_t<F>&>)
  Job(F&& body)  // NOLINT(google-explicit-constructor): a lambda is a Job
      : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(body))) {}

  Job(Job&&) noexcept = default;
  Job& operator=(Job&&) noexcept = default;

  explicit operator bool() const noexcept { return impl_ != nullptr; }
  void operator()() { impl_->run(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Impl final : Base {
    explicit Impl(F&& f) : body(std::move(f)) {}
    explicit Impl(const F& f) : body(f) {}
    void run() override { body(); }
    F body;
  };
  std::unique_ptr<Base> impl_;
};

}  // namespace pelora
