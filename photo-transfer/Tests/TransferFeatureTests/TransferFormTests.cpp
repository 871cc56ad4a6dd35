// The form root with the test store: surveys of the chosen source, presets
// and the resolution of their volumes, the start rule, the runner's
// messages, and what the form does when a destination cannot be reached, a
// run leaves files behind or ends without finishing.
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
using Runner = TransferRunnerFeature;
// A decimal gigabyte, because the texts checked below count in decimal units: half of it must read
// as "500 MB" and four of it as "4 GB".
constexpr std::int64_t kFormGB = 1'000'000'000;

RootURL formRootAt(const std::string& path) { return RootURL::fromFileSystemPath(path); }
// Two calls with the same name give equal roots. The test of the source picker relies on this when
// it chooses "CARD" again and expects the survey to stay.
SourceRoot cardRoot(const std::string& name) { return SourceRoot::folder(formRootAt("/media/jo/" + name)); }

// Builds one included file per size and names it by its index, so the sizes {10, 20} give
// IMG_0.RAF with 10 bytes and IMG_1.RAF with 20. A test can therefore tell from a file's name
// which row it came from. The remaining parts of the survey stay empty.
SourceSurvey formSurveyOf(const SourceRoot& source, std::vector<std::int64_t> sizes) {
  std::vector<SourceFile> files;
  for (std::size_t i = 0; i < sizes.size(); ++i)
    files.push_back({source, *RelativeURL::fromPath("DCIM/IMG_" + std::to_string(i) + ".RAF"), sizes[i], std::nullopt});
  return SourceSurvey(source, std::move(files), {}, {}, {});
}

// Puts whatever roots it is given on one volume called "Backup", even roots whose path lies
// elsewhere, such as /media/jo/A. The default of 100 GB is far more than the sizes used here, so a
// lack of room shows up just in the tests that pass their own `free`. An empty list still gives a
// volume, one without roots.
DestinationVolumes volumesOf(std::vector<RootURL> roots, std::int64_t free = 100 * kFormGB) {
  return {{{URL::fileURL("/media/jo/Backup", true), std::string("Backup"), free, std::nullopt, true, std::move(roots)}}};
}

// Sets just the destinations and the template and leaves the rest at its defaults. Equal arguments
// therefore give equal settings, which the comparisons of received actions need. The default
// template asks for no tags, so it does not block a start.
TransferSettings settingsTo(std::vector<RootURL> destinations, std::string pathTemplate = "{path}/{original}") {
  TransferSettings settings;
  settings.destinations = std::move(destinations);
  settings.templateValue = TransferPathTemplate{std::move(pathTemplate)};
  return settings;
}

// A form with nothing chosen: no survey, no destinations, no volumes and a fixed, empty list of
// presets.
TransferFeature::State newForm() {
  return TransferFeature::State(FileKindFilter::defaultFilter(), SharedReader<std::vector<SettingsOption>>::constant({}));
}

// A form with a surveyed card, a preset's destination and its volume.
TransferFeature::State readyForm(const SourceSurvey& survey, std::string pathTemplate = "{path}/{original}") {
  // Settings, picker and volumes must name the same destinations, as they would after a preset was
  // chosen and resolved. If they differed, a test would begin in a state that the form's own
  // actions do not lead to.
  auto state = newForm();
  state.settings = settingsTo({formRootAt("/media/jo/Backup/Photos")}, std::move(pathTemplate));
  state.destinationPicker.urls = state.settings.destinations;
  state.destinationVolumes = volumesOf(state.settings.destinations);
  // The survey gets the form's own `isIncremental`, so both sides go on sharing one flag. Its
  // result is then set by hand, which leaves no survey running when the test begins.
  SurveyFeature::State presented(survey.root, state.fileKinds, state.settings.destinations, state.isIncremental);
  presented.selection.setSurvey(survey);
  state.survey = std::move(presented);
  return state;
}

