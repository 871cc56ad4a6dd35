/*
 * Walks a tree of effects on the main thread, delivering sends at once and turning each body or
 * sleep into a leaf whose task runs elsewhere. Completion callbacks tie the tree together: a
 * finished leaf calls back into the merge, sequence or debounce around it, which then starts the
 * next part or completes in turn. Cancelling flags groups first and then ends their leaves, so
 * those callbacks find the flag and start nothing more. The lists and maps have no lock because
 * only the main thread touches them; workers reach it through `post` and a leaf's atomics. With a
 * test executor, a single baton and numbered tickets make bodies run one at a time.
 */
#include "FeatureStore/Runtime.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "Clocks/Timing.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/PendingDebounces.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora::detail {

// ---------------------------------------------------------------------------
// SerialTestExecutor

void SerialTestExecutor::workWillRun() noexcept {
  // Work counts as runnable before it has a thread, so settling does not mistake queued work for
  // an idle runtime.
  std::lock_guard lock(mutex_);
  ++runnable_;
}

void SerialTestExecutor::workDidStart() noexcept {
  std::unique_lock lock(mutex_);
  // Only one thread may hold the baton. The holder's thread id is kept so that `workDidStop` and
  // `waitForTurn` release it only from the thread that took it.
  changed_.wait(lock, [&] { return !batonHeld_; });
  batonHeld_ = true;
  batonHolder_ = std::this_thread::get_id();
}

void SerialTestExecutor::workDidStop() noexcept {
  std::lock_guard lock(mutex_);
  // A unit that never started (work dropped before it ran) holds no baton.
  if (batonHeld_ && batonHolder_ == std::this_thread::get_id()) {
    batonHeld_ = false;
    batonHolder_ = {};
  }
  --runnable_;
  changed_.notify_all();
}

// Lets bodies through in ticket order, whatever order the pool picks them up in. If ticket 1 gets
// the baton first, it gives it back and sleeps; ticket 0 takes it and moves `nextToStart_` to 1;
// ticket 1 then wakes, but goes on only once ticket 0 has released the baton. A body waiting here
// still counts in `runnable_`, so settling waits for it.
void SerialTestExecutor::waitForTurn(std::uint64_t ticket) {
  std::unique_lock lock(mutex_);
  while (nextToStart_ != ticket) {
    if (batonHeld_ && batonHolder_ == std::this_thread::get_id()) {
      batonHeld_ = false;
      batonHolder_ = {};
      changed_.notify_all();
    }
    // The turn is awaited before the baton. Taking the baton first would keep it from the very
    // body whose turn has to come before this one.
    changed_.wait(lock, [&] { return nextToStart_ == ticket; });
    changed_.wait(lock, [&] { return !batonHeld_; });
    batonHeld_ = true;
    batonHolder_ = std::this_thread::get_id();
  }
  ++nextToStart_;
  changed_.notify_all();
}

bool SerialTestExecutor::settleWithTimeout() {
  // One deadline covers all rounds of the loop below; draining the queue does not extend it. It is
  // read under the lock because `setTimeout` may change the duration.
  std::chrono::steady_clock::time_point deadline;
  {
    std::lock_guard lock(mutex_);
    deadline = std::chrono::steady_clock::now() + timeout_;
  }
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait_until(lock, deadline, [&] { return runnable_ == 0; })) {
        timedOut_ = true;
        return false;
      }
    }
    // The drain runs without the lock, since the jobs it runs can start effects that call back
    // into `workWillRun`, which takes the same mutex. If it ran anything, new bodies may be
    // runnable, so the wait starts over.
    if (drain_ && drain_()) continue;
    // Work may have become runnable between the wait and the end of the drain, so idleness is
    // checked once more before it is reported.
    std::lock_guard lock(mutex_);
    if (runnable_ == 0) return true;
  }
}

bool SerialTestExecutor::timedOut() const {
  std::lock_guard lock(mutex_);
  return timedOut_;
}

void SerialTestExecutor::clearTimeout() {
  std::lock_guard lock(mutex_);
  timedOut_ = false;
}

