// Undoable writes: one user action's database writes as one named undo step.
//
//   undoable("Rename Look", [&] { database.write(...); });
//
// opens a barrier on `defaultUndoEngine`, runs the operation with the
// barrier's id bound (every write it makes, on any thread the writer uses,
// is captured under it), and ends the barrier, which registers the step with
// the window's undo stack. When the operation or the end fails, the barrier
// is cancelled (its log rows deleted; committed changes stay, not undoable)
// and the error passes on; an error of the cancel replaces it. An undoable
// inside another is its own step, registered first.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Coding/UUID.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "SQLiteUndo/UndoBarrier.h"
#include "SQLiteUndo/UndoEngine.h"
#include "SQLiteUndo/UndoLog.h"

namespace pelora {

// The scope behind `undoable`: begin, the operation under the barrier's
// binding, then end (or cancel on failure).
template <class Operation>
auto withUndoBarrier(const std::string& name, const std::function<UUID(const std::string&)>& begin,
                     const std::function<void(const UUID&)>& end, const std::function<void(const UUID&)>& cancel,
                     Operation&& operation) -> std::invoke_result_t<Operation&> {
  using Result = std::invoke_result_t<Operation&>;
  UUID id = begin(name);
  std::exception_ptr failure;
  if constexpr (std::is_void_v<Result>) {
    try {
      currentBarrierID.withValue(barrierIDText(id), operation);
      end(id);
      return;
    } catch (...) {
      failure = std::current_exception();
    }
  } else {
    try {
      Result result = currentBarrierID.withValue(barrierIDText(id), operation);
      end(id);
      return result;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  cancel(id);  // its error, if any, replaces the first one
  std::rethrow_exception(failure);
}

// Blocking form, on the engine of the caller's dependencies.
template <class Operation>
auto undoable(const std::string& name, Operation&& operation) -> std::invoke_result_t<Operation&> {
  Dependency<UndoEngine> engine;
  return withUndoBarrier(
      name, [engine](const std::string& n) { return engine->beginBarrier(n); },
      [engine](const UUID& id) { engine->endBarrier(id); }, [engine](const UUID& id) { engine->cancelBarrier(id); },
      std::forward<Operation>(operation));
}

// Awaited form: the operation answers a Task, awaited under the binding (the
// task inherits it); end and cancel are awaited too. Answers a task.
template <class Operation>
auto undoableAsync(std::string name, Operation operation)
    -> Task<typename std::invoke_result_t<Operation&>::Value> {
  using Value = typename std::invoke_result_t<Operation&>::Value;
  return Task<Value>([name = std::move(name), operation = std::move(operation)]() mutable -> Value {
    Dependency<UndoEngine> engine;
    return withUndoBarrier(
        name, [engine](const std::string& n) { return engine->beginBarrier(n); },
        [engine](const UUID& id) { engine->endBarrierAsync(id).value(); },
        [engine](const UUID& id) { engine->cancelBarrierAsync(id).value(); },
        [&]() -> Value { return operation().value(); });
  });
}

// One step in one turn of the writer, on the engine of the caller's
// dependencies (UndoEngine::write): `body(Connection&)` runs inside the
// step's write transaction and its result is answered. The body must do its
// writing on the connection it is given: it runs on the writer's thread,
// where a nested write cannot wait.
//
//   undoableWrite("Step Balance", [&](Connection& c) { execute(c, update); });
template <class Body>
auto undoableWrite(const std::string& name, Body&& body) -> std::invoke_result_t<Body&, Connection&> {
  using Result = std::invoke_result_t<Body&, Connection&>;
  Dependency<UndoEngine> engine;
  if constexpr (std::is_void_v<Result>) {
    engine->write(name, [&](Connection& connection) { body(connection); });
  } else {
    std::optional<Result> result;
    engine->write(name, [&](Connection& connection) { result.emplace(body(connection)); });
    return std::move(*result);
  }
}

// The same step queued (UndoEngine::queue): returns at once, the step on
// the window's stack; `completion` runs on the writer's thread once the step
// is committed, with nullptr, or with the error that rolled it back.
inline void queueUndoableWrite(const std::string& name, std::function<void(Connection&)> body,
                               std::function<void(std::exception_ptr)> completion = {}) {
  Dependency<UndoEngine> engine;
  engine->queue(name, std::move(body), std::move(completion));
}

// For a queued step's completion: whether `error` is a failure, i.e. an
// error other than a cancellation (a cancelled step is no failure), which is
// then reported as "<what>: <the error in words>".
bool reportedStepFailure(const std::exception_ptr& error, const std::string& what);

// Runs the operation with capture switched off.
template <class Operation>
decltype(auto) withoutUndo(Operation&& operation) {
  return isUndoActive.withValue(false, std::forward<Operation>(operation));
}

}  // namespace pelora
