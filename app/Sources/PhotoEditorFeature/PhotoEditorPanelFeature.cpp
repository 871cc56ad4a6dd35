/*
 * Turns the panel's actions into queued writes on the photos in the working set, and into changes
 * of the window's shared mode and scopes preferences. An action enters through `reduce`, which
 * passes it to the scopes reducer and to `reduceOwn`; the look and balance branches take the
 * targets from `workingSetScope` at that moment and hand the write on. Setting a look or stepping
 * a balance also returns an effect that waits for the write's callback and then sends `lookStored`
 * or `balanceStepStored`. Look writes share `queuedLook`: it is counted up before a write is
 * queued and down in its callback, and `stepLook` reads it so that a step can follow a look still
 * waiting to be stored.
 */
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStore/Reducer.h"
#include "PhotoEditorFeature/PhotoEditorPanelWrites.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/Browsing/PrimaryPhoto.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

using F = PhotoEditorPanelFeature;
namespace writes = photoEditorPanelWrites;

// `scopes` and `scopeSelection` are both made from `pelora::scopeSelection()`, so the scopes child
// and this panel work on one preference. The fetched fields are given an empty list, no photo and
// a count of 0 as their first values.
F::State::State(std::int64_t projectId, Shared<NavSession> navSession, SharedReader<WorkingSet::Value> workingSet,
                SharedReader<WorkingSetScope> workingSetScope, std::shared_ptr<ScopesModel> scopesModel)
    : scopes{pelora::scopeSelection(), std::move(scopesModel)},
      looks(LooksList::Value::empty, FetchRequest<LooksList::Value>(LooksList{projectId}),
            dependency<DefaultDatabaseKey>()),
      primaryPhoto(std::nullopt, FetchRequest<std::optional<ResolvedPhoto>>(fetchPrimaryPhoto),
                   dependency<DefaultDatabaseKey>()),
      workingSet(std::move(workingSet)),
      workingSetScope(std::move(workingSetScope)),
      navSession(std::move(navSession)),
      balanceConfigs(pelora::balanceConfigs()),
      numberRowMode(SharedReaderKey::numberRowMode()),
      toggleLookOnRepeat(SharedReaderKey::toggleLookOnRepeat()),
      targetedItemsCount(std::int64_t{0}, FetchRequest<std::int64_t>(WorkingSetCount{WorkingSetScope::selected}),
                         dependency<DefaultDatabaseKey>()),
      scopeSelection(pelora::scopeSelection()),
      scopeIsExpanded(pelora::scopeIsExpanded()) {}

// False when nothing is targeted, and also when items and shortcuts together come to one or none:
// one item and no shortcut gives 1, which is no cycle to step through.
bool F::State::canStepLooks() const {
  // Counted in place: the menus ask at every notification of the window's store.
  return targetedItemsCount.get() > 0 &&
         looks.read([](const LooksList::Value& list) { return list.items.size() + list.shortcuts.size() > 1; });
}

std::vector<ColorCubeSource> lookTableSources(const LooksList::Value& looks) {
  std::vector<ColorCubeSource> sources;
  for (const LookListItem& look : looks.allItems()) {
    const auto& type = look.document.formationType;
    // Only a look that names another formation type is left out; one that names no type goes on
    // and may still give a table.
    if (type && *type != PipelineFormationType::usingLUT()) continue;
    if (!look.document.formations) continue;
    const auto& source = look.document.formations->usingLUT.colorCube.value.source;
    // Each table is listed once, at its first place: looks with sources A, B, A give A, B.
    if (!source || std::find(sources.begin(), sources.end(), *source) != sources.end()) continue;
    sources.push_back(*source);
  }
  return sources;
}

// Takes the whole graph of a look as soon as one of its nodes is a `Grain`. Unlike the tables,
// equal graphs are not merged, so two such looks give two entries.
std::vector<IntermediateGraph> lookGrainGraphs(const LooksList::Value& looks) {
  std::vector<IntermediateGraph> graphs;
  for (const LookListItem& look : looks.allItems()) {
    if (!look.document.graph) continue;
    const auto& nodes = look.document.graph->nodes;
    if (std::any_of(nodes.begin(), nodes.end(),
                    [](const IntermediateNode& node) { return std::holds_alternative<Grain>(node.tool); }))
      graphs.push_back(*look.document.graph);
  }
  return graphs;
}