// Wraps the message that the source picker sends its parent, so a test can speak for the picker
// without driving it. A null source means that the choice was cleared.
TransferFeature::Action sourceChosen(std::optional<SourceRoot> source) {
  return TransferFeature::sourcePicker{SourcePickerFeature::delegate{SourcePickerFeature::Delegate::didChangeSource{std::move(source)}}};
}
// The same for the preset picker: the form sees the finished choice, and null stands for no
// preset.
TransferFeature::Action presetChosen(std::optional<SettingsOption> option) {
  return TransferFeature::settingsPicker{SettingsPickerFeature::delegate{{SettingsPickerFeature::Delegate::didChangeSelectedOption{std::move(option)}}}};
}
// Builds the runner's message in the shape in which it reaches the form. Tests use it both ways:
// sent, to speak for a runner that does nothing itself, and received, to check what a real runner
// action led to.
TransferFeature::Action fromRunner(Runner::Delegate::Case message) {
  return TransferFeature::runner{PresentationAction<Runner::Action>::presented(Runner::delegate{std::move(message)})};
}
TransferFeature::Action toldByForm(TransferFeature::Delegate::Case message) { return TransferFeature::delegate{std::move(message)}; }

// A survey that never answers while the test clock stands still, so the
// form's own steps are seen alone.
void surveysWait(DependencyValues& values) {
  // Only `survey` is replaced, and the other calls keep their test behaviour. The sleep is on the
  // injected clock, so it costs no real time, and the tests here advance that clock by one second
  // at most, far short of the hour. A survey started this way is still waiting at the end of a
  // test.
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
  // Installs the waiting survey as well, because a change of destinations makes a form with a
  // source survey again. Without it that second effect would mix its answer into the steps being
  // checked.
  return [slow](DependencyValues& values) {
    surveysWait(values);
    values.set<DestinationVolumeClient>(DestinationVolumeClient{[slow](const std::vector<RootURL>& roots) {
      // Sleeping before the answer leaves the resolution pending until the test advances the
      // clock, which gives it time to change the form in between.
      if (slow) dependency<ContinuousClockKey>()->sleep(1s);
      return volumesOf(roots);
    }});
  };
}

// Goes through the three answers to a chosen source: the current one changes nothing, another
// replaces the survey with a fresh one that has neither result nor picked file, and none removes
// it. A send without a closure states that the form's state stays as it was.
TEST(TransferFormTest, ASourceIsSurveyedUntilAnotherOrNoneIsChosen) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10});
  auto initial = readyForm(survey);
  initial.survey->selection.urls = {survey.included.front().url()};
  initial.survey->selection.setSurvey(survey);
  TestStore<TransferFeature> store(initial);
  // The same source keeps the survey, its result and the picked file.
  store.send(sourceChosen(cardRoot("CARD")));
  store.send(sourceChosen(cardRoot("OTHER")), [](TransferFeature::State& s) {
    s.survey = SurveyFeature::State(cardRoot("OTHER"), s.fileKinds, s.settings.destinations, s.isIncremental);
  });
  // The new survey holds the form's own flag, not a copy of it.
  store.state().survey->isIncremental.set(false);
  EXPECT_FALSE(store.state().isIncremental.get());
  // The flag was switched off through the survey, outside any action, so the expected state of the
  // next action has to include that change next to the removed survey.
  store.send(sourceChosen(std::nullopt), [](TransferFeature::State& s) {
    s.isIncremental.set(false);
    s.survey = std::nullopt;
  });
}

