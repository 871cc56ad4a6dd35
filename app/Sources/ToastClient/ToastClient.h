// `ToastClient`: the one-way bus that carries a project window's toast
// events from any feature to the window's toast stack. Each window installs
// a bus of its own, so events never cross windows.
//
//   dependency<ToastClient>().send(ToastEvent::undo("Rename"));
//   auto events = dependency<ToastClient>().publisher();
//   while (auto event = events.next()) show(*event);
//
// `send` hands the event, on the sender's thread and before it returns, to
// every stream handed out by `publisher` whose consumer has not ended it.
// The bus keeps no history: a stream sees only events sent after it was
// made. Streams are unbounded, so a slow subscriber delays nobody, and it is
// the subscriber's business to move to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"
#include "ToastClient/ToastEvent.h"

namespace pelora {

struct ToastClient {
  // Callable from any thread.
  std::function<void(ToastEvent)> send = unimplemented<void(ToastEvent)>("ToastClient.send");
  // A stream that never fails; it ends only when its consumer ends it (or
  // when every copy of its bus is gone).
  std::function<AsyncStream<ToastEvent>()> publisher = [] {
    reportUnimplemented("ToastClient.publisher");
    return AsyncStream<ToastEvent>::finished();
  };

  // A working bus of its own; copies of the value share it.
  static ToastClient makeBus();

  static constexpr std::string_view dependencyName = "toastClient";
  static ToastClient liveValue() { return makeBus(); }
  static ToastClient previewValue() { return makeBus(); }
  static ToastClient testValue() { return makeBus(); }
};

}  // namespace pelora
