// The form root with the test store: surveys of the chosen source, presets
// and the resolution of their volumes, the start rule, the runner's
// messages, and what the form does when a destination cannot be reached or
// a run ends without finishing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/UserPreferences.h"
#include "TransferFeature/TransferFeature.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "TransferModel/DestinationVolumeClient.h"
#include "TransferModel/TransferClient.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using F = TransferFeature;
using Runner = TransferRunnerFeature;
constexpr std::int64_t GB = 1'000'000'000;

RootURL rootAt(const std::string& path) { return RootURL::fromFileSystemPath(path); }
SourceRoot card(const std::string& name) { return SourceRoot::folder(rootAt("/media/jo/" + name)); }

SourceSurvey surveyOf(const SourceRoot& source, std::vector<std::int64_t> sizes) {
  std::vector<SourceFile> files;
  for (std::size_t i = 0; i < sizes.size(); ++i)
    files.push_back({source, *RelativeURL::fromPath("DCIM/IMG_" + std::to_string(i) + ".RAF"), sizes[i], std::nullopt});
  return SourceSurvey(source, std::move(files), {}, {}, {});
}

DestinationVolumes volumesOf(std::vector<RootURL> roots, std::int64_t free = 100 * GB) {
  return {{{URL::fileURL("/media/jo/Backup", true), std::string("Backup"), free, std::nullopt, true, std::move(roots)}}};
}

TransferSettings settingsTo(std::vector<RootURL> destinations, std::string pathTemplate = "{path}/{original}") {
  TransferSettings settings;
  settings.destinations = std::move(destinations);
  settings.templateValue = TransferPathTemplate{std::move(pathTemplate)};
  return settings;
}

F::State newForm() {
  return F::State(FileKindFilter::defaultFilter(), SharedReader<std::vector<SettingsOption>>::constant({}));
}

// A form with a surveyed card, a preset's destination and its volume.
F::State readyForm(const SourceSurvey& survey, std::string pathTemplate = "{path}/{original}") {
  auto state = newForm();
  state.settings = settingsTo({rootAt("/media/jo/Backup/Photos")}, std::move(pathTemplate));
  state.destinationPicker.urls = state.settings.destinations;
  state.destinationVolumes = volumesOf(state.settings.destinations);
  SurveyFeature::State presented(survey.root, state.fileKinds, state.settings.destinations, state.isIncremental);
  presented.selection.setSurvey(survey);
  state.survey = std::move(presented);
  return state;
}

F::Action sourceChosen(std::optional<SourceRoot> source) {
  return F::sourcePicker{SourcePickerFeature::delegate{SourcePickerFeature::Delegate::didChangeSource{std::move(source)}}};
}
F::Action presetChosen(std::optional<SettingsOption> option) {
  return F::settingsPicker{SettingsPickerFeature::delegate{{SettingsPickerFeature::Delegate::didChangeSelectedOption{std::move(option)}}}};
}
F::Action fromRunner(Runner::Delegate::Case message) {
  return F::runner{PresentationAction<Runner::Action>::presented(Runner::delegate{std::move(message)})};
}
F::Action told(F::Delegate::Case message) { return F::delegate{std::move(message)}; }

// A survey that never answers while the test clock stands still, so the
// form's own steps are seen alone.
void surveysWait(DependencyValues& values) {
  auto client = TransferClient::testValue();
  client.survey = [](const SurveyRequest& request, const TransferClient::Ledger&) {
    dependency<ContinuousClockKey>()->sleep(std::chrono::hours(1));
    return SourceSurvey(request.source, {}, {}, {}, {});
  };
  values.set<TransferClient>(client);
}

// A resolver that answers `volumesOf` the roots, after a second on the test
// clock when `slow`.
std::function<void(DependencyValues&)> resolving(bool slow = false) {
  return [slow](DependencyValues& values) {
    surveysWait(values);
    values.set<DestinationVolumeClient>(DestinationVolumeClient{[slow](const std::vector<RootURL>& roots) {
      if (slow) dependency<ContinuousClockKey>()->sleep(1s);
      return volumesOf(roots);
    }});
  };
}

