// The transfer-to-project feature with the test store: plain runs, project
// requests and their answers, the copy request handed to the project, the
// chosen project's lookup, the alerts of a start that comes to nothing, and
// the remembered choices.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "TransferModel/DestinationVolumeClient.h"
#include "TransferWindowFeature/TransferToProjectFeature.h"

namespace pelora {
namespace {

using namespace testing_transfer_window;
using F = TransferToProjectFeature;
using Form = TransferFeature;
using Runner = TransferRunnerFeature;

// The reference that a prepared project answers with in these tests. It turns up again in the
// start and cancel messages, which is how they show that the same project is passed along.
const ProjectDatabaseReference kReference(URL::fileURL("/projects/Trip.peloraproject/Project.sqlite", false));

F::Action told(F::Delegate::Case message) { return F::delegate{std::move(message)}; }
F::Action fromForm(Form::Action action) { return F::transfer{std::move(action)}; }
F::Action formTold(Form::Delegate::Case message) { return fromForm(Form::delegate{std::move(message)}); }
// Wraps a runner's message in the layers it passes on its way up: presented runner, form, feature.
// The tests send these by hand, so how a run goes is scripted, not carried out.
F::Action fromRunner(Runner::Delegate::Case message) {
  return fromForm(Form::runner{PresentationAction<Runner::Action>::presented(Runner::delegate{std::move(message)})});
}

// The form's runner once `beginTransfer` with `id` presented it.
void presentsRunner(F::State& s, const UUID& id) {
  // Builds the expected runner from the form's own settings, context and survey, so the
  // expectation follows whatever form the test began with. The form must have a current survey
  // here, because the optional is dereferenced without a check.
  s.transfer.runner = Runner::State(TransferRunID{id}, s.transfer.settings, s.transfer.context.context(),
                                    *s.transfer.currentSurvey());
}

// Owns the environment and the store built on it. The environment is declared first, so it is
// destroyed after the store that uses it. The store's preparation closure keeps a pointer to this
// harness, so a harness must stay where it was constructed.
struct Harness {
  Environment environment;
  // What the destinations' volume has free when Start checks it.
  std::shared_ptr<std::int64_t> free = std::make_shared<std::int64_t>(100 * GB);
  std::unique_ptr<TestStore<F>> store;