// ---------------------------------------------------------------------------
// EffectRuntime

struct EffectRuntime::Group {
  // `id` groups can be found by cancellation id and by path, `path` groups only by path. `handle`
  // groups stand for everything one action started, and `cancelPath` passes over them.
  enum class Kind { id, path, handle };
  Group(Kind kind, AnyID id, ScopePath path) : kind(kind), id(std::move(id)), path(std::move(path)) {}
  Kind kind;
  AnyID id;
  ScopePath path;
  // Once set, this is not cleared: `start` begins nothing in a context that contains a cancelled
  // group.
  bool cancelled = false;
  // Set just for `handle` groups, when the whole effect has completed; `Handle::isActive` reads
  // it.
  bool finished = false;
  // The live leaves started inside this group, in the order they started.
  std::list<std::shared_ptr<Leaf>> leaves;
  // Where the group sits in `groups_` and `groupsByID_` while it is live.
  bool live = false;
  // List iterators stay valid while other entries come and go, so a group can be removed without a
  // search. They may be used only while `live` is true.
  std::list<std::shared_ptr<Group>>::iterator slot;
  std::list<std::shared_ptr<Group>>::iterator idSlot;
};

namespace {

// Bodies of cancelled effects that have not returned yet, in every runtime.
struct CancelledBodies {
  std::mutex mutex;
  std::condition_variable drained;
  long count = 0;
};

CancelledBodies& cancelledBodies() {
  // Leaked: bodies may still return while statics are torn down.
  static auto* bodies = new CancelledBodies;
  return *bodies;
}

void cancelledBodyRunning() {
  auto& bodies = cancelledBodies();
  std::lock_guard lock(bodies.mutex);
  ++bodies.count;
}

void cancelledBodyReturned() {
  auto& bodies = cancelledBodies();
  std::lock_guard lock(bodies.mutex);
  if (--bodies.count == 0) bodies.drained.notify_all();
}

}  // namespace

struct EffectRuntime::Leaf {
  ScopePath path;
  // All the groups around this leaf, outermost first. Cancelling any one of them ends the leaf.
  std::vector<std::shared_ptr<Group>> groups;
  std::shared_ptr<const EffectOrigin> origin;
  std::optional<Task<void>> task;
  // Atomic because the worker sets it while `send` may be called from another thread; `done` below
  // is touched on the main thread alone.
  std::atomic<bool> bodyReturned{false};
  std::atomic<bool> cancelled{false};
  // Bit 0: counted among the cancelled bodies still running; bit 1: the body
  // returned. Whichever of cancel and return comes second settles the count.
  std::atomic<unsigned> drainState{0};
  bool done = false;
  // Continues the surrounding effect. `leafFinished` moves it out before calling it, so it runs at
  // most once.
  std::function<void()> onDone;
  // Where the leaf sits in `leaves_` and in each of its groups' lists while
  // it is live (one per entry of `groups`).
  std::list<std::shared_ptr<Leaf>>::iterator slot;
  std::vector<std::list<std::shared_ptr<Leaf>>::iterator> groupSlots;
};

struct EffectRuntime::Gate {
  AnyID id;
  ScopePath path;
  std::unique_ptr<Throttler> throttler;
};

// What a node inherits from the nodes around it. It is copied on the way down, so a group or gate
// added for one branch is not seen by its siblings.
struct EffectRuntime::StartContext {
  std::vector<std::shared_ptr<Group>> groups;
  std::shared_ptr<const std::vector<std::shared_ptr<Gate>>> gates;
  std::shared_ptr<const EffectOrigin> origin;

  bool anyCancelled() const {
    return std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g->cancelled; });
  }
  StartContext with(std::shared_ptr<Group> group) const {
    StartContext copy = *this;
    copy.groups.push_back(std::move(group));
    return copy;
  }
  std::size_t gateCount() const { return gates ? gates->size() : 0; }
};

void EffectRuntime::Handle::cancel() const {
  // The handle holds the runtime weakly: keeping a handle does not keep the store's effects alive,
  // and cancelling after the runtime is gone does nothing.
  if (auto runtime = runtime_.lock(); runtime && group_) runtime->cancelGroup(group_);
}