TEST(TransferFormTest, ASourceIsSurveyedUntilAnotherOrNoneIsChosen) {
  auto survey = surveyOf(card("CARD"), {10});
  auto initial = readyForm(survey);
  initial.survey->selection.urls = {survey.included.front().url()};
  initial.survey->selection.setSurvey(survey);
  TestStore<F> store(initial);
  // The same source keeps the survey, its result and the picked file.
  store.send(sourceChosen(card("CARD")));
  store.send(sourceChosen(card("OTHER")), [](F::State& s) {
    s.survey = SurveyFeature::State(card("OTHER"), s.fileKinds, s.settings.destinations, s.isIncremental);
  });
  // The new survey holds the form's own flag, not a copy of it.
  store.state().survey->isIncremental.set(false);
  EXPECT_FALSE(store.state().isIncremental.get());
  store.send(sourceChosen(std::nullopt), [](F::State& s) {
    s.isIncremental.set(false);
    s.survey = std::nullopt;
  });
}

TEST(TransferFormTest, APresetsDestinationsAreResolvedAndReachTheSurvey) {
  TestStore<F> store(newForm(), F{}, resolving());
  store.send(sourceChosen(card("CARD")), [](F::State& s) {
    s.survey = SurveyFeature::State(card("CARD"), s.fileKinds, {}, s.isIncremental);
  });
  auto backup = settingsTo({rootAt("/media/jo/Backup/Photos")});
  SettingsOption option{UUID::fromInteger(1), "Backup", backup};
  store.send(presetChosen(option), [&](F::State& s) { s.destinationPicker.urls = backup.destinations; });
  store.receive(F::updateSettings{backup}, [&](F::State& s) { s.settings = backup; });
  store.receive(F::survey{PresentationAction<SurveyFeature::Action>::presented(
                    SurveyFeature::destinationsChanged{backup.destinations})},
                [&](F::State& s) {
                  s.survey->destinations = backup.destinations;
                  s.survey->selection.setSurvey(std::nullopt);
                });
  store.receive(F::destinationVolumesResolved{F::VolumesResult::success(volumesOf(backup.destinations))},
                [&](F::State& s) { s.destinationVolumes = volumesOf(backup.destinations); });

  // The same destinations with another template: the settings change, and
  // nothing is resolved or told to the survey.
  auto dated = settingsTo(backup.destinations, "{date}/{original}");
  store.send(presetChosen(SettingsOption{UUID::fromInteger(2), "Dated", dated}));
  store.receive(F::updateSettings{dated}, [&](F::State& s) { s.settings = dated; });

  // No preset: no destinations and the default settings, so nothing may start.
  store.send(presetChosen(std::nullopt), [](F::State& s) { s.destinationPicker.urls.clear(); });
  store.receive(F::updateSettings{TransferSettings{}}, [](F::State& s) { s.settings = TransferSettings{}; });
  store.receive<F::survey>([](F::State& s) { s.survey->destinations.clear(); });
  store.receive<F::destinationVolumesResolved>([](F::State& s) { s.destinationVolumes = volumesOf({}); });
  EXPECT_FALSE(store.state().destinationsReady());
  store.skipInFlightEffects();
}

TEST(TransferFormTest, OnlyTheLatestResolutionIsDelivered) {
  TestStore<F> store(newForm(), F{}, resolving(/*slow=*/true));
  auto first = settingsTo({rootAt("/media/jo/A")});
  auto second = settingsTo({rootAt("/media/jo/B")});
  store.send(F::updateSettings{first}, [&](F::State& s) { s.settings = first; });
  store.send(F::updateSettings{second}, [&](F::State& s) { s.settings = second; });
  store.advance(1s);
  store.receive(F::destinationVolumesResolved{F::VolumesResult::success(volumesOf(second.destinations))},
                [&](F::State& s) { s.destinationVolumes = volumesOf(second.destinations); });
}

