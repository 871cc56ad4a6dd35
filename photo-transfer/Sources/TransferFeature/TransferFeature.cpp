/*
 * Runs the transfer form: it joins the child features for source, preset, tags, survey and running
 * copy, and decides when a copy may start. Children report through delegate actions, which
 * `reduceTransferOwn` turns into state changes, further actions or messages to the embedder. Start
 * does not begin a copy at once: `checkRoom` resolves the destinations afresh, `roomChecked` tests
 * the conditions again, and only then does `beginTransfer` create the runner from the selected
 * files. `roomCheck` marks a check in progress and blocks a second one; the runner's presence
 * blocks a second transfer.
 */
#include "TransferFeature/TransferFeature.h"

#include <algorithm>
#include <exception>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "TransferModel/DestinationVolumeClient.h"

namespace pelora {

namespace {

using TransferAction = TransferFeature::Action;

const Logger& logger() {
  static const Logger instance("TransferFeature");
  return instance;
}

// Delegate messages are sent as actions of this feature for the embedder to pick up; the form's
// own reducer does nothing with them.
Effect<TransferAction> tellTransferDelegate(TransferFeature::Delegate::Case message) { return Effect<TransferAction>::send(TransferFeature::delegate{std::move(message)}); }

// Every exception becomes a failure value, so an effect using this still has an answer to send. A
// room check depends on that: without an answer `roomCheck` would stay set and Start would stay
// blocked.
TransferFeature::VolumesResult volumesOf(const std::vector<RootURL>& destinations) {
  try {
    return TransferFeature::VolumesResult::success(dependency<DestinationVolumeClient>().resolveRoots(destinations));
  } catch (...) {
    return TransferFeature::VolumesResult::failure(describeError(std::current_exception()));
  }
}

// Only the answer for the latest destinations arrives.
Effect<TransferAction> resolveVolumes(std::vector<RootURL> destinations) {
  return Effect<TransferAction>::run([destinations = std::move(destinations)](Send<TransferAction> send, std::stop_token stop) {
           auto result = volumesOf(destinations);
           // The stop token is not passed to the resolution, so a cancelled one still runs to its
           // end; its outdated answer is dropped here.
           if (stop.stop_requested()) return;
           send(TransferFeature::destinationVolumesResolved{std::move(result)});
         })
      .cancellable(TransferFeature::CancelID::volumes, /*cancelInFlight=*/true);
}

// A start's own resolution, which no later resolution cancels: its answer
// ends the check either way.
Effect<TransferAction> checkRoom(TransferFeature::State& state, TransferFeature::RoomCheck then) {
  // `canStartTransfer()` is false while `roomCheck` is set, so a second tap on Start during a
  // check does nothing.
  if (!state.canStartTransfer()) return {};
  // Remembers what to do with the answer, which itself carries only the volumes: begin the
  // transfer, or just report that there is room.
  state.roomCheck = then;
  return Effect<TransferAction>::run([destinations = state.settings.destinations](Send<TransferAction> send) {
           send(TransferFeature::roomChecked{volumesOf(destinations)});
         })
      .cancellable(TransferFeature::CancelID::roomCheck);
}

Effect<TransferAction> toSurvey(SurveyFeature::Action action) {
  return Effect<TransferAction>::send(TransferFeature::survey{PresentationAction<SurveyFeature::Action>::presented(std::move(action))});
}

Effect<TransferAction> sourceChanged(TransferFeature::State& state, const std::optional<SourceRoot>& source) {
  std::optional<SourceRoot> old;
  if (state.survey) old = state.survey->source;
  // Choosing the same source again keeps the running or finished survey and its picks. Any other
  // source gets a fresh survey state below, and no source removes it.
  if (old == source) return {};
  if (!source) {
    state.survey = std::nullopt;
  } else {
    state.survey = SurveyFeature::State(*source, state.fileKinds, state.settings.destinations, state.isIncremental);
  }
  return {};
}

Effect<TransferAction> presetChosen(TransferFeature::State& state, const SettingsPickerFeature::Delegate& message) {
  using D = SettingsPickerFeature::Delegate;
  if (const auto* changed = std::get_if<D::didChangeSelectedOption>(&message.value)) {
    // With no preset chosen, the form falls back to default-constructed settings instead of
    // keeping those of the last preset.
    TransferSettings settings = changed->option ? changed->option->settings : TransferSettings{};
    // The destination picker holds its own copy of the URLs, and `updateSettings` writes only
    // `state.settings`, so the copy is set here.
    state.destinationPicker.urls = settings.destinations;
    return Effect<TransferAction>::send(TransferFeature::updateSettings{std::move(settings)});
  }
  if (const auto* edit = std::get_if<D::didRequestEditPreset>(&message.value))
    return tellTransferDelegate(TransferFeature::Delegate::didRequestEditPreset{edit->id});
  return tellTransferDelegate(TransferFeature::Delegate::didRequestNewPreset{});
}

Effect<TransferAction> updateSettings(TransferFeature::State& state, TransferSettings settings) {
  // Compared before the next line replaces the old settings. If only the template changed, for
  // example, the destinations need no new resolution.
  const bool sameDestinations = settings.destinations == state.settings.destinations;
  state.settings = std::move(settings);
  // An unreachable destination is tried again when its preset is chosen again.
  if (sameDestinations && !state.destinationVolumesError) return {};
  auto effect = resolveVolumes(state.settings.destinations);
  // The survey hears of a real change only, not of a retry with the same destinations after an
  // error.
  if (state.survey && !sameDestinations)
    effect = Effect<TransferAction>::merge(std::move(effect), toSurvey(SurveyFeature::destinationsChanged{state.settings.destinations}));
  // A start's check of the room holds for the destinations it checked: the
  // new ones start nothing until Start is chosen for them.
  if (!sameDestinations && state.roomCheck) {
    // Clearing the flag frees Start again and also makes `roomChecked` ignore an answer that was
    // already on its way when the effect was cancelled.
    state.roomCheck.reset();
    effect = Effect<TransferAction>::merge(Effect<TransferAction>::cancel(TransferFeature::CancelID::roomCheck),
                                           std::move(effect));
  }
  return effect;
}

// Leaves either the volumes or the error set, not both, so an old result cannot stand beside a new
// failure. `destinationsReady()` needs the volumes, and `problems()` lists the error.
void volumesResolved(TransferFeature::State& state, const TransferFeature::VolumesResult& result) {
  if (result.volumes) {
    state.destinationVolumes = result.volumes;
    state.destinationVolumesError.reset();
    return;
  }
  // An unplugged drive is no broken invariant: logged, and shown as a problem.
  logger().notice("Resolving the destination volumes failed: %s", result.error.c_str());
  state.destinationVolumes.reset();
  state.destinationVolumesError = result.error;
}

Effect<TransferAction> beginTransfer(TransferFeature::State& state, TransferRunID runID) {
  // The action may arrive without a room check before it, so a running transfer and an empty
  // selection are turned away here too.
  if (state.runner) return {};
  const auto& survey = state.currentSurvey();
  if (!survey || survey->included.empty()) return {};
  auto context = state.context.context();
  // Must come before the context is moved into the runner, which may leave the tags here empty.
  rememberTransferTags(context.tags);
  // The runner gets its own copies of the settings and of the narrowed survey, so later picks or
  // preset changes do not alter a transfer under way.
  state.runner = TransferRunnerFeature::State(runID, state.settings, std::move(context), *survey);
  return {};
}

// Translates the runner's messages into the form's own and decides when the runner leaves the
// screen. It goes after a complete delivery, a cancel or a close, and stays after a recording
// failure or a declined cancel.
Effect<TransferAction> runnerSaid(TransferFeature::State& state, const TransferRunnerFeature::Delegate::Case& message) {
  using D = TransferRunnerFeature::Delegate;
  return std::visit(
      [&](const auto& m) -> Effect<TransferAction> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didOpen>) {
          return tellTransferDelegate(TransferFeature::Delegate::didBeginTransfer{m.opening, m.survey});
        } else if constexpr (std::is_same_v<M, D::didDeliver>) {
          // A run that left files behind stays on screen, telling which and
          // why, until the photographer closes it.
          const auto& files = m.delivery.deliveries;
          // One file needing attention among many is enough to keep the runner. With no deliveries
          // at all `none_of` is true, and the runner goes.
          if (std::none_of(files.begin(), files.end(), [](const FileDelivery& f) { return f.needsAttention(); }))
            state.runner = std::nullopt;
          return tellTransferDelegate(TransferFeature::Delegate::didFinishTransfer{m.delivery});
        } else if constexpr (std::is_same_v<M, D::didFailToRecord>) {
          return tellTransferDelegate(TransferFeature::Delegate::didFailToRecord{m.failure});
        } else if constexpr (std::is_same_v<M, D::didCancel>) {
          state.runner = std::nullopt;
          return tellTransferDelegate(TransferFeature::Delegate::didCancelTransfer{});
        } else if constexpr (std::is_same_v<M, D::didDeclineCancel>) {
          return tellTransferDelegate(TransferFeature::Delegate::didDeclineCancelTransfer{});
        } else {
          // A run that ended with its source pulled or cancelled by the
          // engine reaches the form only here: the embedder must still learn
          // that the transfer is over.
          const auto* summary = state.runner ? &state.runner->summary : nullptr;
          // Worked out before the runner is cleared, because `summary` points into it. Both the
          // runner and its summary may be missing, and then closing sends no message.
          const bool ended = summary && *summary &&
                             ((*summary)->status == TransferRunStatus::sourceRemoved ||
                              (*summary)->status == TransferRunStatus::cancelled);
          state.runner = std::nullopt;
          if (ended) return tellTransferDelegate(TransferFeature::Delegate::didCancelTransfer{});
          return {};
        }
      },
      message);
}

