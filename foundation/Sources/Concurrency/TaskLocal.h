// Task-local values: values bound for the extent of a call and visible to
// everything that call runs, including child tasks started inside it and
// calls it hands to another thread (a serial executor, the database writer).
//
//   inline TaskLocal<std::optional<std::string>> currentBarrierID;
//
//   currentBarrierID.withValue("42", [&] { db.write(...); });
//   // inside, on any thread that restored the caller's context:
//   if (const auto& id = currentBarrierID.get()) ...
//
// Bindings are immutable and form a persistent list per thread; capturing
// the current bindings (`TaskLocalContext::current()`) is one shared_ptr copy
// and never copies values. Tasks capture the context where they are created;
// detached tasks start from the empty context.
//
// Carrying values to another thread by hand:
//
//   auto context = TaskLocalContext::current();          // caller's thread
//   writerQueue.push([context, job] {
//     TaskLocalContext::Scope restore(context);          // writer's thread
//     job();                                             // sees caller's values
//   });                                                  // writer's own values back
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace pelora {

namespace detail {

// One binding of one task-local; `parent` holds the bindings made before it.
struct TaskLocalBinding {
  const void* key = nullptr;
  std::shared_ptr<const TaskLocalBinding> parent;
  virtual ~TaskLocalBinding();  // in the source: one vtable and one destructor
};

template <class T>
struct TypedTaskLocalBinding final : TaskLocalBinding {
  template <class... Args>
  explicit TypedTaskLocalBinding(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};

// The calling thread's bindings (most recent first), and a swap that installs
// new ones and answers the previous.
const std::shared_ptr<const TaskLocalBinding>& currentTaskLocalBindings() noexcept;
std::shared_ptr<const TaskLocalBinding> exchangeTaskLocalBindings(
    std::shared_ptr<const TaskLocalBinding> bindings) noexcept;

}  // namespace detail

// The set of task-local values bound at one point of execution, as a value.
// Cheap to copy; safe to hand to any thread.
class TaskLocalContext {
 public:
  // The empty context: every task-local answers its default value.
  TaskLocalContext() = default;

  // The bindings in effect on the calling thread.
  static TaskLocalContext current() noexcept;

  bool isEmpty() const noexcept { return bindings_ == nullptr; }

  // Installs a context on the calling thread for its lifetime, then puts back
  // whatever was installed before. Scopes must end in reverse order of their
  // creation on one thread (which a local variable guarantees).
  class [[nodiscard]] Scope {
   public:
    // Out of line: a scope is made in every unit that binds a task-local or
    // runs code in a captured context.
    explicit Scope(const TaskLocalContext& context) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<const detail::TaskLocalBinding> previous_;
  };

  // Runs `body` with this context installed and answers what it answers.
  template <class F>
  decltype(auto) run(F&& body) const {
    Scope scope(*this);
    return std::invoke(std::forward<F>(body));
  }

  bool operator==(const TaskLocalContext&) const = default;

 private:
  template <class>
  friend class TaskLocal;
  explicit TaskLocalContext(std::shared_ptr<const detail::TaskLocalBinding> bindings) noexcept
      : bindings_(std::move(bindings)) {}
  std::shared_ptr<const detail::TaskLocalBinding> bindings_;
};

// A value of type T bound per task. Declare task-locals as long-lived objects
// (namespace-scope `inline` variables or static members): the object's
// address identifies it. Not copyable.
template <class T>
class TaskLocal {
 public:
  TaskLocal() requires std::default_initializable<T> : defaultValue_() {}
  explicit TaskLocal(T defaultValue) : defaultValue_(std::move(defaultValue)) {}
  TaskLocal(const TaskLocal&) = delete;
  TaskLocal& operator=(const TaskLocal&) = delete;

  // The innermost value bound on the calling thread, or the default. The
  // reference stays valid while the binding that supplied it is in effect;
  // copy the value if it must outlive the current scope.
  const T& get() const noexcept {
    for (auto* binding = detail::currentTaskLocalBindings().get(); binding != nullptr;
         binding = binding->parent.get()) {
      if (binding->key == this) {
        return static_cast<const detail::TypedTaskLocalBinding<T>*>(binding)->value;
      }
    }
    return defaultValue_;
  }

  // Whether a value is bound on the calling thread (the default is not).
  bool isBound() const noexcept {
    for (auto* binding = detail::currentTaskLocalBindings().get(); binding != nullptr;
         binding = binding->parent.get()) {
      if (binding->key == this) return true;
    }
    return false;
  }

  const T& defaultValue() const noexcept { return defaultValue_; }

  // Binds `value` while this object lives (on the creating thread).
  class [[nodiscard]] Binding {
   public:
    Binding(const TaskLocal& local, T value);

   private:
    TaskLocalContext::Scope scope_;
  };

  // Runs `body` with `value` bound; the binding ends when `body` returns or
  // throws. Answers what `body` answers.
  template <class F>
  decltype(auto) withValue(T value, F&& body) const {
    Binding binding(*this, std::move(value));
    return std::invoke(std::forward<F>(body));
  }

  // The current context with `value` bound on top, without installing it.
  TaskLocalContext contextWith(T value) const { return contextWith(std::move(value), TaskLocalContext::current()); }

  // `base` with `value` bound on top.
  TaskLocalContext contextWith(T value, const TaskLocalContext& base) const;

 private:
  T defaultValue_;
};

// Defined here, not in the class, so not inline: a task-local declared
// `extern template class TaskLocal<X>;` by its owner (with the explicit
// instantiation in the owner's source) makes its bindings in one unit, not in
// every unit that binds it.
template <class T>
TaskLocal<T>::Binding::Binding(const TaskLocal& local, T value) : scope_(local.contextWith(std::move(value))) {}

template <class T>
TaskLocalContext TaskLocal<T>::contextWith(T value, const TaskLocalContext& base) const {
  auto binding = std::make_shared<detail::TypedTaskLocalBinding<T>>(std::move(value));
  binding->key = this;
  binding->parent = base.bindings_;
  return TaskLocalContext(std::move(binding));
}

}  // namespace pelora