TEST(TransferFormTest, VolumeProblemsCountTheCurrentSurveysBytes) {
  auto nestedRoots = std::vector<RootURL>{rootAt("/media/jo/Backup/Photos"), rootAt("/media/jo/Backup/Photos/Cards")};
  auto state = newForm();
  state.settings = settingsTo(nestedRoots);
  state.destinationVolumes = volumesOf(nestedRoots, 1 * GB);
  // No survey: 0 bytes, so no volume is too small, but the nesting shows.
  EXPECT_EQ(state.volumeProblems(), (std::vector<VolumeProblem>{VolumeProblem::nested(nestedRoots[1], nestedRoots[0])}));

  auto survey = surveyOf(card("CARD"), {1 * GB});
  state = readyForm(survey);
  state.destinationVolumes = volumesOf(state.settings.destinations, 1 * GB / 2);
  ASSERT_EQ(state.problems().size(), 1u);
  EXPECT_EQ(state.problems()[0].text(), "Backup needs 1 GB but only has 500 MB available.");
  EXPECT_FALSE(state.canStartTransfer());
}

TEST(TransferFormTest, StartDrawsARunIdentifierAndBeginRemembersTheTags) {
  auto survey = surveyOf(card("CARD"), {10, 20});
  auto initial = readyForm(survey, "{tags}/{original}");
  TestStore<F> store(initial);
  // A template that needs tags blocks the start while there are none.
  EXPECT_FALSE(store.state().canStartTransfer());
  store.send(F::startTransferButtonTapped{});

  store.send(F::context{TransferContextFeature::tagsChanged{"  Harbour \n"}},
             [](F::State& s) { s.context.tags = "  Harbour \n"; });
  ASSERT_TRUE(store.state().canStartTransfer());
  store.send(F::startTransferButtonTapped{});
  const TransferRunID runID{UUID::fromInteger(0)};
  store.receive(F::beginTransfer{runID}, [&](F::State& s) {
    lastUsedTransferTags().set("Harbour");
    s.runner = Runner::State(runID, s.settings, TransferContext{"Harbour", std::nullopt}, survey);
  });
  EXPECT_TRUE(store.dependencies().get<UserPreferencesKey>()->text("lastUsedTransferTags").has_value());

  // A second begin while the run goes on changes nothing, the tags included.
  store.send(F::context{TransferContextFeature::tagsChanged{"Market"}}, [](F::State& s) { s.context.tags = "Market"; });
  store.send(F::beginTransfer{TransferRunID{UUID::fromInteger(7)}});
  EXPECT_FALSE(store.state().canStartTransfer());
}

TEST(TransferFormTest, BlankTagsForgetTheRememberedOnes) {
  auto survey = surveyOf(card("CARD"), {10});
  TestStore<F> store(readyForm(survey));
  store.setExhaustivity(Exhaustivity::off);  // the test remembers tags itself
  lastUsedTransferTags().set("Harbour");
  store.send(F::context{TransferContextFeature::tagsChanged{"  "}}, [](F::State& s) { s.context.tags = "  "; });
  store.send(F::beginTransfer{TransferRunID{UUID::fromInteger(3)}}, [&](F::State& s) {
    lastUsedTransferTags().set(std::nullopt);
    s.runner = Runner::State(TransferRunID{UUID::fromInteger(3)}, s.settings, TransferContext{}, survey);
  });
  EXPECT_EQ(store.dependencies().get<UserPreferencesKey>()->text("lastUsedTransferTags"), std::nullopt);
}

