// Threads started ahead for libraries that start threads of their own and
// cannot take a refusal: oneTBB ends the program when a worker cannot start,
// x265 and libde265 wait for ever for a thread that never came.
//
// Such a library's thread starts are served from threads this program
// started beforehand, through `startThread`'s refusal handling (a refusal is
// an answer there, reported once): a start the library makes can then not
// be refused, and the work that needs the library asks for its threads where
// a refusal can still be handled (an encode fails with a reason, and is tried
// again later; the parallel loops keep fewer workers for a while).
//
// The program defines pthread_create, which takes the C library's place for
// the executable and every library it loads (the executable exports it). A
// start made on a thread inside a `ThreadReserve::Scope`, or one whose start
// routine lies in a library given a reserve with `serveLibrary`, is handed to
// a waiting reserved thread, which runs the routine and ends with it (the
// library joins or detaches it as it would its own); a start that finds the
// reserve empty, and every other start, goes to the C library as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pelora {

// The threads the system has started for this process so far, whichever
// library or thread asked for them (a start handed to a reserved thread is
// that thread's own start, counted once). For tests and benchmarks that
// bound how many threads some work makes.
std::uint64_t threadsStartedSoFar();

class ThreadReserve {
 public:
  // An empty reserve whose threads get stacks of `stackBytes` (0: the
  // system's default). A start asking for a larger stack is not served.
  static std::shared_ptr<ThreadReserve> make(std::size_t stackBytes = 0);

  // Reserved threads not handed a start by then end with the reserve.
  ~ThreadReserve();
  ThreadReserve(const ThreadReserve&) = delete;
  ThreadReserve& operator=(const ThreadReserve&) = delete;

  // Starts up to `count` more waiting threads, stopping at the first the
  // system refuses; answers how many started. They inherit the calling
  // thread's priority and signal mask, as the library's own would.
  int add(int count);

  // Threads waiting to be handed a start.
  int available() const;
  // Starts handed to this reserve's threads, and starts that found it empty
  // (left to the system), so far.
  int handed() const;
  int missed() const;

  // While alive, the starts made on the calling thread take this reserve's
  // threads. Scopes nest; the innermost counts.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<ThreadReserve> reserve);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<ThreadReserve> reserve_;
    ThreadReserve* previous_;
  };

  // From now on, starts whose routine lies in a loaded library whose file
  // name holds `library` (such as "libtbb.so") take `reserve`'s threads,
  // whichever thread makes them. Such a library cannot take a refusal: a
  // start its reserve cannot serve goes to the system and, while the system
  // refuses it, waits (ten minutes at most) rather than fail. One reserve per
  // library; a later call replaces the earlier.
  static void serveLibrary(const std::string& library, std::shared_ptr<ThreadReserve> reserve);
  // The same without threads of its own: the starts of a library that
  // handles a refusal badly (Qt's thread pools lose the work queued for a
  // thread that did not start, and a painting that waits for it never ends;
  // GLib ends the program) wait while the system refuses them.
  static void waitOutRefusalsOf(const std::string& library);

  // Private, through `make`.
  explicit ThreadReserve(std::size_t stackBytes);

 private:
  friend struct ReservedThreadStart;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelora
