#include "Concurrency/ReservedThreads.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <cerrno>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

#include "Concurrency/Threads.h"

namespace pelora {

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The C library's thread start (or a sanitizer's, which stands before it).
Create libraryCreate() {
  static const Create create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  return create;
}

// The threads the system started for the process (see threadsStartedSoFar).
std::atomic<std::uint64_t> systemStarts{0};

int countedCreate(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) {
  const int error = libraryCreate()(thread, attributes, routine, argument);
  if (error == 0) systemStarts.fetch_add(1, std::memory_order_relaxed);
  return error;
}

// The system's start, counted.
Create systemCreate() { return libraryCreate() != nullptr ? &countedCreate : nullptr; }

std::size_t defaultStackBytes() {
  static const std::size_t bytes = [] {
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (::pthread_attr_init(&attributes) == 0) {
      ::pthread_attr_getstacksize(&attributes, &size);
      ::pthread_attr_destroy(&attributes);
    }
    return size;
  }();
  return bytes;
}

// One reserved thread waiting for its start.
struct Parked {
  pthread_t handle{};
  std::condition_variable wake;
  void* (*routine)(void*) = nullptr;
  void* argument = nullptr;
  bool dismissed = false;
};

// The reserve whose starts the calling thread's scope takes.
thread_local ThreadReserve* scopedReserve = nullptr;

struct Served {
  std::string library;
  std::shared_ptr<ThreadReserve> reserve;
};

// Never destroyed: a library may start a thread while the statics go.
std::mutex& servedMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<Served>& served() {
  static auto* list = new std::vector<Served>;
  return *list;
}
std::atomic<bool> anyServed{false};

// The file of the loaded object that holds `address`, null when none does.
// `_dl_find_object` only looks the object up; `dladdr` also searches its
// symbols for the nearest one, a scan of thousands (libstdc++'s, where
// every std::thread starts) at every thread start.
const char* objectFileOf(void* address) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 35)
  dl_find_object object{};
  if (::_dl_find_object(address, &object) != 0 || object.dlfo_link_map == nullptr) return nullptr;
  // The program's own object has no name of its own; `dladdr` answers the
  // name it was started by.
  const char* name = object.dlfo_link_map->l_name;
  return name != nullptr && name[0] != '\0' ? name : program_invocation_name;
#else
  Dl_info info{};
  if (::dladdr(address, &info) == 0) return nullptr;
  return info.dli_fname;
#endif
}

std::shared_ptr<ThreadReserve> reserveOfLibrary(void* routine) {
  if (!anyServed.load(std::memory_order_acquire)) return nullptr;
  const char* file = objectFileOf(routine);
  if (file == nullptr) return nullptr;
  std::lock_guard lock(servedMutex());
  for (const auto& entry : served())
    if (std::strstr(file, entry.library.c_str()) != nullptr) return entry.reserve;
  return nullptr;
}

}  // namespace

struct ThreadReserve::State {
  std::size_t stackBytes = 0;  // the stacks the threads have
  bool defaultStack = true;    // made without a size of their own
  std::mutex mutex;
  std::vector<std::shared_ptr<Parked>> waiting;
  int handed = 0;
  int missed = 0;
};

// The start of one reserved thread: it waits for a routine, runs it and ends
// with it, or ends at once when dismissed.
struct ReservedThreadStart {
  std::shared_ptr<ThreadReserve::State> state;
  std::shared_ptr<Parked> parked;

  static void* run(void* raw) {
    void* (*routine)(void*) = nullptr;
    void* argument = nullptr;
    {
      std::unique_ptr<ReservedThreadStart> start(static_cast<ReservedThreadStart*>(raw));
      std::unique_lock lock(start->state->mutex);
      Parked& parked = *start->parked;
      parked.wake.wait(lock, [&] { return parked.routine != nullptr || parked.dismissed; });
      routine = parked.routine;
      argument = parked.argument;
    }
    // The reserve is let go of before the library's work.
    return routine != nullptr ? routine(argument) : nullptr;
  }

  // Hands a start to a waiting thread of `reserve`; false when none fits.
  static bool hand(ThreadReserve& reserve, pthread_t* thread, const pthread_attr_t* attributes,
                   void* (*routine)(void*), void* argument) {
    std::size_t stack = defaultStackBytes();
    int detached = PTHREAD_CREATE_JOINABLE;
    if (attributes != nullptr) {
      ::pthread_attr_getstacksize(attributes, &stack);
      ::pthread_attr_getdetachstate(attributes, &detached);
    }
    ThreadReserve::State& state = *reserve.state_;
    pthread_t handle;
    {
      std::lock_guard lock(state.mutex);
      if (state.waiting.empty() || stack > state.stackBytes) {
        ++state.missed;
        return false;
      }
      const auto parked = std::move(state.waiting.back());
      state.waiting.pop_back();
      parked->routine = routine;
      parked->argument = argument;
      handle = parked->handle;
      ++state.handed;
      parked->wake.notify_one();
    }
    *thread = handle;
    if (detached == PTHREAD_CREATE_DETACHED) ::pthread_detach(handle);
    return true;
  }

