/*
 * Runs surveys of one source and keeps the latest outcome together with the files picked from it.
 * Actions that change what is asked store their value and go through startSurvey, which clears the
 * old outcome, fixes the request and starts the survey, plus a progress watch when the source is a
 * camera. The answer returns as surveyResponse, which ends the watch and leaves either a survey or
 * a failure. The two effects have separate cancel ids, so the watch can be stopped without
 * touching the survey.
 */
#include "TransferFeature/SurveyFeature.h"

#include <exception>

#include "Dependencies/Dependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/TransferClient.h"

namespace pelora {

namespace {

using SurveyAction = SurveyFeature::Action;

// Clearing both the survey and the failure is what makes isSurveying() true until the answer
// lands.
Effect<SurveyAction> startSurvey(SurveyFeature::State& state) {
  state.selection.setSurvey(std::nullopt);
  state.failure.reset();
  state.cameraListingProgress.reset();
  // Built before the effect and copied into it, so a switch toggled later does not alter a running
  // survey; it starts another one.
  auto request = state.surveyRequest();
  auto survey = Effect<SurveyAction>::run([request](Send<SurveyAction> send, std::stop_token stop) {
                  SurveyFeature::SurveyResult result;
                  try {
                    result = SurveyFeature::SurveyResult::success(
                        dependency<TransferClient>().survey(request, dependency<TransferLedgerKey>()));
                  } catch (...) {
                    // An error becomes an ordinary result, so success and failure share the stop
                    // check and the send below.
                    result = SurveyFeature::SurveyResult::failure(describeError(std::current_exception()));
                  }
                  // Without this check a cancelled survey could still deliver, and its outdated
                  // answer would pass for that of the survey which replaced it.
                  if (stop.stop_requested()) return;
                  send(SurveyFeature::surveyResponse{std::move(result)});
                }).cancellable(SurveyFeature::CancelID::survey, /*cancelInFlight=*/true);
  // Stands for sources that are not cameras, and gives the merge a second effect in either case. A
  // camera's watch replaces it and, through cancelInFlight, ends an earlier watch itself.
  Effect<SurveyAction> camera = Effect<SurveyAction>::cancel(SurveyFeature::CancelID::cameraListingProgress);
  if (const auto* source = state.source.cameraSource()) {
    camera = Effect<SurveyAction>::run([id = source->cameraID](Send<SurveyAction> send, std::stop_token stop) {
               auto progress = dependency<SourceCameraClient>().listingProgress(id);
               for (const auto& value : progress) {
                 if (stop.stop_requested()) return;
                 send(SurveyFeature::cameraListingProgressChanged{value});
               }
             }).cancellable(SurveyFeature::CancelID::cameraListingProgress, /*cancelInFlight=*/true);
  }
  return Effect<SurveyAction>::merge(std::move(survey), std::move(camera));
}

Effect<SurveyAction> surveyAnswered(SurveyFeature::State& state, const SurveyFeature::SurveyResult& result) {
  // Reset for success and failure alike, as progress has a meaning only while a survey runs. The
  // cancel stops the watch, whose stream may still be open.
  state.cameraListingProgress.reset();
  auto stopProgress = Effect<SurveyAction>::cancel(SurveyFeature::CancelID::cameraListingProgress);
  if (!result.survey) {
    state.selection.setSurvey(std::nullopt);
    // Set only when there is no survey, so the two never stand side by side, and either one ends
    // isSurveying().
    state.failure = result.error;
    return stopProgress;
  }
  state.selection.setSurvey(result.survey);
  return Effect<SurveyAction>::merge(std::move(stopProgress),
                               Effect<SurveyAction>::send(SurveyFeature::delegate{SurveyFeature::Delegate::didCompleteSurvey{*result.survey}}));
}

Effect<SurveyAction> reduceSurvey(SurveyFeature::State& state, const SurveyAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<SurveyAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, SurveyFeature::task>) {
          return startSurvey(state);
        } else if constexpr (std::is_same_v<A, SurveyFeature::destinationsChanged>) {
          state.destinations = a.destinations;
          return startSurvey(state);
        } else if constexpr (std::is_same_v<A, SurveyFeature::isIncrementalToggled>) {
          // The switches are stored first because startSurvey reads them through surveyRequest();
          // the other order would survey with the old value.
          state.isIncremental.set(a.value);
          return startSurvey(state);
        } else if constexpr (std::is_same_v<A, SurveyFeature::isRAWToggled>) {
          state.includesRAW.set(a.value);
          return startSurvey(state);
        } else if constexpr (std::is_same_v<A, SurveyFeature::isImageToggled>) {
          state.includesSOOC.set(a.value);
          return startSurvey(state);
        } else if constexpr (std::is_same_v<A, SurveyFeature::surveyResponse>) {
          return surveyAnswered(state, a.result);
        } else if constexpr (std::is_same_v<A, SurveyFeature::cameraListingProgressChanged>) {
          state.cameraListingProgress = a.progress;
        } else if constexpr (std::is_same_v<A, SurveyFeature::fileClicked>) {
          // Clicks go straight to the selection and start no survey: picking files narrows a
          // result but does not change the request.
          state.selection.click(a.url);
        } else if constexpr (std::is_same_v<A, SurveyFeature::fileCommandClicked>) {
          state.selection.commandClick(a.url);
        } else if constexpr (std::is_same_v<A, SurveyFeature::fileShiftClicked>) {
          state.selection.shiftClick(a.url);
        } else if constexpr (std::is_same_v<A, SurveyFeature::gridBackgroundClicked> ||
                             std::is_same_v<A, SurveyFeature::clearSelectionButtonTapped>) {
          state.selection.clear();
        } else if constexpr (std::is_same_v<A, SurveyFeature::revealInFileManagerButtonTapped>) {
          return Effect<SurveyAction>::run([url = a.url](Send<SurveyAction>) { dependency<RevealInFileManagerKey>()(url); });
        }
        // Progress, clicks and `delegate` end here with nothing further to run.
        return {};
      },
      static_cast<const SurveyAction::variant&>(action));
}

}  // namespace