TEST(TransferFormTest, APresetsDestinationsAreResolvedAndReachTheSurvey) {
  // The order checked here is the preset's path through the form: the picker's URLs change first,
  // then `updateSettings` carries the settings, the survey hears of the new destinations, and the
  // resolved volumes arrive last.
  TestStore<TransferFeature> store(newForm(), TransferFeature{}, resolving());
  store.send(sourceChosen(cardRoot("CARD")), [](TransferFeature::State& s) {
    // No preset is chosen yet, so the survey begins with an empty list of destinations and has to
    // be told of them later.
    s.survey = SurveyFeature::State(cardRoot("CARD"), s.fileKinds, {}, s.isIncremental);
  });
  auto backup = settingsTo({formRootAt("/media/jo/Backup/Photos")});
  SettingsOption option{UUID::fromInteger(1), "Backup", backup};
  store.send(presetChosen(option), [&](TransferFeature::State& s) { s.destinationPicker.urls = backup.destinations; });
  store.receive(TransferFeature::updateSettings{backup}, [&](TransferFeature::State& s) { s.settings = backup; });
  store.receive(TransferFeature::survey{PresentationAction<SurveyFeature::Action>::presented(
                    SurveyFeature::destinationsChanged{backup.destinations})},
                [&](TransferFeature::State& s) {
                  s.survey->destinations = backup.destinations;
                  // A result found for the old destinations no longer counts once they change, so
                  // it is dropped while the survey starts over.
                  s.survey->selection.setSurvey(std::nullopt);
                });
  store.receive(TransferFeature::destinationVolumesResolved{TransferFeature::VolumesResult::success(volumesOf(backup.destinations))},
                [&](TransferFeature::State& s) { s.destinationVolumes = volumesOf(backup.destinations); });

  // The same destinations with another template: the settings change, and
  // nothing is resolved or told to the survey.
  auto dated = settingsTo(backup.destinations, "{date}/{original}");
  // No closure here: the picker already holds these destinations, so the choice itself changes
  // nothing and the new template arrives with `updateSettings` alone.
  store.send(presetChosen(SettingsOption{UUID::fromInteger(2), "Dated", dated}));
  store.receive(TransferFeature::updateSettings{dated}, [&](TransferFeature::State& s) { s.settings = dated; });

  // No preset: no destinations and the default settings, so nothing may start.
  store.send(presetChosen(std::nullopt), [](TransferFeature::State& s) { s.destinationPicker.urls.clear(); });
  store.receive(TransferFeature::updateSettings{TransferSettings{}}, [](TransferFeature::State& s) { s.settings = TransferSettings{}; });
  store.receive<TransferFeature::survey>([](TransferFeature::State& s) { s.survey->destinations.clear(); });
  // An empty list is resolved like any other, and the resolver answers with a volume that holds no
  // roots. `destinationsReady()` must still be false, so an answer alone does not make the
  // destinations ready.
  store.receive<TransferFeature::destinationVolumesResolved>([](TransferFeature::State& s) { s.destinationVolumes = volumesOf({}); });
  EXPECT_FALSE(store.state().destinationsReady());
  // The surveys started above are still asleep on the test clock, so they are left behind on
  // purpose.
  store.skipInFlightEffects();
}

// Both resolutions sleep for one second, and the second request is made before the clock moves.
// After the advance just the answer for B arrives. If the one for A came too, it could overwrite
// the newer volumes with those of destinations no longer chosen. The form has no survey here, so
// no message about destinations goes out either.
TEST(TransferFormTest, OnlyTheLatestResolutionIsDelivered) {
  TestStore<TransferFeature> store(newForm(), TransferFeature{}, resolving(/*slow=*/true));
  auto first = settingsTo({formRootAt("/media/jo/A")});
  auto second = settingsTo({formRootAt("/media/jo/B")});
  store.send(TransferFeature::updateSettings{first}, [&](TransferFeature::State& s) { s.settings = first; });
  store.send(TransferFeature::updateSettings{second}, [&](TransferFeature::State& s) { s.settings = second; });
  store.advance(1s);
  store.receive(TransferFeature::destinationVolumesResolved{TransferFeature::VolumesResult::success(volumesOf(second.destinations))},
                [&](TransferFeature::State& s) { s.destinationVolumes = volumesOf(second.destinations); });
}

TEST(TransferFormTest, VolumeProblemsCountTheCurrentSurveysBytes) {
  // The second root lies inside the first. The expected problem names the inner folder first and
  // the outer one second.
  auto nestedRoots = std::vector<RootURL>{formRootAt("/media/jo/Backup/Photos"), formRootAt("/media/jo/Backup/Photos/Cards")};
  auto state = newForm();
  state.settings = settingsTo(nestedRoots);
  state.destinationVolumes = volumesOf(nestedRoots, 1 * kFormGB);
  // No survey: 0 bytes, so no volume is too small, but the nesting shows.
  EXPECT_EQ(state.volumeProblems(), (std::vector<VolumeProblem>{VolumeProblem::nested(nestedRoots[1], nestedRoots[0])}));

  // One file of 1,000,000,000 bytes against 500,000,000 free: the need comes from the survey's
  // included bytes, the available room from the resolved volume, and the text shows both as 1 GB
  // and 500 MB.
  auto survey = formSurveyOf(cardRoot("CARD"), {1 * kFormGB});
  state = readyForm(survey);
  state.destinationVolumes = volumesOf(state.settings.destinations, 1 * kFormGB / 2);
  ASSERT_EQ(state.problems().size(), 1u);
  EXPECT_EQ(state.problems()[0].text(), "Backup needs 1 GB but only has 500 MB available.");
  EXPECT_FALSE(state.canStartTransfer());
}

// A preset whose template holds a literal ".." would refuse every file of
// the card: the form says so, and Start stays off.
TEST(TransferFormTest, ALiteralDotDotFolderInTheTemplateIsFlaggedBeforeStart) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10});
  // The same form with the default template can start, which proves that the template alone causes
  // the refusal below.
  ASSERT_TRUE(readyForm(survey).canStartTransfer());
  auto state = readyForm(survey, "../{original}");
  ASSERT_EQ(state.problems().size(), 1u);
  EXPECT_EQ(state.problems()[0].text(), "The path template names a folder \u201c..\u201d, which can\u2019t be used.");
  EXPECT_FALSE(state.canStartTransfer());
}

// Follows a start from the tap to the running transfer: the tap sets `roomCheck`, the resolver's
// answer clears it, and `beginTransfer` then brings the identifier with which the runner is made.
// Each stage waits for the one before it.
TEST(TransferFormTest, StartDrawsARunIdentifierAndBeginRemembersTheTags) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10, 20});
  auto initial = readyForm(survey, "{tags}/{original}");
  TestStore<TransferFeature> store(initial, TransferFeature{}, resolving());
  // A template that needs tags blocks the start while there are none.
  EXPECT_FALSE(store.state().canStartTransfer());
  // The tap is refused by the form itself and not just by a disabled button: no state changes and
  // no check begins.
  store.send(TransferFeature::startTransferButtonTapped{});

  // The form keeps the text just as typed. Spaces and the line break go when the transfer begins,
  // where "  Harbour \n" becomes "Harbour".
  store.send(TransferFeature::context{TransferContextFeature::tagsChanged{"  Harbour \n"}},
             [](TransferFeature::State& s) { s.context.tags = "  Harbour \n"; });
  ASSERT_TRUE(store.state().canStartTransfer());
  // The room is checked again before anything starts.
  store.send(TransferFeature::startTransferButtonTapped{},
             [](TransferFeature::State& s) { s.roomCheck = TransferFeature::RoomCheck::begin; });
  // While the check is pending a start is not possible, so a second tap cannot lead to a second
  // run.
  EXPECT_FALSE(store.state().canStartTransfer());
  // The answer equals the volumes the form already holds, so clearing `roomCheck` is the one
  // visible change.
  store.receive(TransferFeature::roomChecked{TransferFeature::VolumesResult::success(volumesOf(initial.settings.destinations))},
                [](TransferFeature::State& s) { s.roomCheck.reset(); });
  // The test's generator counts up from zero, and this is the first identifier drawn from it.
  const TransferRunID runID{UUID::fromInteger(0)};
  store.receive(TransferFeature::beginTransfer{runID}, [&](TransferFeature::State& s) {
    // Beginning also writes the trimmed tags to the shared preference, so the expected change
    // names it beside the new runner. Both get "Harbour", not the typed text.
    lastUsedTransferTags().set("Harbour");
    s.runner = Runner::State(runID, s.settings, TransferContext{"Harbour", std::nullopt}, survey);
  });
  EXPECT_TRUE(store.dependencies().get<UserPreferencesKey>()->text("lastUsedTransferTags").has_value());

  // A second begin while the run goes on changes nothing, the tags included.
  store.send(TransferFeature::context{TransferContextFeature::tagsChanged{"Market"}}, [](TransferFeature::State& s) { s.context.tags = "Market"; });
  // Sent by hand with another identifier. The missing closure states that the first runner stays
  // in place and that "Market" is not remembered.
  store.send(TransferFeature::beginTransfer{TransferRunID{UUID::fromInteger(7)}});
  EXPECT_FALSE(store.state().canStartTransfer());
}

// The form believes in 100 GB when Start is tapped, while the resolver now reports 3 GB for a file
// of 4 GB. The check must go by the new answer: no `beginTransfer` follows.
TEST(TransferFormTest, AStartAfterTheDestinationLostItsRoomStartsNothingAndSaysWhy) {
  auto survey = formSurveyOf(cardRoot("CARD"), {4 * kFormGB});
  auto initial = readyForm(survey);
  // Full since its volume was last resolved.
  TestStore<TransferFeature> store(initial, TransferFeature{}, [](DependencyValues& values) {
    surveysWait(values);
    values.set<DestinationVolumeClient>(DestinationVolumeClient{[](const std::vector<RootURL>& roots) {
      return volumesOf(roots, 3 * kFormGB);
    }});
  });
  ASSERT_TRUE(store.state().canStartTransfer());
  store.send(TransferFeature::startTransferButtonTapped{},
             [](TransferFeature::State& s) { s.roomCheck = TransferFeature::RoomCheck::begin; });
  const auto full = volumesOf(initial.settings.destinations, 3 * kFormGB);
  store.receive(TransferFeature::roomChecked{TransferFeature::VolumesResult::success(full)},
                [&](TransferFeature::State& s) {
                  s.roomCheck.reset();
                  // The volumes found by the check replace the old ones. That is how the reason
                  // gets on screen, since `problems()` is worked out from them, and it also keeps
                  // Start off afterwards.
                  s.destinationVolumes = full;
                });
  EXPECT_FALSE(store.state().isTransferring());
  ASSERT_EQ(store.state().problems().size(), 1u);
  EXPECT_EQ(store.state().problems()[0].text(), "Backup needs 4 GB but only has 3 GB available.");
  EXPECT_FALSE(store.state().canStartTransfer());

  // An embedder's check reports the room it finds, and begins nothing itself.
  auto roomy = readyForm(survey);
  // With `report` in place of `begin`, the same answer leads to a message for the embedder. No
  // runner is made, and the embedder decides when to begin.
  TestStore<TransferFeature> embedded(roomy, TransferFeature{}, resolving());
  embedded.send(TransferFeature::checkRoom{}, [](TransferFeature::State& s) { s.roomCheck = TransferFeature::RoomCheck::report; });
  embedded.receive(TransferFeature::roomChecked{TransferFeature::VolumesResult::success(volumesOf(roomy.settings.destinations))},
                   [](TransferFeature::State& s) { s.roomCheck.reset(); });
  embedded.receive(toldByForm(TransferFeature::Delegate::didFindRoom{}));
}