namespace {

// While "Set Look" writes are queued, the look the last of them gives (none
// inside: unknown, after a toggle, which the write decides).
void noteQueuedLook(const F::State& state, std::optional<std::optional<std::int64_t>> look) {
  std::lock_guard lock(state.queuedLook->mutex);
  ++state.queuedLook->count;
  // Only the newest look is kept: after look 3 and then look 5 are queued, the count is 2 and the
  // look is 5. An outer value with none inside means "no look", which differs from no outer value.
  state.queuedLook->look = look;
}

// Makes the callback that balances one `noteQueuedLook`, so it must go to exactly one write. It
// ignores the result, since a failed write has left the queue too, and it holds the queue record
// itself rather than `state`, which it may outlive.
std::function<void(const std::optional<writes::SetLookResult>&)> lookWritten(const F::State& state,
                                                                           std::function<void()> then = {}) {
  return [queued = state.queuedLook.value, then = std::move(then)](const std::optional<writes::SetLookResult>&) {
    {
      std::lock_guard lock(queued->mutex);
      // The look is forgotten only with the last write: of two queued, the first callback leaves
      // it in place and the second clears it.
      if (--queued->count == 0) queued->look.reset();
    }
    // Called after the lock is released, so `then` may itself reach code that takes the mutex.
    if (then) then();
  };
}

// A write queued with the callback `queue` is given, followed by `Stored`
// once the callback ran (the write stored or failed), for whoever shows the
// write before it is.
template <class Stored>
Effect<F::Action> tellWhenStored(const std::function<void(std::function<void()>)>& queue) {
  auto [stored, storing] = AsyncStream<bool>::makeStream();
  // The write is queued here, during the reduce, and not when the effect runs. This keeps writes
  // in the order of their actions and lets callers pass lambdas that capture by reference.
  queue([storing] {
    storing.yield(true);
    storing.finish();
  });
  return Effect<F::Action>::run([stored](Send<F::Action> send) {
    AsyncStream<bool> outcome = stored;
    // Waits for the callback; the value itself is not looked at.
    outcome.next();
    send(Stored{});
  });
}

Effect<F::Action> setLook(const F::State& state, std::optional<std::int64_t> lookId, bool toggle) {
  // Noted before the write is queued, because its callback counts down and might otherwise run
  // before the count went up.
  noteQueuedLook(state, toggle ? std::nullopt : std::optional(lookId));
  return tellWhenStored<F::lookStored>([&](std::function<void()> done) {
    writes::setLook(dependency<ToastClient>(), state.workingSetScope.get(), lookId, toggle,
                    lookWritten(state, std::move(done)));
  });
}

void stepLook(const F::State& state, bool forward) {
  const Database database = dependency<DefaultDatabaseKey>();
  const WorkingSetScope scope = state.workingSetScope.get();
  const auto cycle = writes::lookCycle(state.looks.get());
  std::optional<std::optional<std::int64_t>> queued;
  {
    // Held only for the copy: the database read below would otherwise keep a finishing write's
    // callback waiting for the mutex.
    std::lock_guard lock(state.queuedLook->mutex);
    if (state.queuedLook->count > 0) queued = state.queuedLook->look;
  }
  // On a second quick press, `queued` carries the first press's target, which the database may not
  // hold yet.
  const auto step = forward ? writes::nextLook(database, scope, cycle, queued)
                            : writes::previousLook(database, scope, cycle, queued);
  // A failed read of the current look gives no target: writing the base
  // look then would take away a look the photographer never meant to leave.
  if (!step) return;
  noteQueuedLook(state, step->lookId);
  // Never toggles, so a step cannot take off the look it lands on. No `lookStored` follows, as no
  // further callback is passed.
  writes::setLook(dependency<ToastClient>(), scope, step->lookId, false, lookWritten(state));
}

Effect<F::Action> stepBalance(const F::State& state, BalanceID id, BalanceDirection direction,
                              BalanceModifier modifier) {
  return tellWhenStored<F::balanceStepStored>([&](std::function<void()> done) {
    // The callback's bool is dropped: `balanceStepStored` says that the wait is over, not that the
    // values changed.
    writes::stepBalance(state.workingSetScope.get(), id, state.balanceConfigs.get(), direction, modifier,
                        [done = std::move(done)](bool) { done(); });
  });
}

void resetAdjustments(const F::State& state, const EditingScopes& scopes) {
  writes::resetAdjustments(dependency<ToastClient>(), scopes, state.workingSetScope.get());
}

void enterDevelop(F::State& state) {
  WorkingSet::ensurePrimary(state.workingSet.get());
  // The session is replaced whole, so nothing but the new mode is carried into it.
  state.navSession.withLock([](NavSession& session) { session = NavSession(ProjectMode::develop); });
}

// An action type with no branch here, such as those of the scopes child, falls through to no
// effect; a newly added one compiles and does nothing until it gets a branch.
Effect<F::Action> reduceOwn(F::State& state, const F::Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<F::Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::setLook>) {
          return setLook(state, a.lookId, state.toggleLookOnRepeat.get());
        } else if constexpr (std::is_same_v<A, F::setLookCommand>) {
          // A copy that must outlive `look`, which points into it. A shortcut with no look ends in
          // no effect.
          const LooksList::Value looks = state.looks.get();
          if (const LookListItem* look = item(looks.shortcuts, a.shortcut))
            return setLook(state, look->lookId, state.toggleLookOnRepeat.get());
        } else if constexpr (std::is_same_v<A, F::setNextLookCommand>) {
          stepLook(state, true);
        } else if constexpr (std::is_same_v<A, F::setPreviousLookCommand>) {
          stepLook(state, false);
        } else if constexpr (std::is_same_v<A, F::stepBalance> || std::is_same_v<A, F::stepBalanceCommand>) {
          return stepBalance(state, a.id, a.direction, a.modifier);
        } else if constexpr (std::is_same_v<A, F::resetBalance>) {
          resetAdjustments(state, EditingScopes{EditingScope::balance(a.id)});
        } else if constexpr (std::is_same_v<A, F::resetBalanceButtonTapped>) {
          resetAdjustments(state, EditingScope::balanceScopes());
        } else if constexpr (std::is_same_v<A, F::scopeSelectionButtonTapped>) {
          // Tapping the kind already on show folds the scopes away; tapping it while folded, or
          // tapping another kind, opens them on that kind.
          if (state.scopeSelection.get() == a.kind && state.scopeIsExpanded.get()) {
            state.scopeIsExpanded.withLock([](bool& expanded) { expanded = false; });
          } else {
            state.scopeIsExpanded.withLock([](bool& expanded) { expanded = true; });
            state.scopeSelection.withLock([&](ScopeKind& kind) { kind = a.kind; });
          }
        } else if constexpr (std::is_same_v<A, F::scopesExpandedButtonTapped>) {
          state.scopeIsExpanded.withLock([](bool& expanded) { expanded = !expanded; });
        } else if constexpr (std::is_same_v<A, F::developButtonTapped> || std::is_same_v<A, F::manageLooksButtonTapped>) {
          enterDevelop(state);
        } else if constexpr (std::is_same_v<A, F::balanceStepStored> || std::is_same_v<A, F::lookStored>) {
          // For the parent, which showed the write before it was stored.
        } else if constexpr (std::is_same_v<A, F::looksShown>) {
          // Returns at once: the tables load, and the grain is made, in the
          // render service's own tasks.
          const LooksList::Value looks = state.looks.get();
          // With no tables the preload is skipped, while the grain call below is made even with an
          // empty list.
          if (auto sources = lookTableSources(looks); !sources.empty())
            dependency<PhotoRenderingClient>().preloadColorCubes(sources);
          dependency<PhotoRenderingClient>().preloadGrainTextures(lookGrainGraphs(looks));
        } else if constexpr (std::is_same_v<A, F::keysButtonTapped>) {
          return Effect<F::Action>::send(F::delegate{F::Delegate{F::Delegate::didRequestOpenKeyboardSettings{}}});
        }
        return Effect<F::Action>::none();
      },
      static_cast<const F::Action::variant&>(action));
}

}  // namespace

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  // Built at the first call and shared by every later one, so the reducers in it must keep nothing
  // that belongs to one panel; that goes in `state`.
  static const auto body = combine(scope<F>(&State::scopes, &scopes::action, ScopesFeature{}), reducer<F>(reduceOwn));
  return body.reduce(state, action);
}

F::State::State() = default;
F::State::State(const State&) = default;
F::State::State(State&&) noexcept = default;
F::State& F::State::operator=(const State&) = default;
F::State& F::State::operator=(State&&) noexcept = default;
F::State::~State() = default;

PELORA_ACTION_DEFINITION(PhotoEditorPanelFeature)
PELORA_STATE_DEFINITION(PhotoEditorPanelFeature)
PELORA_BOXED_FEATURE_DEFINITION(PhotoEditorPanelFeature)

}  // namespace pelora