bool EffectRuntime::Handle::isActive() const { return group_ && !group_->cancelled && !group_->finished; }

std::shared_ptr<EffectRuntime> EffectRuntime::make(std::shared_ptr<Scheduler> mainQueue, Deliver deliver,
                                                   std::shared_ptr<SerialTestExecutor> executor) {
  // The constructor is private, which rules out `std::make_shared`. Shared ownership is required,
  // because `weak_from_this` is how posted jobs find out that the runtime has gone.
  return std::shared_ptr<EffectRuntime>(new EffectRuntime(std::move(mainQueue), std::move(deliver), std::move(executor)));
}

EffectRuntime::EffectRuntime(std::shared_ptr<Scheduler> mainQueue, Deliver deliver,
                             std::shared_ptr<SerialTestExecutor> executor)
    : mainQueue_(std::move(mainQueue)),
      deliver_(std::move(deliver)),
      executor_(std::move(executor)),
      jobsRunCounter_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

EffectRuntime::~EffectRuntime() { shutdown(); }

EffectRuntime::Handle EffectRuntime::start(const EffectPtr& effect, EffectOrigin origin) {
  if (!effect || shutDown_) return Handle();
  // This outermost group contains every leaf the effect starts, now or in later steps, which is
  // how the handle can cancel them all. An effect made only of sends completes inside the call
  // below, so its handle is already inactive when returned.
  auto group = addGroup(std::make_shared<Group>(Group::Kind::handle, AnyID(), ScopePath()));
  StartContext context;
  context.groups.push_back(group);
  context.origin = std::make_shared<const EffectOrigin>(std::move(origin));
  start(effect, context, [this, group] {
    group->finished = true;
    removeGroup(group);
  });
  return Handle(weak_from_this(), group);
}

void EffectRuntime::post(std::function<void()> job) {
  // The job shares ownership of the counter, so it can still count itself if it runs after the
  // runtime is destroyed.
  mainQueue_->enqueue([counter = jobsRunCounter_, job = std::move(job)] {
    counter->fetch_add(1);
    job();
  });
}

void EffectRuntime::start(const EffectPtr& node, const StartContext& context, std::function<void()> onDone) {
  if (!node || shutDown_ || context.anyCancelled()) {
    // A node that is skipped still reports completion; otherwise a merge around it would never
    // count down and its groups would stay listed.
    onDone();
    return;
  }
  switch (node->kind) {
    case EffectKind::none:
      onDone();
      return;
    case EffectKind::send:
      deliverThroughGates(node->action, context.gates, context.gateCount(), context.origin);
      onDone();
      return;
    case EffectKind::run:
      startLeaf(node->body, *node, context, std::move(onDone));
      return;
    case EffectKind::merge: {
      // The count starts at the number of children, not at zero, so children that finish at once
      // cannot complete the merge early. With two sends and one run it goes 3, 2, 1 inside the
      // loop, and reaches 0 when the run ends. A plain integer is enough since completions arrive
      // on the main thread.
      auto remaining = std::make_shared<std::size_t>(node->children.size());
      auto shared = std::make_shared<std::function<void()>>(std::move(onDone));
      for (const auto& child : node->children) {
        start(child, context, [remaining, shared] {
          if (--*remaining == 0) (*shared)();
        });
      }
      return;
    }
    case EffectKind::concatenate: {
      // The sequence gets a group of its own so that cancelling its path also stops the steps not
      // yet started, which have no leaf to cancel.
      auto group = addGroup(std::make_shared<Group>(Group::Kind::path, AnyID(), node->path));
      auto steps = std::make_shared<const std::vector<EffectPtr>>(node->children);
      startConcatenation(steps, 0, context.with(group), [this, group, onDone = std::move(onDone)] {
        removeGroup(group);
        onDone();
      });
      return;
    }
    case EffectKind::cancellable: {
      // Earlier effects are cancelled before the new group is added; in the other order the new
      // effect would cancel itself.
      if (node->cancelInFlight) cancelID(node->id, node->path);
      auto group = addGroup(std::make_shared<Group>(Group::Kind::id, node->id, node->path));
      start(node->children.front(), context.with(group), [this, group, onDone = std::move(onDone)] {
        removeGroup(group);
        onDone();
      });
      return;
    }
    case EffectKind::cancel:
      cancelID(node->id, node->path);
      onDone();
      return;
    case EffectKind::cancelPath:
      cancelPath(node->path);
      onDone();
      return;
    case EffectKind::debounce:
      startDebounce(node, context, std::move(onDone));
      return;
    case EffectKind::throttle: {
      // The list is copied before it is extended, because leaves and siblings already started
      // share the old one. The innermost throttle ends up last.
      auto gates = context.gates ? std::make_shared<std::vector<std::shared_ptr<Gate>>>(*context.gates)
                                 : std::make_shared<std::vector<std::shared_ptr<Gate>>>();
      gates->push_back(gateFor(*node));
      StartContext inner = context;
      inner.gates = std::move(gates);
      start(node->children.front(), inner, std::move(onDone));
      return;
    }
  }
  onDone();
}