// A start's check of the room holds for the destinations it checked: when
// others are chosen meanwhile, its answer starts nothing, and the new ones
// are resolved as any others are.
TEST(TransferFormTest, DestinationsChangedWhileTheRoomIsCheckedStartNothing) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10});
  TestStore<TransferFeature> store(readyForm(survey), TransferFeature{}, resolving(/*slow=*/true));
  store.send(TransferFeature::startTransferButtonTapped{},
             [](TransferFeature::State& s) { s.roomCheck = TransferFeature::RoomCheck::begin; });
  auto other = settingsTo({formRootAt("/media/jo/Other")});
  store.send(TransferFeature::updateSettings{other}, [&](TransferFeature::State& s) {
    s.settings = other;
    // The pending check is given up in the same step that changes the settings. Were it kept, its
    // answer for the old destinations could start a run to the new, unchecked ones.
    s.roomCheck.reset();
  });
  store.receive(TransferFeature::survey{PresentationAction<SurveyFeature::Action>::presented(
                    SurveyFeature::destinationsChanged{other.destinations})},
                [&](TransferFeature::State& s) {
                  s.survey->destinations = other.destinations;
                  s.survey->selection.setSurvey(std::nullopt);
                });
  // The check and the new resolution would both be due by now. Just the resolution is received,
  // which shows that the answer of the check was dropped.
  store.advance(1s);
  store.receive(TransferFeature::destinationVolumesResolved{TransferFeature::VolumesResult::success(volumesOf(other.destinations))},
                [&](TransferFeature::State& s) { s.destinationVolumes = volumesOf(other.destinations); });
  EXPECT_FALSE(store.state().isTransferring());
  store.skipInFlightEffects();
}

// Tags of spaces alone count as none: the remembered "Harbour" is cleared, and the runner's
// context holds no tags instead of "  ".
TEST(TransferFormTest, BlankTagsForgetTheRememberedOnes) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10});
  TestStore<TransferFeature> store(readyForm(survey));
  store.setExhaustivity(Exhaustivity::off);  // the test remembers tags itself
  lastUsedTransferTags().set("Harbour");
  store.send(TransferFeature::context{TransferContextFeature::tagsChanged{"  "}}, [](TransferFeature::State& s) { s.context.tags = "  "; });
  // Sent directly, without the tap and its check of the room, so this test needs no resolver.
  store.send(TransferFeature::beginTransfer{TransferRunID{UUID::fromInteger(3)}}, [&](TransferFeature::State& s) {
    lastUsedTransferTags().set(std::nullopt);
    s.runner = Runner::State(TransferRunID{UUID::fromInteger(3)}, s.settings, TransferContext{}, survey);
  });
  EXPECT_EQ(store.dependencies().get<UserPreferencesKey>()->text("lastUsedTransferTags"), std::nullopt);
}

TEST(TransferFormTest, TheRunnersMessagesReachTheEmbedder) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10});
  auto initial = readyForm(survey);
  const TransferRunID runID{UUID::fromInteger(5)};
  // The runner is placed in the state without its `task`, so no copy runs and each message below
  // comes from the test.
  initial.runner = Runner::State(runID, initial.settings, {}, survey);
  TestStore<TransferFeature> store(initial);

  TransferOpened opened{runID, {}};
  store.send(fromRunner(Runner::Delegate::didOpen{opened, survey}));
  store.receive(toldByForm(TransferFeature::Delegate::didBeginTransfer{opened, survey}));
  // The embedder's request is turned into the runner's own cancel tap. It therefore asks for the
  // same confirmation as the button and ends nothing by itself.
  store.send(TransferFeature::cancelRunningTransfer{});
  store.receive(TransferFeature::runner{PresentationAction<Runner::Action>::presented(Runner::cancelButtonTapped{})},
                [](TransferFeature::State& s) { s.runner->cancelConfirmation = Runner::cancelAlert(); });
  store.send(fromRunner(Runner::Delegate::didDeclineCancel{}));
  store.receive(toldByForm(TransferFeature::Delegate::didDeclineCancelTransfer{}));
  ASSERT_TRUE(store.state().isTransferring());

  // The runner is gone before the embedder hears of the delivery.
  TransferDelivery delivery{runID, opened, {}, TransferRunStatus::completed};
  // This delivery holds no files, hence none left behind, so the form closes the runner at once.
  // The next test covers the other case.
  store.send(fromRunner(Runner::Delegate::didDeliver{delivery}), [](TransferFeature::State& s) { s.runner = std::nullopt; });
  store.receive(toldByForm(TransferFeature::Delegate::didFinishTransfer{delivery}));
  // Nothing runs: cancelling asks nobody.
  store.send(TransferFeature::cancelRunningTransfer{});
}

