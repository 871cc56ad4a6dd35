// The undo stack of one window: turns every finished barrier into one step of
// the window's undo manager (named after the barrier), keeps its own mirror
// of the step names, and relays undo and redo events to subscribers.
//
// The manager is held weakly: once the window releases it, registrations are
// dropped (and the engine discards their log rows). Registration runs on the
// calling thread; the undo manager is thread-safe and never waits for the
// main thread, so a worker that the main thread is blocked on can end a
// barrier. Undo and redo run the engine's replay on the thread that asks the
// manager to undo or redo, or, on a stack that queues its replays, queue it
// on the database writer and return at once.
//
// An undo files its redo step before it runs the replay (and a redo its undo
// step), so a replay that fails later, on the writer, finds the step it must
// take off again: the step is then gone from both sides, as after a replay
// that fails at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"
#include "SQLiteUndo/UndoBarrier.h"
#include "SQLiteUndo/UndoHistory.h"

namespace pelora {

class UndoManager;

// The step names that can be undone and redone (newest first as reported).
struct UndoStackState {
  std::vector<std::string> undo;
  std::vector<std::string> redo;
  bool operator==(const UndoStackState&) const = default;
};

struct UndoStack {
  using Action = std::function<void()>;  // may throw

  // True when the step is now undoable (false: no undo manager).
  std::function<bool(const UndoBarrier&, Action undo, Action redo)> registerBarrier =
      unimplemented<bool(const UndoBarrier&, Action, Action)>("UndoStack.registerBarrier", true);
  // Takes a registered step off the stacks again, undo or redo side: one
  // registered before its write ran that then stored nothing or failed. Safe
  // on the database writer's thread: it never waits there for a thread that
  // may be undoing (the manager's part runs on the task pool).
  std::function<void(const UndoBarrier&)> forgetBarrier =
      unimplemented<void(const UndoBarrier&)>("UndoStack.forgetBarrier");
  std::function<UndoStackState()> currentState = unimplemented<UndoStackState()>("UndoStack.currentState");
  std::function<void(std::shared_ptr<UndoManager>)> setUndoManager =
      unimplemented<void(std::shared_ptr<UndoManager>)>("UndoStack.setUndoManager");
  // Every event emitted after the call.
  std::function<AsyncStream<UndoEvent>()> events =
      unimplemented<AsyncStream<UndoEvent>()>("UndoStack.events", AsyncStream<UndoEvent>::finished());
  std::function<void(UndoEvent)> emit = unimplemented<void(UndoEvent)>("UndoStack.emit");
  // Whether an undo or redo queues its replay behind the writes already
  // queued and returns at once (a window's stack: the key that asked never
  // waits for the writer), rather than waiting for it. A queued replay that
  // fails takes its step off the stack and announces nothing.
  bool queuesReplays = false;

  // A stack registering with `manager` (held weakly).
  static UndoStack live(std::shared_ptr<UndoManager> manager = nullptr, bool queuesReplays = false);
  // Takes every step without a manager and never runs the actions.
  static UndoStack inMemory();

  static constexpr std::string_view dependencyName = "defaultUndoStack";
  static UndoStack liveValue() { return live(); }
  static UndoStack testValue() { return inMemory(); }
  static UndoStack previewValue() { return inMemory(); }
};

// Gives the values a new live stack of their own (one per window's store).
void installDefaultUndoStack(DependencyValues& values, std::shared_ptr<UndoManager> manager = nullptr,
                             bool queuesReplays = false);

// "SQLiteUndo state after <label>\n  Undo: ...\n  Redo: ..." (newest first).
std::string undoStateText(std::string_view label, const UndoStackState& newestFirst);

}  // namespace pelora