void EffectRuntime::startConcatenation(std::shared_ptr<const std::vector<EffectPtr>> steps, std::size_t index,
                                       StartContext context, std::function<void()> onDone) {
  if (index == steps->size() || context.anyCancelled() || shutDown_) {
    onDone();
    return;
  }
  const auto& step = (*steps)[index];
  // Each step's completion starts the next one. A step that ends at once continues within this
  // call, one with a body continues from the main queue. If a group was cancelled meanwhile, the
  // check at the top completes the sequence without running the rest. The callback moves its state
  // out, so it can be called only once.
  start(step, context, [this, steps, index, context, onDone = std::move(onDone)]() mutable {
    startConcatenation(steps, index + 1, std::move(context), std::move(onDone));
  });
}

void EffectRuntime::startDebounce(const EffectPtr& node, const StartContext& context, std::function<void()> onDone) {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<PendingDebounces> pending;
  {
    TaskLocalContext::Scope scope(node->context);
    clock = dependency<ContinuousClockKey>();
    pending = dependency<PendingDebouncesKey>();
  }
  // The quiet time counts from now, on the main thread, not from whenever
  // the sleeping task gets to run.
  const auto deadline = Clock::later(clock->now(), node->duration);
  // Restarts the quiet time: with a duration of 300 ms, a debounce begun at 1000 is due at 1300;
  // another with the same id and path at 1200 cancels it and is due at 1500. The child runs in the
  // same group as the sleep, so a child already running is cancelled as well.
  cancelID(node->id, node->path);
  auto group = addGroup(std::make_shared<Group>(Group::Kind::id, node->id, node->path));
  StartContext inner = context.with(group);
  auto finish = std::make_shared<std::function<void()>>([this, group, onDone = std::move(onDone)] {
    removeGroup(group);
    onDone();
  });
  // The sleep ends once, whichever way: its time is up, it is cancelled, or
  // a flush cancels it to start the child now. Only a cancelled debounce
  // starts nothing; either way it is no longer waiting.
  auto listed = std::make_shared<std::optional<std::uint64_t>>();
  auto sleepEnded = [this, child = node->children.front(), inner, finish, pending, listed] {
    if (pending && *listed) pending->remove(**listed);
    // This tells a flush from a cancellation. A flush cancels just the sleeping leaf, so no group
    // is flagged and the child starts; `cancelID` and the like flag the group first, and the child
    // is skipped.
    if (inner.anyCancelled()) {
      (*finish)();
      return;
    }
    start(child, inner, [finish] { (*finish)(); });
  };
  if (pending) {
    *listed = pending->add([weak = weak_from_this(), group] {
      auto self = weak.lock();
      if (!self || self->shutDown_) return;
      // Until the child starts, the group's one live leaf is the sleep.
      const std::vector<std::shared_ptr<Leaf>> sleeping(group->leaves.begin(), group->leaves.end());
      for (const auto& leaf : sleeping) self->cancelLeaf(leaf);
    });
  }
  RunBody sleep = [clock, deadline](const ErasedSend&, std::stop_token) { clock->sleepUntil(deadline); };
  startLeaf(std::move(sleep), *node, inner, std::move(sleepEnded));
}