// Each case is a run with the status `completed` whose files did not all arrive. The status alone
// must not close the runner, or the user would never see which files are missing.
TEST(TransferFormTest, ARunThatLeftFilesBehindStaysOnScreenSayingHowManyAndWhyUntilDone) {
  using V = FileDelivery::Verdict;
  using O = DestinationCopyResult::Outcome;
  const auto source = cardRoot("CARD");
  const RootURL photos = formRootAt("/media/jo/Backup/Photos");
  const TransferRunID runID{UUID::fromInteger(5)};
  // The three makers differ in where the failure is recorded. An unreadable source fails the whole
  // file and has no destinations, while a full disk is an outcome of one destination and leaves
  // the file `incomplete`. The texts expected below depend on that difference.
  auto copied = [&](const SourceFile& file) {
    return FileDelivery{runID, file, std::nullopt,
                        {{photos, *RelativeURL::fromPath(file.fileName()), O::created(), std::nullopt}}, V::copied()};
  };
  auto unreadable = [&](const SourceFile& file) {
    return FileDelivery{runID, file, std::nullopt, {},
                        V::failed(FileCopyError::sourceUnreadable(file.url(), "Input/output error"))};
  };
  auto noRoom = [&](const SourceFile& file) {
    return FileDelivery{runID, file, std::nullopt,
                        {{photos, *RelativeURL::fromPath(file.fileName()),
                          O::failed(DestinationFileWriterError::writeFailed("No space left on device")), std::nullopt}},
                        V::incomplete()};
  };
  struct Case {
    const char* what;
    std::size_t files;
    // What became of the file at each index.
    std::function<FileDelivery(std::size_t, const SourceFile&)> deliver;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"a card with an unreadable file", 10,
       [&](std::size_t i, const SourceFile& f) { return i == 3 ? unreadable(f) : copied(f); },
       {"1 file was not copied", "Input/output error: IMG_3.RAF"}},
      {"a device failing mid-run", 110,
       [&](std::size_t i, const SourceFile& f) { return i < 20 ? copied(f) : unreadable(f); },
       {"90 files were not copied", "Input/output error: 90 files"}},
      {"a destination filling mid-run", 110,
       [&](std::size_t i, const SourceFile& f) { return i < 34 ? copied(f) : noRoom(f); },
       {"76 files were not copied", "The disk of \u201CPhotos\u201D is full: 76 files"}},
  };
  // The counts follow from the indexes: 110 files less the 20 copied leave 90, and 110 less 34
  // leave 76. A single file is given by name, here IMG_3.RAF for index 3, while a larger group is
  // given by its number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto survey = formSurveyOf(source, std::vector<std::int64_t>(c.files, 10));
    auto initial = readyForm(survey);
    initial.runner = Runner::State(runID, initial.settings, {}, survey);
    TransferDelivery delivery{runID, TransferOpened{runID, {{photos, std::nullopt}}}, {}, TransferRunStatus::completed};
    // The delivery and the runner's log get the same value for each file, and the summary is then
    // derived from the delivery. All three must agree, as they would after a real run.
    for (std::size_t i = 0; i < c.files; ++i) {
      auto file = c.deliver(i, survey.included[i]);
      delivery.deliveries.push_back(file);
      initial.runner->entries.append(Runner::Entry{file.id(), file});
    }
    initial.runner->summary = TransferSummary::of(delivery);
    TestStore<TransferFeature> store(initial);

    // Delivered: the embedder hears of it, and the run stays.
    store.send(fromRunner(Runner::Delegate::didDeliver{delivery}));
    store.receive(toldByForm(TransferFeature::Delegate::didFinishTransfer{delivery}));
    ASSERT_TRUE(store.state().runner);
    EXPECT_FALSE(store.state().canStartTransfer());
    std::vector<std::string> told;
    const auto problems = store.state().runner->problems();
    // Heading and line are collected in turn for each group, so the comparison also fixes the
    // number of groups and their order.
    for (const auto& group : problems.groups) {
      told.push_back(RunProblems::heading(group.kind, problems.count(group.kind)));
      told.push_back(RunProblems::line(group));
    }
    EXPECT_EQ(told, c.told);

    // Done closes it; the transfer was not cancelled.
    store.send(TransferFeature::runner{PresentationAction<Runner::Action>::presented(Runner::doneButtonTapped{})});
    // Just the dismissal follows. The embedder already heard that the transfer finished, and a
    // cancel message now would contradict it.
    store.receive(fromRunner(Runner::Delegate::didDismiss{}), [](TransferFeature::State& s) { s.runner = std::nullopt; });
  }
}