// Handles what the child reducers cannot decide alone. Actions without a branch, or child actions
// that are no delegate message, fall through to the empty effect at the end.
Effect<TransferAction> reduceTransferOwn(TransferFeature::State& state, const TransferAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<TransferAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, TransferFeature::sourcePicker>) {
          if (const auto* d = std::get_if<SourcePickerFeature::delegate>(&a.action))
            return sourceChanged(state, std::get<SourcePickerFeature::Delegate::didChangeSource>(d->message).source);
        } else if constexpr (std::is_same_v<A, TransferFeature::settingsPicker>) {
          if (const auto* d = std::get_if<SettingsPickerFeature::delegate>(&a.action)) return presetChosen(state, d->message);
        } else if constexpr (std::is_same_v<A, TransferFeature::updateSettings>) {
          return updateSettings(state, a.settings);
        } else if constexpr (std::is_same_v<A, TransferFeature::survey>) {
          // Null when the action presents nothing, such as a dismissal; the test below covers that
          // before looking for a delegate message.
          const auto* child = a.action.presentedAction();
          if (const auto* d = child ? std::get_if<SurveyFeature::delegate>(child) : nullptr) {
            const auto& completed = std::get<SurveyFeature::Delegate::didCompleteSurvey>(d->message);
            // The destinations are resolved again as a survey completes, so the free space shown
            // beside its byte count is a recent reading.
            return Effect<TransferAction>::merge(resolveVolumes(state.settings.destinations),
                                         tellTransferDelegate(TransferFeature::Delegate::didCompleteSurvey{completed.survey}));
          }
        } else if constexpr (std::is_same_v<A, TransferFeature::destinationVolumesResolved>) {
          volumesResolved(state, a.result);
        } else if constexpr (std::is_same_v<A, TransferFeature::startTransferButtonTapped>) {
          return checkRoom(state, TransferFeature::RoomCheck::begin);
        } else if constexpr (std::is_same_v<A, TransferFeature::checkRoom>) {
          return checkRoom(state, TransferFeature::RoomCheck::report);
        } else if constexpr (std::is_same_v<A, TransferFeature::roomChecked>) {
          const auto then = state.roomCheck;
          // No check is pending any more, for instance because the destinations changed meanwhile:
          // the answer belongs to nothing and is dropped.
          if (!then) return {};
          // Has to be cleared before `canStartTransfer()` below, which is false while a check is
          // pending; left set, no transfer would ever begin.
          state.roomCheck.reset();
          volumesResolved(state, a.result);
          // Tested again with the fresh volumes and the present picks. If a drive has filled up
          // since, nothing starts and the new problem shows in the form.
          if (!state.canStartTransfer()) return {};
          if (*then == TransferFeature::RoomCheck::report)
            return tellTransferDelegate(TransferFeature::Delegate::didFindRoom{});
          // The run's ID is generated here and travels in the action, so `beginTransfer` itself
          // depends only on the state and the action.
          return Effect<TransferAction>::send(TransferFeature::beginTransfer{TransferRunID{dependency<UUIDGenerator>()()}});
        } else if constexpr (std::is_same_v<A, TransferFeature::beginTransfer>) {
          return beginTransfer(state, a.runID);
        } else if constexpr (std::is_same_v<A, TransferFeature::cancelRunningTransfer>) {
          // Takes the same path as a tap on the runner's own cancel button, so the runner decides
          // what follows and answers with a delegate message.
          if (state.runner)
            return Effect<TransferAction>::send(TransferFeature::runner{PresentationAction<TransferRunnerFeature::Action>::presented(
                TransferRunnerFeature::cancelButtonTapped{})});
        } else if constexpr (std::is_same_v<A, TransferFeature::runner>) {
          const auto* child = a.action.presentedAction();
          if (const auto* d = child ? std::get_if<TransferRunnerFeature::delegate>(child) : nullptr)
            return runnerSaid(state, d->message);
        }
        return {};
      },
      static_cast<const TransferAction::variant&>(action));
}

}  // namespace