void EffectRuntime::startLeaf(RunBody body, const EffectNode& node, const StartContext& context,
                              std::function<void()> onDone) {
  auto leaf = std::make_shared<Leaf>();
  leaf->path = node.path;
  leaf->groups = context.groups;
  leaf->origin = context.origin;
  leaf->onDone = std::move(onDone);
  // The leaf is listed before its task is launched, so a cancellation can find it from the start.
  leaf->slot = leaves_.insert(leaves_.end(), leaf);
  leaf->groupSlots.reserve(leaf->groups.size());
  for (const auto& group : leaf->groups) leaf->groupSlots.push_back(group->leaves.insert(group->leaves.end(), leaf));

  std::weak_ptr<EffectRuntime> weak = weak_from_this();
  ErasedSend send = [weak, leaf, gates = context.gates, location = node.location](std::any action) {
    // Checked on the sending thread. Cancellation is checked later, in the posted job, where it
    // cannot race with a cancel because both happen on the main thread.
    if (leaf->bodyReturned.load()) {
      reportIssue("An effect sent an action after its body returned; the action is dropped.", location);
      return;
    }
    auto self = weak.lock();
    if (!self) return;
    self->post([weak, leaf, gates, action = std::move(action)]() mutable {
      auto self = weak.lock();
      // An effect cancelled before its action got here never delivers it.
      if (!self || self->shutDown_ || leaf->cancelled.load()) return;
      self->deliverThroughGates(std::move(action), gates, gates ? gates->size() : 0, leaf->origin);
    });
  };

  auto executor = executor_;
  // Taken on the main thread as the effect starts, so tickets follow the order of starts and not
  // the order in which workers become free.
  const std::uint64_t ticket = executor ? executor->takeTicket() : 0;
  // The end of a body, or of a consumption: later sends are refused, a
  // cancellation waiting for it hears of it, and the leaf is removed.
  auto returned = [weak, leaf] {
    leaf->bodyReturned.store(true);
    if (leaf->drainState.fetch_or(2u) & 1u) cancelledBodyReturned();
    if (auto self = weak.lock()) {
      // Finishing goes through the same main queue as the actions the body sent, instead of
      // touching the lists from the worker.
      self->post([weak, leaf] {
        if (auto self = weak.lock()) self->leafFinished(leaf);
      });
    }
  };
  // Called before this method returns, which is why it may capture by reference and move from the
  // locals. The scope puts the effect's own context in place while the task is created.
  auto launch = [&] {
    TaskLocalContext::Scope scope(node.context);
    if (node.consume) {
      leaf->task.emplace(node.consume(
          send,
          [executor, ticket] {
            if (executor) executor->waitForTurn(ticket);
          },
          std::move(returned)));
      return;
    }
    leaf->task.emplace([leaf, body = std::move(body), send = std::move(send), executor, ticket,
                        returned = std::move(returned)](std::stop_token token) {
      if (executor) executor->waitForTurn(ticket);
      // Nothing may escape from here: `returned` must run even after an exception, or the leaf
      // would stay listed and whatever waits for it would never go on.
      try {
        body(send, token);
      } catch (...) {
        // Bodies made by Effect::run handle their own errors; what reaches
        // here is the cancellation of an internal wait.
      }
      returned();
    });
  };
  if (executor)
    withBlockingObserver(executor, launch);
  else
    launch();
}