  // A start of a library that cannot take a refusal, which its reserve
  // could not serve: the system's, waited for while it refuses (for ten
  // minutes at most), taking a reserved thread should one come meanwhile.
  static int createWaitingOutRefusals(ThreadReserve& reserve, pthread_t* thread, const pthread_attr_t* attributes,
                                      void* (*routine)(void*), void* argument) {
    const Create create = systemCreate();
    if (create == nullptr) return EAGAIN;
    long pauseNanoseconds = 1'000'000;
    for (long waited = 0;; waited += pauseNanoseconds) {
      const int error = create(thread, attributes, routine, argument);
      if (error != EAGAIN || waited > 600'000'000'000L) return error;
      const timespec pause{0, pauseNanoseconds};
      ::nanosleep(&pause, nullptr);
      pauseNanoseconds = std::min(2 * pauseNanoseconds, 100'000'000L);
      if (reserve.available() > 0 && hand(reserve, thread, attributes, routine, argument)) return 0;
    }
  }

  static int create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) {
    // A library's own reserve first: its starts may come from any thread.
    if (const auto reserve = reserveOfLibrary(reinterpret_cast<void*>(routine))) {
      if (hand(*reserve, thread, attributes, routine, argument)) return 0;
      return createWaitingOutRefusals(*reserve, thread, attributes, routine, argument);
    } else if (ThreadReserve* scoped = scopedReserve) {
      if (hand(*scoped, thread, attributes, routine, argument)) return 0;
    }
    const Create create = systemCreate();
    return create != nullptr ? create(thread, attributes, routine, argument) : EAGAIN;
  }
};

std::uint64_t threadsStartedSoFar() { return systemStarts.load(std::memory_order_relaxed); }

std::shared_ptr<ThreadReserve> ThreadReserve::make(std::size_t stackBytes) {
  return std::make_shared<ThreadReserve>(stackBytes);
}

ThreadReserve::ThreadReserve(std::size_t stackBytes) : state_(std::make_shared<State>()) {
  state_->defaultStack = stackBytes == 0;
  state_->stackBytes = stackBytes == 0 ? defaultStackBytes() : stackBytes;
}

ThreadReserve::~ThreadReserve() {
  std::vector<pthread_t> dismissed;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& parked : state_->waiting) {
      parked->dismissed = true;
      parked->wake.notify_one();
      dismissed.push_back(parked->handle);
    }
    state_->waiting.clear();
  }
  for (const auto handle : dismissed) ::pthread_join(handle, nullptr);
}

int ThreadReserve::add(int count) {
  int started = 0;
  for (; started < count; ++started) {
    auto parked = std::make_shared<Parked>();
    auto start = std::make_unique<ReservedThreadStart>(ReservedThreadStart{state_, parked});
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) break;
    if (!state_->defaultStack) ::pthread_attr_setstacksize(&attributes, state_->stackBytes);
    pthread_t handle{};
    const bool ok = detail::tryStartingThread([&] {
      const Create create = systemCreate();
      const int error = create != nullptr ? create(&handle, &attributes, &ReservedThreadStart::run, start.get()) : EAGAIN;
      if (error != 0) throw std::system_error(error, std::generic_category(), "a reserved thread");
    });
    ::pthread_attr_destroy(&attributes);
    if (!ok) break;
    start.release();  // the thread's now
    std::lock_guard lock(state_->mutex);
    parked->handle = handle;
    state_->waiting.push_back(std::move(parked));
  }
  return started;
}

int ThreadReserve::available() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->waiting.size());
}

int ThreadReserve::handed() const {
  std::lock_guard lock(state_->mutex);
  return state_->handed;
}

int ThreadReserve::missed() const {
  std::lock_guard lock(state_->mutex);
  return state_->missed;
}

ThreadReserve::Scope::Scope(std::shared_ptr<ThreadReserve> reserve)
    : reserve_(std::move(reserve)), previous_(scopedReserve) {
  scopedReserve = reserve_.get();
}

ThreadReserve::Scope::~Scope() { scopedReserve = previous_; }

void ThreadReserve::serveLibrary(const std::string& library, std::shared_ptr<ThreadReserve> reserve) {
  std::lock_guard lock(servedMutex());
  auto& list = served();
  bool replaced = false;
  for (auto& entry : list) {
    if (entry.library == library) {
      entry.reserve = std::move(reserve);
      replaced = true;
      break;
    }
  }
  if (!replaced) list.push_back(Served{library, std::move(reserve)});
  anyServed.store(true, std::memory_order_release);
}

void ThreadReserve::waitOutRefusalsOf(const std::string& library) { serveLibrary(library, make()); }

}  // namespace pelora

// Every thread start of the executable and of the libraries it loads comes
// here first (the executable exports this definition, see the module's
// CMakeLists.txt); whatever no reserve serves goes to the C library.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
  return pelora::ReservedThreadStart::create(thread, attributes, routine, argument);
}