TransferFeature::State::State(FileKindFilter fileKinds, SharedReader<std::vector<SettingsOption>> options,
                              std::optional<UUID> selection, std::optional<TransferRunnerFeature::State> runner)
    : context(TransferContext{}),
      sourcePicker(std::nullopt, {}),
      settingsPicker(std::move(options), selection),
      fileKinds(std::move(fileKinds)) {
  // The parameter hides the member of the same name, hence `this->`. Without a runner passed in,
  // the form starts with none.
  if (runner) this->runner = std::move(*runner);
}

// Returns a reference, so the case without a survey needs a static empty value to refer to.
// Otherwise it refers into `survey` and must not be kept across a change of it.
const std::optional<SourceSurvey>& TransferFeature::State::currentSurvey() const {
  static const std::optional<SourceSurvey> none;
  if (!survey) return none;
  return survey->current();
}

std::vector<VolumeProblem> TransferFeature::State::volumeProblems() const {
  // An empty list here means only that nothing is resolved yet, not that there is room;
  // `destinationsReady()` tests for the volumes separately.
  if (!destinationVolumes) return {};
  // The room needed is that of the selection: with two files of 30 MB picked out of a larger
  // survey, 60 MB. Before a survey exists it is 0.
  return destinationVolumes->problems(VolumeRequirements{survey ? survey->selection.currentByteCount : 0});
}