  // Makes the feature's state and then its store. `adjust` edits the state before the store takes
  // it, so a test can begin in the middle of a preparation without having to assert those changes.
  explicit Harness(Handoff handoff, Form::State form, std::function<void(F::State&)> adjust = {}) {
    auto state = environment.with([&] { return F::State(std::move(handoff), std::nullopt, std::move(form)); });
    if (adjust) adjust(state);
    store = std::make_unique<TestStore<F>>(std::move(state), F{}, [this](DependencyValues& values) {
      environment.prepare()(values);
      // The client captures the shared pointer and not the number behind it, so a test can change
      // `*free` after the store exists and the next room check sees the new value.
      values.set<DestinationVolumeClient>(DestinationVolumeClient{[free = free](const std::vector<RootURL>& roots) {
        auto volumes = volumesOf(roots);
        // Overrides the first volume's free space and leaves the others as volumesOf made them.
        // The list must not be empty, so a room check needs at least one destination.
        volumes.volumes.front().free = *free;
        return volumes;
      }});
    });
  }
  TestStore<F>& operator*() { return *store; }
  TestStore<F>* operator->() { return store.get(); }
};

// Start: the form checks the room first and, finding it, hands back to the
// feature, whose own step `then` shows.
void pressStart(TestStore<F>& store, const std::function<void(F::State&)>& then = {}) {
  // The tap itself changes no state. The form's check marks `roomCheck` as pending, and its answer
  // clears the mark again.
  store.send(F::transferButtonTapped{});
  store.receive(fromForm(Form::checkRoom{}), [](F::State& s) { s.transfer.roomCheck = Form::RoomCheck::report; });
  // The expected answer is a plain volumesOf, without the harness's override. It matches as long
  // as `free` still has its starting value, so a test that changes `free` has to spell these steps
  // out itself.
  store.receive(fromForm(Form::roomChecked{Form::VolumesResult::success(volumesOf(store.state().transfer.settings.destinations))}),
                [](F::State& s) { s.transfer.roomCheck.reset(); });
  // Without `then`, the store asserts that finding room changes nothing in the feature's state,
  // which is the case for a transfer that involves no project.
  if (then)
    store.receive(formTold(Form::Delegate::didFindRoom{}), then);
  else
    store.receive(formTold(Form::Delegate::didFindRoom{}));
}

// Six files: three RAF, two JPG and one MOV. The copy request expected further down says 5, which
// matches the RAF and JPG files without F.MOV.
const SourceSurvey kSurvey = surveyOf(camera(), {"A.RAF", "B.RAF", "C.RAF", "D.JPG", "E.JPG", "F.MOV"});

// Follows one run from start to delivery with no project chosen. The store is exhaustive, so a
// message to a project that is not listed here would fail the test.
TEST(TransferToProjectTest, APlainTransferRunsUnderAFreshIdentifierAndTellsNoProject) {
  Harness h(Handoff::toNothing(), readyForm(kSurvey, "{path}/{original}", " Harbour "));
  auto& store = *h;
  // Identifiers drawn in the test environment count up from zero, so the first start gets 0 and a
  // second one in the same test gets 1.
  const UUID id = UUID::fromInteger(0);
  pressStart(store);
  store.receive(fromForm(Form::beginTransfer{TransferRunID{id}}), [&](F::State& s) { presentsRunner(s, id); });
  // The run has an identifier, but the feature keeps none: `transferId` belongs to a project
  // request, and there is none here.
  EXPECT_FALSE(store.state().transferId);
  // The run opens and fails to record a step: no project hears of either.
  const TransferOpened opened{TransferRunID{id}, {}};
  store.send(fromRunner(Runner::Delegate::didOpen{opened, kSurvey}));
  store.receive(formTold(Form::Delegate::didBeginTransfer{opened, kSurvey}));
  const TransferRecordingFailure failure{TransferRunID{id}, TransferRecordingFailure::Step::open(), "disk full"};
  store.send(fromRunner(Runner::Delegate::didFailToRecord{failure}));
  store.receive(formTold(Form::Delegate::didFailToRecord{failure}));
  const TransferDelivery delivery{TransferRunID{id}, opened, {}, TransferRunStatus::completed};
  store.send(fromRunner(Runner::Delegate::didDeliver{delivery}), [](F::State& s) { s.transfer.runner = std::nullopt; });
  store.receive(formTold(Form::Delegate::didFinishTransfer{delivery}));
  // The end of the run is told even without a project. The empty reference says that no project
  // took part.
  store.receive(told(F::Delegate::didFinishTransfer{std::nullopt}));
}

TEST(TransferToProjectTest, ANewProjectIsNamedByTheTagsOnlyWhenThePathUsesThem) {
  struct Case {
    std::string pathTemplate;
    std::string tags;
    std::optional<std::string> name;
  };
  // Both rows have the same tags. With {tags} in the path, " Harbour " is trimmed and becomes the
  // name "Harbour"; without it the name stays empty, although tags were entered.
  for (const auto& c : std::vector<Case>{{"{tags}/{original}", " Harbour ", "Harbour"},
                                         {"{path}/{original}", " Harbour ", std::nullopt}}) {
    Harness h(Handoff::toNewProject(), readyForm(kSurvey, c.pathTemplate, c.tags));
    auto& store = *h;
    const UUID id = UUID::fromInteger(0);
    // With a project wanted, finding room does not begin the run. The feature notes the request's
    // identifier and waits for an answer that carries the same one.
    pressStart(store, [&](F::State& s) {
      s.transferId = id;
      s.isPreparingProject = true;
    });
    store.receive(told(F::Delegate::didRequestProjectForHandoff{id, {TransferHandoff::importIntoNewProject{c.name}}}));
    // While the project is prepared, Start does nothing.
    store.send(F::transferButtonTapped{});
  }
}

// Takes a request through answer, opening, recording failure and cancellation. One identifier
// serves the request, the run and the copy request, and that is what ties them together.
TEST(TransferToProjectTest, AReadyProjectReceivesTheRunsCopyRequestUnderTheRequestsIdentifier) {
  Harness h(Handoff::toNewProject(), readyForm(kSurvey, "{tags}/{original}", "Harbour"));
  auto& store = *h;
  const UUID id = UUID::fromInteger(0);
  pressStart(store, [&](F::State& s) {
    s.transferId = id;
    s.isPreparingProject = true;
  });
  store.receive(told(F::Delegate::didRequestProjectForHandoff{id, {TransferHandoff::importIntoNewProject{"Harbour"}}}));
  // An answer for another transfer changes nothing.
  store.send(F::projectReadyForHandoff{UUID::fromInteger(9), HandoffResult::success(kReference)});
  // The matching answer ends the preparation and stores the reference before the run begins, so
  // the reference is at hand when the run opens.
  store.send(F::projectReadyForHandoff{id, HandoffResult::success(kReference)}, [](F::State& s) {
    s.isPreparingProject = false;
    s.projectReference = kReference;
  });
  store.receive(fromForm(Form::beginTransfer{TransferRunID{id}}), [&](F::State& s) { presentsRunner(s, id); });

  const TransferOpened opened{TransferRunID{id}, {}};
  // What the project is told to copy: the request's identifier, the folder, the name taken from
  // the tags, the count of 5, and the project's own reference.
  const ProjectTransferStart start{
      TransferCopyRequest{id, rootAt("/media/jo/Backup/Photos"), std::string("Harbour"), 5}, kReference};
  store.send(fromRunner(Runner::Delegate::didOpen{opened, kSurvey}));
  // `runningTransfer` is set when the run reports that it opened, not when it is presented. Later
  // messages to the project repeat this same value.
  store.receive(formTold(Form::Delegate::didBeginTransfer{opened, kSurvey}),
                [&](F::State& s) { s.runningTransfer = start; });
  store.receive(told(F::Delegate::didBeginTransfer{start}));

  const TransferRecordingFailure failure{TransferRunID{id}, TransferRecordingFailure::Step::close(), "disk full"};
  store.send(fromRunner(Runner::Delegate::didFailToRecord{failure}));
  store.receive(formTold(Form::Delegate::didFailToRecord{failure}));
  // The project receives its start and the reason as text. The failed step itself stays with the
  // form's message.
  store.receive(told(F::Delegate::didFailToRecordTransfer{start, "disk full"}));

  store.send(fromRunner(Runner::Delegate::didCancel{}), [](F::State& s) { s.transfer.runner = std::nullopt; });
  // Cancelling clears all that the feature held for the project. The message that follows still
  // carries the reference, so it has to be taken before the state drops it.
  store.receive(formTold(Form::Delegate::didCancelTransfer{}), [](F::State& s) {
    s.runningTransfer.reset();
    s.transferId.reset();
    s.projectReference.reset();
  });
  store.receive(told(F::Delegate::didCancelTransfer{kReference}));
}

// Runs the same check with a project and without one, since both kinds of start pass through the
// form's room check first.
TEST(TransferToProjectTest, AStartAfterTheDestinationLostItsRoomMakesNoProjectAndSaysWhy) {
  for (auto handoff : {Handoff::toNewProject(), Handoff::toNothing()}) {
    Harness h(handoff, readyForm(kSurvey));
    auto& store = *h;
    // The volume filled up since it was last resolved; the form still
    // believes it has room.
    *h.free = 5;
    // The form still goes by the volumes it resolved earlier, so Start is enabled. The 5 free
    // bytes come to light when the check asks the client again.
    ASSERT_TRUE(store.state().canTransfer());
    store.send(F::transferButtonTapped{});
    store.receive(fromForm(Form::checkRoom{}), [](F::State& s) { s.transfer.roomCheck = Form::RoomCheck::report; });
    EXPECT_FALSE(store.state().canTransfer());  // no second start meanwhile
    auto full = volumesOf(store.state().transfer.settings.destinations);
    full.volumes.front().free = 5;
    // An answer without enough room stores the fresh volumes, from which the form derives its
    // problem. No didFindRoom follows, so the feature never gets as far as asking for a project.
    store.receive(fromForm(Form::roomChecked{Form::VolumesResult::success(full)}), [&](F::State& s) {
      s.transfer.roomCheck.reset();
      s.transfer.destinationVolumes = full;
    });
    // No project was asked for, no run begins, and the form says why.
    EXPECT_FALSE(store.state().transferId);
    EXPECT_FALSE(store.state().isPreparingProject);
    EXPECT_FALSE(store.state().transfer.isTransferring());
    // Exactly one problem is expected. Its 12 KB counts both copies, since they share the volume,
    // and stands against the 5 bytes free.
    ASSERT_EQ(store.state().transfer.problems().size(), 1u);
    EXPECT_EQ(store.state().transfer.problems()[0].text(),
              "Backup needs 12 KB but only has 5 bytes available. You\u2019ve chosen to make 2 copies on this volume.");
  }
}

// The form can change while a project is being prepared, so the feature checks it again when the
// answer comes. In both cases here no run begins.
TEST(TransferToProjectTest, AProjectReadyWhenTheFormCanNoLongerStartIsHandedBackAndSaysWhy) {
  // The card read again while the project was made (its survey restarted),
  // and a form that lost its source altogether.
  auto readAgain = readyForm(kSurvey);
  // A newly made survey state for the same card has no result yet, which makes this the form that
  // is still reading its source.
  readAgain.survey = SurveyFeature::State(kSurvey.root, readAgain.fileKinds, readAgain.settings.destinations,
                                          readAgain.isIncremental);
  const std::vector<std::pair<TransferFeature::State, std::string>> cases{
      {readAgain, F::sourceStillReadMessage}, {newForm(), F::formChangedMessage}};
  for (const auto& [form, message] : cases) {
    SCOPED_TRACE(message);
    // Starts in the middle of a preparation, under identifier 4, since getting there through Start
    // would need a form that can transfer.
    Harness h(Handoff::toProject(projectID(1)), form, [](F::State& s) {
      s.transferId = UUID::fromInteger(4);
      s.isPreparingProject = true;
    });
    auto& store = *h;
    store.send(F::projectReadyForHandoff{UUID::fromInteger(4), HandoffResult::success(kReference)}, [&](F::State& s) {
      s.isPreparingProject = false;
      s.transferId.reset();
      s.alert = AlertState<F::AlertAction>{F::notStartedTitle, message, {{"OK", ButtonRole::none, std::nullopt}}};
    });
    // The project was already made ready, so its reference goes back up as a cancelled transfer.
    // The state never stored it, as the changes above show.
    store.receive(told(F::Delegate::didCancelTransfer{kReference}));
    EXPECT_FALSE(store.state().transfer.isTransferring());
  }
}

// Both outcomes end the preparation and forget the identifier. The difference is the alert, which
// a cancellation by the user does not raise.
TEST(TransferToProjectTest, AFailedPreparationSaysWhyUnlessTheUserCancelled) {
  for (bool cancelled : {false, true}) {
    Harness h(Handoff::toNewProject(), readyForm(kSurvey));
    auto& store = *h;
    const UUID id = UUID::fromInteger(0);
    pressStart(store, [&](F::State& s) {
      s.transferId = id;
      s.isPreparingProject = true;
    });
    store.receive(told(F::Delegate::didRequestProjectForHandoff{id, {TransferHandoff::importIntoNewProject{}}}));
    const auto result = cancelled ? HandoffResult::cancelledByUser("The operation was cancelled.")
                                  : HandoffResult::failure("The projects folder is read-only.");
    store.send(F::projectReadyForHandoff{id, result}, [&](F::State& s) {
      s.isPreparingProject = false;
      s.transferId.reset();
      if (!cancelled)
        s.alert = AlertState<F::AlertAction>{"Could Not Prepare the Project", "The projects folder is read-only.",
                                             {{"OK", ButtonRole::none, std::nullopt}}};
    });
    // After either outcome Start is available again, even while the alert is still showing.
    EXPECT_TRUE(store.state().canTransfer());
    if (!cancelled) store.send(F::alert{PresentationAction<F::AlertAction>::dismiss()}, [](F::State& s) {
      s.alert = std::nullopt;
    });
  }
}

TEST(TransferToProjectTest, AChosenProjectIsFoundAmongTheLoadedOnesOrInTheCatalog) {
  // Twelve projects: the two opened longest ago are not loaded.
  std::vector<CatalogProject> rows;
  // Project n was opened at 1000 times n, so 12 is the latest. Project 11 alone is marked as
  // unavailable.
  for (std::uint64_t n = 1; n <= 12; ++n) rows.push_back(project(n, "P", 1000.0 * double(n), n != 11));
  Harness h(Handoff::toProject(projectID(11)), readyForm(kSurvey));
  h.environment.catalog.write([&](Connection& c) {
    for (const auto& row : rows) insertReturning(c, row.draft());
  });
  auto& store = *h;
  // Reversed, the rows begin with project 12, and ten of them end at project 3. Projects 1 and 2
  // are left out.
  std::vector<CatalogProject> loaded(rows.rbegin(), rows.rbegin() + 10);
  store.send(F::task{}, [&](F::State& s) { s.projects.expectValue(loaded); });
  // Ten are loaded and project 11 is unavailable, which leaves nine to offer.
  ASSERT_EQ(store.state().availableProjects().size(), 9u);

  // An unavailable loaded project is still the one asked for.
  const UUID first = UUID::fromInteger(0);
  pressStart(store, [&](F::State& s) {
    s.transferId = first;
    s.isPreparingProject = true;
  });
  // rows[10] is project 11, as the rows count from zero. No projectLookedUp comes first, because
  // the project is among the loaded ones.
  store.receive(told(F::Delegate::didRequestProjectForHandoff{
      first, {TransferHandoff::importIntoExistingProject{rows[10].currentPackageUrl.url()}}}));
  // Refusing the request ends the preparation, so that the same store can start again for the
  // second half of the test.
  store.send(F::projectReadyForHandoff{first, HandoffResult::failure("no")}, [](F::State& s) {
    s.isPreparingProject = false;
    s.transferId.reset();
    s.alert = AlertState<F::AlertAction>{"Could Not Prepare the Project", "no", {{"OK", ButtonRole::none, std::nullopt}}};
  });
  store.send(F::alert{PresentationAction<F::AlertAction>::dismiss()}, [](F::State& s) { s.alert = std::nullopt; });

  // One not loaded is looked up in the catalog before it is asked for.
  store.send(F::handoffChanged{Handoff::toProject(projectID(1))}, [](F::State& s) {
    s.handoff = Handoff::toProject(projectID(1));
    // Choosing a hand-off also writes it to the remembered setting at once, without waiting for a
    // transfer to start.
    s.lastUsedTransferHandoff.set(Handoff::toProject(projectID(1)));
  });
  const UUID second = UUID::fromInteger(1);
  pressStart(store, [&](F::State& s) {
    s.transferId = second;
    s.isPreparingProject = true;
  });
  const URL package = rows[0].currentPackageUrl.url();
  // The lookup's answer carries the identifier of the start that asked for it. Finding the package
  // changes no state; the request to the project follows from it.
  store.receive(F::projectLookedUp{second, package, {}});
  store.receive(told(F::Delegate::didRequestProjectForHandoff{second, {TransferHandoff::importIntoExistingProject{package}}}));
}

// This test adds no project 42 to the catalog, so the lookup comes back empty. The start is undone
// and explained. Nothing is sent up, as no project had been asked for yet.
TEST(TransferToProjectTest, AProjectTheCatalogNoLongerHasStartsNothing) {
  Harness h(Handoff::toProject(projectID(42)), readyForm(kSurvey));
  auto& store = *h;
  const UUID id = UUID::fromInteger(0);
  pressStart(store, [&](F::State& s) {
    s.transferId = id;
    s.isPreparingProject = true;
  });
  store.receive(F::projectLookedUp{id, std::nullopt, {}}, [](F::State& s) {
    s.transferId.reset();
    s.isPreparingProject = false;
    s.alert = AlertState<F::AlertAction>{
        "Project Not Found",
        "The project chosen to receive the photos is no longer in the catalog. Choose another project or "
        "\u201cNothing \u2013 Transfer Only\u201d.",
        {{"OK", ButtonRole::none, std::nullopt}}};
  });
  EXPECT_FALSE(store.state().transfer.isTransferring());
}

TEST(TransferToProjectTest, TheChosenHandoffAndPresetAreRemembered) {
  Harness h(Handoff::toNewProject(), newForm());
  auto& store = *h;
  // The same choice again is written again.
  for (int i = 0; i < 2; ++i)
    store.send(F::handoffChanged{Handoff::toNothing()}, [](F::State& s) {
      s.handoff = Handoff::toNothing();
      s.lastUsedTransferHandoff.set(Handoff::toNothing());
    });
  EXPECT_EQ(h.environment.preferences->text("lastUsedTransferHandoff"), R"({"transferOnly":{}})");
  const UUID preset = UUID::fromInteger(77);
  // The picked identifier is remembered even though the picker then reports no option for it, and
  // the form goes on with default settings.
  store.send(fromForm(Form::settingsPicker{SettingsPickerFeature::selectionChanged{preset}}), [&](F::State& s) {
    s.transfer.settingsPicker.selection = preset;
    s.lastUsedTransferPresetId.set(TransferPreset::ID(preset));
  });
  store.receive(fromForm(Form::settingsPicker{SettingsPickerFeature::delegate{
      {SettingsPickerFeature::Delegate::didChangeSelectedOption{std::nullopt}}}}));
  // The settings sent are the ones the new form already has, so no state change is expected.
  store.receive(fromForm(Form::updateSettings{TransferSettings{}}));
  store.send(fromForm(Form::settingsPicker{SettingsPickerFeature::selectionChanged{std::nullopt}}), [](F::State& s) {
    s.transfer.settingsPicker.selection.reset();
    s.lastUsedTransferPresetId.set(std::nullopt);
  });
  store.receive(fromForm(Form::settingsPicker{SettingsPickerFeature::delegate{
      {SettingsPickerFeature::Delegate::didChangeSelectedOption{std::nullopt}}}}));
  store.receive(fromForm(Form::updateSettings{TransferSettings{}}));
  // No preset reads as none: no entry, or null.
  const auto stored = h.environment.preferences->text("lastUsedTransferPresetId");
  // The stored text is dereferenced just when the check fails, and a failure means that there is
  // an entry, so the optional is not empty at that point.
  EXPECT_TRUE(!stored || *stored == "null") << *stored;
}

}  // namespace
}  // namespace pelora