TEST(TransferFormTest, TheRunnersMessagesReachTheEmbedder) {
  auto survey = surveyOf(card("CARD"), {10});
  auto initial = readyForm(survey);
  const TransferRunID runID{UUID::fromInteger(5)};
  initial.runner = Runner::State(runID, initial.settings, {}, survey);
  TestStore<F> store(initial);

  TransferOpened opened{runID, {}};
  store.send(fromRunner(Runner::Delegate::didOpen{opened, survey}));
  store.receive(told(F::Delegate::didBeginTransfer{opened, survey}));
  store.send(F::cancelRunningTransfer{});
  store.receive(F::runner{PresentationAction<Runner::Action>::presented(Runner::cancelButtonTapped{})},
                [](F::State& s) { s.runner->cancelConfirmation = Runner::cancelAlert(); });
  store.send(fromRunner(Runner::Delegate::didDeclineCancel{}));
  store.receive(told(F::Delegate::didDeclineCancelTransfer{}));
  ASSERT_TRUE(store.state().isTransferring());

  // The runner is gone before the embedder hears of the delivery.
  TransferDelivery delivery{runID, opened, {}, TransferRunStatus::completed};
  store.send(fromRunner(Runner::Delegate::didDeliver{delivery}), [](F::State& s) { s.runner = std::nullopt; });
  store.receive(told(F::Delegate::didFinishTransfer{delivery}));
  // Nothing runs: cancelling asks nobody.
  store.send(F::cancelRunningTransfer{});
}

TEST(TransferFormTest, DoneOnARunThatEndedWithoutFinishingCancelsTheTransfer) {
  auto survey = surveyOf(card("CARD"), {10});
  for (auto status : {TransferRunStatus::sourceRemoved, TransferRunStatus::cancelled, TransferRunStatus::completed}) {
    auto initial = readyForm(survey);
    initial.runner = Runner::State(TransferRunID{UUID::fromInteger(5)}, initial.settings, {}, survey);
    initial.runner->summary = TransferSummary{1, 0, 0, 10, status};
    TestStore<F> store(initial);
    store.send(F::runner{PresentationAction<Runner::Action>::presented(Runner::doneButtonTapped{})});
    store.receive(fromRunner(Runner::Delegate::didDismiss{}), [](F::State& s) { s.runner = std::nullopt; });
    if (status != TransferRunStatus::completed) store.receive(told(F::Delegate::didCancelTransfer{}));
  }
}

TEST(TransferFormTest, AnUnreachableDestinationForgetsItsVolumesUntilResolvedAgain) {
  auto survey = surveyOf(card("CARD"), {10});
  auto fails = std::make_shared<std::atomic<bool>>(true);
  TestStore<F> store(readyForm(survey), F{}, [fails](DependencyValues& values) {
    surveysWait(values);
    values.set<DestinationVolumeClient>(DestinationVolumeClient{[fails](const std::vector<RootURL>& roots) {
      if (*fails) throw std::runtime_error("No such file or directory");
      return volumesOf(roots);
    }});
  });
  ASSERT_TRUE(store.state().canStartTransfer());
  auto other = settingsTo({rootAt("/media/jo/Unplugged")});
  store.send(F::updateSettings{other}, [&](F::State& s) { s.settings = other; });
  store.receive<F::survey>([&](F::State& s) {
    s.survey->destinations = other.destinations;
    s.survey->selection.setSurvey(std::nullopt);
  });
  store.receive(F::destinationVolumesResolved{F::VolumesResult::failure("No such file or directory")},
                [](F::State& s) {
                  s.destinationVolumes.reset();
                  s.destinationVolumesError = "No such file or directory";
                });
  ASSERT_FALSE(store.state().problems().empty());
  EXPECT_EQ(store.state().problems().front(),
            TransferProblem::unavailable("No such file or directory"));
  EXPECT_EQ(store.state().problems().front().text(),
            "The destination folders can\u2019t be reached: No such file or directory");
  EXPECT_FALSE(store.state().canStartTransfer());

  // Choosing the same preset again tries again.
  *fails = false;
  store.send(F::updateSettings{other});
  store.receive(F::destinationVolumesResolved{F::VolumesResult::success(volumesOf(other.destinations))},
                [&](F::State& s) {
                  s.destinationVolumes = volumesOf(other.destinations);
                  s.destinationVolumesError.reset();
                });
  EXPECT_TRUE(store.state().destinationsReady());
  store.skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