std::vector<TransferTemplateProblem> TransferFeature::State::templateProblems() const {
  // Uses the tags as a transfer would get them, so a field with only blanks counts as having none.
  return settings.templateValue.problems(context.context().tags);
}

// Gathers everything that stands in the way, the destination error first, then volumes, then the
// template. Any entry keeps `destinationsReady()` false, so adding a mere hint here would block
// Start.
std::vector<TransferProblem> TransferFeature::State::problems() const {
  std::vector<TransferProblem> all;
  if (destinationVolumesError) all.push_back(TransferProblem::unavailable(*destinationVolumesError));
  for (auto& problem : volumeProblems()) all.push_back(TransferProblem::volume(std::move(problem)));
  for (auto& problem : templateProblems()) all.push_back(TransferProblem::templateProblem(std::move(problem)));
  return all;
}

bool TransferFeature::State::destinationsReady() const {
  return !settings.destinations.empty() && destinationVolumes.has_value() && problems().empty();
}

// The one test behind Start, used both before a room check and after its answer. The local
// `survey` is the narrowed one and hides the member.
bool TransferFeature::State::canStartTransfer() const {
  const auto& survey = currentSurvey();
  return survey && !isTransferring() && !roomCheck && !survey->included.empty() && destinationsReady();
}

Effect<TransferAction> TransferFeature::reduce(State& state, const TransferAction& action) const {
  // Built once, on the first call, and reused. Each child is tied to a state member and to the
  // action that wraps its own actions; `survey` and `runner` may be absent and are therefore
  // attached with `ifLet`.
  static const auto body = combine(
      scope<TransferFeature>(&State::context, &context::action, TransferContextFeature{}),
      scope<TransferFeature>(&State::destinationPicker, &destinationPicker::action, DestinationPickerFeature{}),
      scope<TransferFeature>(&State::sourcePicker, &sourcePicker::action, SourcePickerFeature{}),
      scope<TransferFeature>(&State::settingsPicker, &settingsPicker::action, SettingsPickerFeature{}),
      reducer<TransferFeature>(&reduceTransferOwn)
          .ifLet(&State::survey, &survey::action, SurveyFeature{})
          .ifLet(&State::runner, &runner::action, TransferRunnerFeature{}));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(TransferFeature)
PELORA_STATE_DEFINITION(TransferFeature)
TransferFeature::State::State(const State&) = default;
// `noexcept` lets containers such as `std::vector` move states when they grow instead of copying
// them.
TransferFeature::State::State(State&&) noexcept = default;
TransferFeature::State& TransferFeature::State::operator=(const State&) = default;
TransferFeature::State& TransferFeature::State::operator=(State&&) noexcept = default;
TransferFeature::State::~State() = default;

}  // namespace pelora