void EffectRuntime::deliverThroughGates(std::any action, std::shared_ptr<const std::vector<std::shared_ptr<Gate>>> gates,
                                        std::size_t remaining, std::shared_ptr<const EffectOrigin> origin) {
  if (shutDown_) return;
  if (remaining == 0) {
    deliver_(std::move(action), *origin);
    return;
  }
  // Gates are passed from the innermost outwards. With gates [outer, inner], `remaining` is 2 and
  // picks index 1, the inner one; when that lets the action through, a posted job calls again with
  // 1 for the outer one, and then 0 delivers. The hop over the main queue is there because a
  // throttler may let an action through from another thread.
  auto gate = (*gates)[remaining - 1];
  std::weak_ptr<EffectRuntime> weak = weak_from_this();
  auto pass = [weak, action = std::move(action), gates, remaining, origin] {
    auto self = weak.lock();
    if (!self) return;
    self->post([weak, action, gates, remaining, origin] {
      auto self = weak.lock();
      if (!self || self->shutDown_) return;
      self->deliverThroughGates(action, gates, remaining - 1, origin);
    });
  };
  if (executor_)
    withBlockingObserver(executor_, [&] { gate->throttler->call(pass); });
  else
    gate->throttler->call(pass);
}

std::shared_ptr<EffectRuntime::Group> EffectRuntime::addGroup(std::shared_ptr<Group> group) {
  group->live = true;
  group->slot = groups_.insert(groups_.end(), group);
  if (group->kind == Group::Kind::id) {
    auto& sameID = groupsByID_[group->id];
    group->idSlot = sameID.insert(sameID.end(), group);
  }
  return group;
}

void EffectRuntime::removeGroup(const std::shared_ptr<Group>& group) {
  // Makes a second removal harmless. It also guarantees that the lookup by id below finds an
  // entry, since a live `id` group is always indexed.
  if (!group->live) return;
  group->live = false;
  if (group->kind == Group::Kind::id) {
    auto found = groupsByID_.find(group->id);
    found->second.erase(group->idSlot);
    if (found->second.empty()) groupsByID_.erase(found);
  }
  groups_.erase(group->slot);
}

std::shared_ptr<EffectRuntime::Gate> EffectRuntime::gateFor(const EffectNode& node) {
  // A gate outlives the effect that made it, so throttling spans separate actions with the same id
  // and path. The clock, duration and `latest` of the first node stay in force until `cancelPath`
  // drops the gate.
  auto& sameID = gatesByID_[node.id];
  for (const auto& gate : sameID)
    if (gate->path == node.path) return gate;
  std::shared_ptr<Clock> clock;
  {
    TaskLocalContext::Scope scope(node.context);
    clock = dependency<ContinuousClockKey>();
  }
  auto gate = std::make_shared<Gate>();
  gate->id = node.id;
  gate->path = node.path;
  gate->throttler = std::make_unique<Throttler>(clock, node.duration, node.latest);
  sameID.push_back(gate);
  return gate;
}

void EffectRuntime::leafFinished(const std::shared_ptr<Leaf>& leaf) {
  // A cancelled leaf is finished at once, and the return of its body posts a second call later;
  // that one stops here.
  if (leaf->done) return;
  leaf->done = true;
  leaves_.erase(leaf->slot);
  for (std::size_t i = 0; i < leaf->groups.size(); ++i) leaf->groups[i]->leaves.erase(leaf->groupSlots[i]);
  leaf->groupSlots.clear();
  // Called last, when the leaf is off all lists, because it may start the next step or remove the
  // groups around it.
  if (auto onDone = std::exchange(leaf->onDone, nullptr)) onDone();
}

void EffectRuntime::cancelLeaf(const std::shared_ptr<Leaf>& leaf) {
  if (leaf->done) return;
  leaf->cancelled.store(true);
  // Counts the body only if it is still out. Cancel first: the state goes from 0 to 1 and the body
  // is counted, then its return finds bit 0 and uncounts it. Return first: the state is already 2,
  // so nothing is counted.
  if (leaf->drainState.fetch_or(1u) == 0u) cancelledBodyRunning();
  if (leaf->task) leaf->task->cancel();
  // Does not wait for the body, which may run on for a while; its later sends are dropped because
  // `cancelled` is set.
  leafFinished(leaf);
}

void EffectRuntime::cancelGroup(const std::shared_ptr<Group>& group) {
  if (group->cancelled || group->finished) return;
  // The flag comes before the leaves, whose completions run inside the loop below and would
  // otherwise start the next step of a sequence or a debounced child. The group itself is removed
  // by those completions.
  group->cancelled = true;
  const std::vector<std::shared_ptr<Leaf>> leaves(group->leaves.begin(), group->leaves.end());
  for (const auto& leaf : leaves) cancelLeaf(leaf);
}