TEST(TransferFormTest, DoneOnARunThatEndedWithoutFinishingCancelsTheTransfer) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10});
  for (auto status : {TransferRunStatus::sourceRemoved, TransferRunStatus::cancelled, TransferRunStatus::completed}) {
    auto initial = readyForm(survey);
    initial.runner = Runner::State(TransferRunID{UUID::fromInteger(5)}, initial.settings, {}, survey);
    // The counts are the same for all three statuses, so the status alone decides whether the
    // embedder is told of a cancel.
    initial.runner->summary = TransferSummary{1, 0, 0, 10, status};
    TestStore<TransferFeature> store(initial);
    store.send(TransferFeature::runner{PresentationAction<Runner::Action>::presented(Runner::doneButtonTapped{})});
    store.receive(fromRunner(Runner::Delegate::didDismiss{}), [](TransferFeature::State& s) { s.runner = std::nullopt; });
    // For `sourceRemoved` and `cancelled` the embedder has not heard of any end yet, so closing
    // the runner must bring it. A completed run sends nothing more here.
    if (status != TransferRunStatus::completed) store.receive(toldByForm(TransferFeature::Delegate::didCancelTransfer{}));
  }
}

TEST(TransferFormTest, AnUnreachableDestinationForgetsItsVolumesUntilResolvedAgain) {
  auto survey = formSurveyOf(cardRoot("CARD"), {10});
  // Held by a shared pointer because the resolver keeps its own copy of the closure and must see
  // the test's later change. It is atomic so that an effect on another thread may read it.
  auto fails = std::make_shared<std::atomic<bool>>(true);
  TestStore<TransferFeature> store(readyForm(survey), TransferFeature{}, [fails](DependencyValues& values) {
    surveysWait(values);
    values.set<DestinationVolumeClient>(DestinationVolumeClient{[fails](const std::vector<RootURL>& roots) {
      if (*fails) throw std::runtime_error("No such file or directory");
      return volumesOf(roots);
    }});
  });
  ASSERT_TRUE(store.state().canStartTransfer());
  auto other = settingsTo({formRootAt("/media/jo/Unplugged")});
  // Only the settings change in this step. The old volumes stay until the resolution answers, and
  // its failure is what removes them.
  store.send(TransferFeature::updateSettings{other}, [&](TransferFeature::State& s) { s.settings = other; });
  store.receive<TransferFeature::survey>([&](TransferFeature::State& s) {
    s.survey->destinations = other.destinations;
    s.survey->selection.setSurvey(std::nullopt);
  });
  // The text of the thrown exception becomes the failure, and the form shows it after its own
  // words about the destination folders.
  store.receive(TransferFeature::destinationVolumesResolved{TransferFeature::VolumesResult::failure("No such file or directory")},
                [](TransferFeature::State& s) {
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
  // The settings are the same, so neither the state nor the survey changes. The destinations are
  // still resolved again, because the last attempt failed; after a successful one, as in the
  // preset test, unchanged destinations are not.
  store.send(TransferFeature::updateSettings{other});
  store.receive(TransferFeature::destinationVolumesResolved{TransferFeature::VolumesResult::success(volumesOf(other.destinations))},
                [&](TransferFeature::State& s) {
                  s.destinationVolumes = volumesOf(other.destinations);
                  // A success must clear the error as well as set the volumes, or the old reason
                  // would go on being shown beside them.
                  s.destinationVolumesError.reset();
                });
  EXPECT_TRUE(store.state().destinationsReady());
  store.skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