// The two kind switches are not arguments but come from the preferences, so a state created for
// another source starts with the same choice.
SurveyFeature::State::State(SourceRoot source, FileKindFilter kinds, std::vector<RootURL> destinations,
                            Shared<bool> isIncremental)
    : source(std::move(source)),
      kinds(std::move(kinds)),
      destinations(std::move(destinations)),
      isIncremental(std::move(isIncremental)),
      includesRAW(transferIncludesRAW()),
      includesSOOC(transferIncludesSOOC()) {}

// The switches are applied to a copy, and `kinds` stays as the form gave it. With RAW off and
// camera-rendered files on, the copy excludes RAW and `kinds` does not change, so turning RAW on
// again starts from the form's own filter.
SurveyRequest SurveyFeature::State::surveyRequest() const {
  FileKindFilter filter = kinds;
  filter.setIncluded(FileKind::raw, includesRAW.get());
  filter.setIncluded(FileKind::image, includesSOOC.get());
  return {source, std::move(filter), destinations, isIncremental.get()};
}

// Asks the finished filter, not the preference, so the answer is what a survey started now would
// use.
bool SurveyFeature::State::isRAWIncluded() const { return surveyRequest().kinds.includes(FileKind::raw); }
bool SurveyFeature::State::isImageIncluded() const { return surveyRequest().kinds.includes(FileKind::image); }

// Zero while there is no result. With 120 files included, 5 excluded and 30 transferred before,
// the total is 155; picked files play no part.
std::int64_t SurveyFeature::State::totalFileCount() const {
  const auto& result = selection.survey;
  if (!result) return 0;
  return static_cast<std::int64_t>(result->included.size() + result->excluded.size() +
                                   result->previouslyTransferred.size());
}

// Walks the deliveries, not the picks, so a picked file without an earlier delivery adds nothing.
// With a and b picked and deliveries known for a and c, only that of a is returned.
std::vector<PriorDelivery> SurveyFeature::State::selectedPriorDeliveries() const {
  std::vector<PriorDelivery> deliveries;
  if (!selection.survey) return deliveries;
  for (const auto& [url, delivery] : selection.survey->priorDeliveries)
    if (selection.urls.empty() || selection.urls.contains(url)) deliveries.push_back(delivery);
  return deliveries;
}

std::int64_t SurveyFeature::State::partialCoverageCount() const { return selection.partialCoverageCount; }

// Full and no coverage have ready counts in the selection. A partial coverage is counted by
// comparing whole values: of three selected deliveries, two with an equal coverage give 2. That
// path copies the selected deliveries on each call.
std::int64_t SurveyFeature::State::coverageCount(const PriorDeliveryCoverage& coverage) const {
  if (coverage.isFull()) return selection.fullCoverageCount;
  if (std::holds_alternative<PriorDeliveryCoverage::None>(coverage.value)) return selection.noCoverageCount;
  std::int64_t count = 0;
  for (const auto& delivery : selectedPriorDeliveries())
    if (delivery.coverage == coverage) ++count;
  return count;
}

Effect<SurveyAction> SurveyFeature::reduce(State& state, const SurveyAction& action) const { return reduceSurvey(state, action); }

PELORA_ACTION_DEFINITION(SurveyFeature)
PELORA_STATE_DEFINITION(SurveyFeature)
SurveyFeature::State::State(const State&) = default;
SurveyFeature::State::State(State&&) noexcept = default;
SurveyFeature::State& SurveyFeature::State::operator=(const State&) = default;
SurveyFeature::State& SurveyFeature::State::operator=(State&&) noexcept = default;
SurveyFeature::State::~State() = default;

}  // namespace pelora