void EffectRuntime::cancelID(const AnyID& id, const ScopePath& path) {
  if (auto found = groupsByID_.find(id); found != groupsByID_.end()) {
    // Cancelling ends effects whose completions may add or drop groups of
    // this id: work from a copy.
    std::vector<std::shared_ptr<Group>> matched;
    for (const auto& group : found->second)
      if (group->path.isWithin(path)) matched.push_back(group);
    for (const auto& group : matched) cancelGroup(group);
  }
  if (auto found = gatesByID_.find(id); found != gatesByID_.end()) {
    // Drops what the throttler holds back but keeps the gate, unlike `cancelPath`, which removes
    // it.
    for (const auto& gate : found->second)
      if (gate->path.isWithin(path)) gate->throttler->cancel();
  }
}

void EffectRuntime::cancelPath(const ScopePath& path) {
  // Groups first, so that sequences under the path do not start their next
  // step when their running step is cancelled.
  std::vector<std::shared_ptr<Group>> matched;
  for (const auto& group : groups_) {
    if (group->kind != Group::Kind::handle && !group->cancelled && !group->finished && group->path.isWithin(path)) {
      group->cancelled = true;
      matched.push_back(group);
    }
  }
  // A live leaf in a cancelled group is in one of the groups just matched:
  // cancelling a group cancels its leaves at once, and nothing starts inside
  // a cancelled group.
  const std::vector<std::shared_ptr<Leaf>> leaves(leaves_.begin(), leaves_.end());
  for (const auto& leaf : leaves) {
    const bool inMatched =
        !matched.empty() && std::any_of(leaf->groups.begin(), leaf->groups.end(), [](const auto& g) { return g->cancelled; });
    // The path test catches leaves with no group under the path, such as a plain run. If such a
    // leaf is a step of a sequence that lies outside the path, that sequence moves on to its next
    // step.
    if (inMatched || leaf->path.isWithin(path)) cancelLeaf(leaf);
  }
  // Throttles of a subtree that went away go with it.
  for (auto it = gatesByID_.begin(); it != gatesByID_.end();) {
    std::erase_if(it->second, [&](const auto& gate) {
      if (!gate->path.isWithin(path)) return false;
      gate->throttler->cancel();
      return true;
    });
    it = it->second.empty() ? gatesByID_.erase(it) : std::next(it);
  }
}

void EffectRuntime::cancelAll() {
  // All groups are flagged before the first leaf ends, so no completion can start anything new.
  // Effects started afterwards get fresh groups, which keeps the runtime usable.
  for (const auto& group : groups_) group->cancelled = true;
  const std::vector<std::shared_ptr<Leaf>> leaves(leaves_.begin(), leaves_.end());
  for (const auto& leaf : leaves) cancelLeaf(leaf);
  for (const auto& [id, gates] : gatesByID_)
    for (const auto& gate : gates) gate->throttler->cancel();
}

// Covers cancelled bodies of all runtimes in the process; bodies still running without having been
// cancelled are not waited for. Answers true at once when there are none, and false if some remain
// at the timeout.
bool waitForCancelledEffectBodies(std::chrono::milliseconds timeout) {
  auto& bodies = cancelledBodies();
  std::unique_lock lock(bodies.mutex);
  return bodies.drained.wait_for(lock, timeout, [&] { return bodies.count == 0; });
}

void EffectRuntime::shutdown() {
  if (shutDown_) return;
  // Set before cancelling, so that completions run by `cancelAll` and jobs still in the main queue
  // do nothing. The destructor calls this again without effect.
  shutDown_ = true;
  cancelAll();
}

std::vector<std::shared_ptr<const EffectOrigin>> EffectRuntime::running() const {
  std::vector<std::shared_ptr<const EffectOrigin>> out;
  // One entry per live leaf, in the order they started, so an action with several running effects
  // appears several times.
  for (const auto& leaf : leaves_) out.push_back(leaf->origin);
  return out;
}

}  // namespace pelora::detail
