/*
 * Drives the application's reducer through a TestStore whose dependencies are fakes, and checks
 * which calls reach the application client. Each test sends an action as the shell, a menu or a
 * child window would, receives the actions its effects send back with the state changes they
 * bring, and then compares the recorded calls with those expected. The record is one `Calls`
 * object, shared by the closures of the fakes and the test's body. `store.finish()` has to come
 * before the record is read where effects make the calls, as these may still be running when
 * `send` returns. The last tests cover the alert about database files set aside, from its state to
 * the words of its title.
 */
#include "ProjectApp/AppFeature.h"
#include "ProjectApp/ProjectWindowRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "CatalogDatabase/CatalogSyncClient.h"
#include "DocumentArchitecture/UserCancelledError.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectApp/AppClient.h"
#include "ProjectApp/SoftwareUpdater.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectConfigurationsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SharedState/UserPreferences.h"
#include "TransferWindowFeature/TransferWindowFeature.h"

namespace pelora {
namespace {

using F = AppFeature;

// What the fakes were asked, in order.
struct Calls {
  // Guards `list`: effects that overlap, such as the services of a launch, may add their calls
  // from different threads.
  std::mutex mutex;
  std::vector<std::string> list;
  void add(std::string call) {
    std::lock_guard lock(mutex);
    list.push_back(std::move(call));
  }
  // Hands the record over and leaves it empty, so that a second check in the same test sees just
  // the calls made since the first one. The test of the transfer request relies on this: it
  // expects the same two calls twice, not four at the end.
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(list, {});
  }
};

// An application client that records every call; `documents` open.
AppClient recordingClient(const std::shared_ptr<Calls>& calls, int documents = 0) {
  // Each closure holds its own copy of the shared pointer, so the record stays alive as long as
  // the client does, even in an effect that outlives the caller's variable.
  AppClient client;
  client.closeAllDocumentsAndAuxiliaryWindows = [calls] { calls->add("closeAll"); };
  // The count is fixed when the client is made: a recorded `openDocuments` does not raise it, so a
  // test chooses what the launch finds through `documents` alone.
  client.openDocumentsCount = [calls, documents] {
    calls->add("openDocumentsCount");
    return documents;
  };
  client.openDocuments = [calls](const std::vector<URL>& urls) {
    std::string text = "openDocuments";
    // The paths follow in the order given, each after a space: two files give "openDocuments
    // /a.jpg /b.jpg", and an empty list gives the bare "openDocuments".
    for (const auto& url : urls) text += " " + url.fileSystemPath();
    calls->add(text);
  };
  client.openUntitledDocument = [calls] { calls->add("openUntitledDocument"); };
  client.openProjectsWindow = [calls] { calls->add("openProjectsWindow"); };
  client.openSettingsWindow = [calls] { calls->add("openSettingsWindow"); };
  // One closure of the client stands for two entries of the record, chosen by its flag;
  // `showOnboarding` below is recorded in the same way.
  client.openTransferWindow = [calls](bool open) { calls->add(open ? "openTransferWindow" : "closeTransferWindow"); };
  // The answer is the identifier made from 7 each time. Tests that receive `openRequestedByUser`
  // build their `project` from the same 7, and the received action would not match with another
  // number.
  client.currentProjectCatalogId = [calls] {
    calls->add("currentProjectCatalogId");
    return std::optional<CatalogProject::ID>(CatalogProject::ID(UUID::fromInteger(7)));
  };
  // Records the request and then fails, so a hand-off ends in an error unless a test replaces this
  // closure. The return type has to be written out, as a body that only throws would be deduced to
  // return void.
  client.ensureProjectForHandoff = [calls](const TransferHandoff&) -> ProjectDatabaseReference {
    calls->add("ensureProjectForHandoff");
    throw std::runtime_error("no projects folder");
  };
  // Just the number of running transfers is recorded, not their identifiers: an empty set ends the
  // entry with " 0".
  client.closeAbandonedTransferWatches = [calls](const ProjectDatabaseReference& reference,
                                                 const std::set<UUID>& running) {
    calls->add("closeAbandonedTransferWatches " + reference.fileUrl.fileSystemPath() + " " +
               std::to_string(running.size()));
  };
  client.showOnboarding = [calls](bool show) { calls->add(show ? "showOnboarding" : "hideOnboarding"); };
  client.saveCurrentProject = [calls] { calls->add("saveCurrentProject"); };
  return client;
}

// The store's dependencies: the recording client, services that end at
// once, an updater that records, a migrated scratch settings database.
std::function<void(DependencyValues&)> prepared(const std::shared_ptr<Calls>& calls, int documents = 0) {
  // The function returned is applied more than once in a test, for making the state and again for
  // the store, and it calls `openSettingsDatabase` each time. A test that looks at the settings
  // therefore asks `store.dependencies()` for the database, which is the one the store's effects
  // were given. The captures are copies, so the function may outlive the call that made it.
  return [calls, documents](DependencyValues& values) {
    values.set<AppClient>(recordingClient(calls, documents));
    // The settings window's performance pane reads the machine's memory
    // once, when the application's state is made.
    values.set<CacheBudgetClient>({.run = [calls] { calls->add("cacheBudget.run"); },
                                   .physicalMemoryBytes = [] { return std::int64_t{16} << 30; }});
    values.set<CatalogSyncClient>({.run = [calls] { calls->add("catalogSync.run"); }});
    // Starts from the client's test value and replaces just `run`, so the other members keep what
    // the test value gives them. The configurations client below is made in the same way.
    PathBindingsObserverClient bindings = PathBindingsObserverClient::testValue();
    bindings.run = [calls] { calls->add("pathBindings.run"); };
    values.set<PathBindingsObserverClient>(bindings);
    ProjectConfigurationsObserverClient configurations = ProjectConfigurationsObserverClient::testValue();
    configurations.run = [calls] { calls->add("configurations.run"); };
    values.set<ProjectConfigurationsObserverClient>(configurations);
    values.set<UpdaterClient>({.checkForUpdates = [calls] { calls->add("checkForUpdates"); },
                               .startUpdater = [calls] { calls->add("startUpdater"); }});
    // A constant clock gives the same date on each run, so that state holding a date can be
    // compared for equality.
    values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1.7e9)));
    // No template folder is made on disk, and each file asked about is reported as absent, so the
    // outcome does not depend on the machine that runs the tests.
    values.set<ProjectTemplateClient>({.createDirectory = [](const URL&) {}, .fileExists = [](const URL&) { return false; }});
    values.set<SettingsDatabaseKey>(openSettingsDatabase());
  };
}

// Compares whole entries, not parts of them: "openDocuments" is not found in a record that holds
// just "openDocuments /a.jpg". It serves for log messages too, which must then be given in full.
bool contains(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The transfer the window shows when asked for it from `project`'s window.
TransferToProjectFeature::State shownTransfer(const std::shared_ptr<Calls>& calls, CatalogProject::ID project) {
  // The state is made under the same fakes as the store's, so that what its construction reads
  // from the dependencies agrees with what the reducer read. Making it must add nothing to
  // `calls`, since the tests that use it compare the whole record afterwards.
  return withDependencies(prepared(calls), [&] {
    return TransferToProjectFeature::State(
        Handoff::toProject(project), std::nullopt,
        TransferFeature::State(FileKindFilter::defaultFilter(), SharedReader<std::vector<SettingsOption>>::constant({})));
  });
}

// Runs the launch with no document open and with two. With none, the sequence is count, projects
// window, updater; with two, the window drops out and the updater still follows the count.
TEST(AppFeature, LaunchWithDocumentsOpenSkipsTheProjectsWindowButStartsEverythingElse) {
  for (int documents : {0, 2}) {
    auto calls = std::make_shared<Calls>();
    // Stands before the send, so that it is in place when the launch writes the messages looked
    // for below.
    LogCapture log;
    TestStore<F> store(withDependencies(prepared(calls, documents), [] { return F::State(); }), F{},
                       prepared(calls, documents));
    // The closure describes the whole change of state expected from this action. The store
    // compares exhaustively unless told otherwise, so any further change would fail the test.
    store.send(F::applicationWillFinishLaunching{}, [](F::State& s) { s.launchSetsUpSettingsDefaults = true; });
    // Waits for the launch's effects to end. The record and the settings table read below are
    // complete only after that.
    store.finish();
    auto made = calls->taken();
    // The sequence's own order; the four services run beside it.
    std::vector<std::string> sequence;
    // Keeps the three calls whose order is fixed. The calls of the services may fall anywhere
    // between them, so comparing the whole record would make the result depend on timing.
    for (const auto& call : made) {
      if (call == "openDocumentsCount" || call == "openProjectsWindow" || call == "startUpdater") {
        sequence.push_back(call);
      }
    }
    if (documents == 0) {
      EXPECT_EQ(sequence, (std::vector<std::string>{"openDocumentsCount", "openProjectsWindow", "startUpdater"}));
      EXPECT_TRUE(contains(log.messages("PhotoEditor", "AppFeature"), "Opening projects window at app start"));
    } else {
      EXPECT_EQ(sequence, (std::vector<std::string>{"openDocumentsCount", "startUpdater"}));
      EXPECT_TRUE(contains(log.messages("PhotoEditor", "AppFeature"),
                           "Found 2 documents open at launch, not opening projects window"));
    }
    for (const char* service : {"cacheBudget.run", "catalogSync.run", "pathBindings.run", "configurations.run"}) {
      EXPECT_TRUE(contains(made, service)) << service;
    }
    // The settings defaults were seeded: a default template exists now.
    const auto& settings = store.dependencies().get<SettingsDatabaseKey>();
    // Exactly one row: seeding that did not run would give 0, and seeding that ran twice and added
    // a row each time would give 2.
    EXPECT_EQ(settings.read([](Connection& c) { return c.fetchOne<int>("SELECT count(*) FROM projectTemplates"); }),
              1);
  }
}

// Documents named at launch open beside the launch sequence: one not yet
// open when the sequence counts them keeps the projects window shut too.
TEST(AppFeature, ALaunchNamingDocumentsNotYetOpenSkipsTheProjectsWindow) {
  // The client reports 0 open documents here, which alone would open the projects window, as the
  // test above shows. What keeps it shut is the `true` sent with the launch action.
  auto calls = std::make_shared<Calls>();
  LogCapture log;
  TestStore<F> store(withDependencies(prepared(calls, 0), [] { return F::State(); }), F{}, prepared(calls, 0));
  store.send(F::applicationWillFinishLaunching{true}, [](F::State& s) { s.launchSetsUpSettingsDefaults = true; });
  store.finish();
  const auto made = calls->taken();
  // The flag does not cut the sequence short: the documents are still counted and the updater
  // still starts.
  EXPECT_TRUE(contains(made, "openDocumentsCount"));
  EXPECT_FALSE(contains(made, "openProjectsWindow"));
  EXPECT_TRUE(contains(made, "startUpdater"));
  EXPECT_FALSE(contains(log.messages("PhotoEditor", "AppFeature"), "Opening projects window at app start"));
}

TEST(AppFeature, ApplicationAndMenuActionsReachTheClient) {
  auto calls = std::make_shared<Calls>();
  TestStore<F> store(withDependencies(prepared(calls), [] { return F::State(); }), F{}, prepared(calls));
  store.send(F::applicationDidFinishLaunching{});
  // Read before the other actions are sent, so that a call made by this one could not hide among
  // theirs.
  EXPECT_TRUE(calls->taken().empty());

  // An empty list is passed on and not dropped: it accounts for the bare "openDocuments" at the
  // head of the record expected below.
  store.send(F::applicationOpenURLs{{}});
  store.send(F::applicationOpenURLs{{URL::fileURL("/a.jpg", false), URL::fileURL("/b.jpg", false)}});
  store.send(F::openSettingsButtonTapped{});
  store.send(F::checkForUpdatesButtonTapped{});
  store.finish();
  EXPECT_EQ(calls->taken(), (std::vector<std::string>{"openDocuments", "openDocuments /a.jpg /b.jpg",
                                                      "openSettingsWindow", "checkForUpdates"}));
}

// The request goes round in a circle: the application asks the client for the current project,
// sends the transfer window's feature an action with that identifier, and has the client open the
// window. The second half asks on behalf of a camera card and expects the same two calls.
TEST(AppFeature, ATransferRequestFromAProjectWindowRunsTheMenuItemsThreeSteps) {
  auto calls = std::make_shared<Calls>();
  TestStore<F> store(withDependencies(prepared(calls), [] { return F::State(); }), F{}, prepared(calls));
  const auto project = CatalogProject::ID(UUID::fromInteger(7));
  store.send(F::openTransferButtonTapped{});
  // This action comes from an effect, not from the test, and carries the identifier the fake
  // client answered. The transfer shown is then one for that project.
  store.receive(F::transfer{TransferWindowFeature::openRequestedByUser{project}},
                [&](F::State& s) { s.transfer->transfer = shownTransfer(calls, project); });
  store.finish();
  EXPECT_EQ(calls->taken(), (std::vector<std::string>{"currentProjectCatalogId", "openTransferWindow"}));

  // The transfer shown keeps its hand-off.
  store.send(F::transfer{TransferWindowFeature::delegate{TransferWindowFeature::Delegate::didRequestOpenForCameraCard{}}});
  // No closure is given, so the store expects the state to stay as it is: a new transfer put in
  // place of the one shown would fail here.
  store.receive(F::transfer{TransferWindowFeature::openRequestedByCameraCard{project}});
  store.finish();
  EXPECT_EQ(calls->taken(), (std::vector<std::string>{"currentProjectCatalogId", "openTransferWindow"}));
}

TEST(AppFeature, AFailedHandoffIsOneIssueAndOneFailureResult) {
  auto calls = std::make_shared<Calls>();
  TestStore<F> store(withDependencies(prepared(calls), [] { return F::State(); }), F{}, prepared(calls));
  const UUID transferId = UUID::fromInteger(3);
  // Has to exist before the action is sent, since the issue is reported while the effect runs.
  // `matched()` then tells how many issues carried this text.
  ExpectedIssues issues("ensureProjectForHandoff failed");
  store.send(F::transfer{TransferWindowFeature::delegate{TransferWindowFeature::Delegate::didRequestProjectForHandoff{
      transferId, TransferHandoff{TransferHandoff::importIntoNewProject{"Trip"}}}}});
  // The text is that of the exception thrown by `recordingClient`. The error reaches the window as
  // a value, together with the `transferId` of the request, so that the answer can be matched to
  // the transfer that asked.
  const auto failure = TransferWindowFeature::HandoffResult::failure("no projects folder");
  store.receive(F::transfer{TransferWindowFeature::projectReadyForHandoff{transferId, failure}});
  store.finish();
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_EQ(calls->taken(), (std::vector<std::string>{"ensureProjectForHandoff"}));
}

TEST(AppFeature, ACancelledNamingPromptIsAnAnswerWithoutIssue) {
  auto calls = std::make_shared<Calls>();
  // `base` runs first because it sets an AppClient of its own: run after the replacement, it would
  // put back the client that throws an ordinary error. The same function then serves both the
  // state and the store.
  auto prepare = [base = prepared(calls), calls](DependencyValues& values) {
    base(values);
    auto client = recordingClient(calls);
    client.ensureProjectForHandoff = [](const TransferHandoff&) -> ProjectDatabaseReference {
      // The type of the exception makes the difference: this one becomes `cancelledByUser`, while
      // the runtime_error of the test before becomes `failure` and is reported as an issue.
      throw UserCancelledError();
    };
    values.set<AppClient>(client);
  };
  TestStore<F> store(withDependencies(prepare, [] { return F::State(); }), F{}, prepare);
  const UUID transferId = UUID::fromInteger(3);
  store.send(F::transfer{TransferWindowFeature::delegate{TransferWindowFeature::Delegate::didRequestProjectForHandoff{
      transferId, TransferHandoff{TransferHandoff::importIntoNewProject{"Trip"}}}}});
  store.receive(F::transfer{TransferWindowFeature::projectReadyForHandoff{
      transferId, TransferWindowFeature::HandoffResult::cancelledByUser("The operation was cancelled.")}});
  store.finish();
}

TEST(AppFeature, PreparedStorageWithNoTransferShownClosesAbandonedWatchesWithAnEmptySet) {
  auto calls = std::make_shared<Calls>();
  TestStore<F> store(withDependencies(prepared(calls), [] { return F::State(); }), F{}, prepared(calls));
  // No transfer is on show in a new state, so the set of running transfers handed to the client is
  // empty. The action brings no change of state and no further action.
  store.send(F::projectStoragePrepared{ProjectDatabaseReference(URL::fileURL("/P/Project.sqlite", false))});
  store.finish();
  EXPECT_EQ(calls->taken(), (std::vector<std::string>{"closeAbandonedTransferWatches /P/Project.sqlite 0"}));
}

// The dependencies of `prepared`, with `preferences` as the user's.
std::function<void(DependencyValues&)> preparedWith(const std::shared_ptr<Calls>& calls,
                                                   std::shared_ptr<UserPreferences> preferences) {
  // The preferences are shared, not copied: what an effect of the store writes can be read
  // afterwards by applying this function again, as the tests below do with
  // `isOnboardingPending()`.
  return [base = prepared(calls), preferences](DependencyValues& values) {
    base(values);
    values.set<UserPreferencesKey>(preferences);
  };
}

// With the preference pending, a launch without documents closes what is open and shows the flow;
// a launch that names documents does neither and leaves the preference as it was.
TEST(AppFeature, APendingFirstRunStartsAtLaunchUnlessDocumentsOpen) {
  for (bool opensDocuments : {false, true}) {
    auto calls = std::make_shared<Calls>();
    auto preferences = UserPreferences::inMemory();
    // The preference is stored as text, and it is set before the state is made, so that state and
    // launch alike find it.
    preferences->setText(kOnboardingPendingPreference, "true");
    TestStore<F> store(withDependencies(preparedWith(calls, preferences), [] { return F::State(); }), F{},
                       preparedWith(calls, preferences));
    // A run puts a fresh flow in place and the launch seeds the settings;
    // what matters here is what the shell was asked to do.
    store.setExhaustivity(Exhaustivity::off);
    // No closure describes the change of state, which is accepted because the comparison has been
    // relaxed for this store.
    store.send(F::applicationWillFinishLaunching{opensDocuments});
    store.finish();
    const auto made = calls->taken();
    // Both calls are expected in the round where `opensDocuments` is false, and neither in the
    // other. Their presence is checked, not their order.
    EXPECT_EQ(contains(made, "closeAll"), !opensDocuments);
    EXPECT_EQ(contains(made, "showOnboarding"), !opensDocuments);
    // The flow takes the projects window's place; documents named at launch
    // keep it shut.
    EXPECT_FALSE(contains(made, "openProjectsWindow"));
    // The first-run defaults are written either way.
    const auto& settings = store.dependencies().get<SettingsDatabaseKey>();
    EXPECT_EQ(settings.read([](Connection& c) { return c.fetchOne<int>("SELECT count(*) FROM projectTemplates"); }),
              1);
    // Only the end of a run clears it: a launch with documents owes it still.
    EXPECT_TRUE(withDependencies(preparedWith(calls, preferences), [] { return isOnboardingPending(); }));
  }
}

TEST(AppFeature, NoFirstRunWithoutThePendingPreference) {
  for (const char* stored : {"", "false"}) {
    auto calls = std::make_shared<Calls>();
    auto preferences = UserPreferences::inMemory();
    // `*stored` is the first character, so a string without any skips the call and leaves the
    // preference absent. Absent and "false" are thereby two separate cases, and both must lead to
    // the projects window.
    if (*stored) preferences->setText(kOnboardingPendingPreference, stored);
    TestStore<F> store(withDependencies(preparedWith(calls, preferences), [] { return F::State(); }), F{},
                       preparedWith(calls, preferences));
    store.send(F::applicationWillFinishLaunching{}, [](F::State& s) { s.launchSetsUpSettingsDefaults = true; });
    store.finish();
    const auto made = calls->taken();
    EXPECT_FALSE(contains(made, "showOnboarding")) << stored;
    EXPECT_TRUE(contains(made, "openProjectsWindow")) << stored;
  }
}

TEST(AppFeature, FinishingTheOnboardingClosesItThenOpensWhatWasAskedFor) {
  for (bool createProject : {true, false}) {
    auto calls = std::make_shared<Calls>();
    auto preferences = UserPreferences::inMemory();
    preferences->setText(kOnboardingPendingPreference, "true");
    // The state is made apart from the store so that the flow can be put on its last page before
    // the store takes it over. Moving it in means that `state` is not to be used afterwards.
    auto state = withDependencies(preparedWith(calls, preferences), [] { return F::State(); });
    state.onboarding.destination = FinishedFeature::State{true};
    TestStore<F> store(std::move(state), F{}, preparedWith(calls, preferences));
    // Both arms are wrapped in `Action` because the conditional operator needs one common type.
    // The button chosen decides the flag that `didFinish` brings back: true for creating a
    // project, false for skipping.
    const auto button = createProject ? FinishedFeature::Action{FinishedFeature::createProjectButtonTapped{}}
                                      : FinishedFeature::Action{FinishedFeature::skipButtonTapped{}};
    store.send(F::onboarding{OnboardingFeature::destination{OnboardingFeature::Destination::finished{button}}});
    store.receive(F::onboarding{OnboardingFeature::delegate{OnboardingFeature::Delegate::didFinish{createProject}}});
    store.finish();
    // The order counts: the flow's window is hidden first, then an untitled document or the
    // projects window opens. The whole record is compared, so opening both would fail.
    EXPECT_EQ(calls->taken(), (std::vector<std::string>{"hideOnboarding", createProject ? "openUntitledDocument"
                                                                                         : "openProjectsWindow"}));
    // The next launch shows no flow.
    EXPECT_FALSE(withDependencies(preparedWith(calls, preferences), [] { return isOnboardingPending(); }));
  }
}

TEST(AppFeature, SettingsRequestsOfTheTransferWindowFollowTheirLinkThenShowTheWindow) {
  auto calls = std::make_shared<Calls>();
  TestStore<F> store(withDependencies(prepared(calls), [] { return F::State(); }), F{}, prepared(calls));
  store.send(F::transfer{TransferWindowFeature::delegate{TransferWindowFeature::Delegate::didRequestEditPreset{}}});
  SettingsFeature::DeepLink link{SettingsFeature::DeepLink::editTransferPreset{}};
  // The request first turns into a link for the settings feature, which selects the section. The
  // link then sends an action of its own to the transfer pane, received next without a change of
  // state.
  store.receive(F::settings{SettingsFeature::requestDeepLink{link}}, [&](F::State& s) {
    s.settings->selection = SettingsFeature::Section::transfer;
  });
  store.receive(F::settings{SettingsFeature::transfer{TransferPresetListFeature::editPresetDeepLinkRequested{}}});
  store.finish();
  EXPECT_EQ(calls->taken(), (std::vector<std::string>{"openSettingsWindow"}));
}

// Every request of a project window, as its document forwards it: settings
// requests follow their link and then show the window, identifiers (an
// absent one too) passing unchanged; the transfer request runs the menu
// item's own action; the rest are one call of the client.
TEST(AppFeature, AProjectWindowsRequestsReachWhatTheApplicationDoes) {
  using D = ProjectFeature::Delegate;
  using Link = SettingsFeature::DeepLink;
  using Section = SettingsFeature::Section;
  // The two numbers differ, so an identifier handed on from the wrong request would show in the
  // comparison.
  const UUID preset = UUID::fromInteger(11);
  const UUID source = UUID::fromInteger(12);
  // One request and what must follow from it. A case with a `link` expects the settings feature to
  // be asked first, one with `throughTransferMenuItem` expects the menu item's action, and the
  // others expect just their `calls`.
  struct Case {
    D message;
    std::optional<Link> link;  // the settings request made, with the section it shows
    // Read just for cases that have a link; in the others the value is there to fill its place,
    // since the later members are given by position.
    Section section = Section::projects;
    bool throughTransferMenuItem = false;
    std::vector<std::string> calls;
  };
  // Requests with an optional identifier stand here twice, once with it and once without, so that
  // an absent one is seen to arrive as absent.
  const std::vector<Case> cases = {
      {{D::didRequestEditExportPreset{preset}}, Link{Link::editExportPreset{ExportPreset::ID(preset)}},
       Section::exports, false, {"openSettingsWindow"}},
      {{D::didRequestEditExportPreset{std::nullopt}}, Link{Link::editExportPreset{std::nullopt}}, Section::exports,
       false, {"openSettingsWindow"}},
      {{D::didRequestEditImportSource{source}}, Link{Link::editImportSource{ImportSource::ID(source)}},
       Section::imports, false, {"openSettingsWindow"}},
      {{D::didRequestEditImportSource{std::nullopt}}, Link{Link::editImportSource{std::nullopt}}, Section::imports,
       false, {"openSettingsWindow"}},
      {{D::didRequestOpenProject{URL::fileURL("/Photos/Trip", true)}}, std::nullopt, Section::projects, false,
       {"openDocuments /Photos/Trip"}},
      {{D::didRequestNewExportPreset{}}, Link{Link::newExportPreset{}}, Section::exports, false,
       {"openSettingsWindow"}},
      {{D::didRequestNewProject{}}, std::nullopt, Section::projects, false, {"openUntitledDocument"}},
      {{D::didRequestOpenExportSettings{}}, Link{Link::section{Section::exports}}, Section::exports, false,
       {"openSettingsWindow"}},
      {{D::didRequestOpenKeyboardSettings{}}, Link{Link::section{Section::keyboard}}, Section::keyboard, false,
       {"openSettingsWindow"}},
      {{D::didRequestOpenProjectsWindow{}}, std::nullopt, Section::projects, false, {"openProjectsWindow"}},
      {{D::didRequestOpenTransferWindow{}}, std::nullopt, Section::projects, true,
       {"currentProjectCatalogId", "openTransferWindow"}},
      {{D::didRequestSaveProject{}}, std::nullopt, Section::projects, false, {"saveCurrentProject"}},
  };
  const auto project = CatalogProject::ID(UUID::fromInteger(7));
  for (const auto& c : cases) {
    // Adds the request to the message of any check that fails in this round, as the checks
    // themselves are the same lines for each case.
    SCOPED_TRACE(dumpValue(c.message));
    // A new record and a new store for each case: a section selected or a page opened by one
    // request would otherwise change what the next one starts from.
    auto calls = std::make_shared<Calls>();
    TestStore<F> store(withDependencies(prepared(calls), [] { return F::State(); }), F{}, prepared(calls));
    store.send(F::projectDelegate{c.message});
    if (c.link) {
      store.receive(F::settings{SettingsFeature::requestDeepLink{*c.link}}, [&](F::State& s) {
        s.settings->selection = c.section;
      });
      // The edit and new links then ask their pane.
      std::visit(
          [&](const auto& link) {
            using L = std::decay_t<decltype(link)>;
            // The branches are chosen at compile time because `link.id` does not exist in each
            // kind of link. A link that names just a section matches none of them, and so no
            // action to a pane is expected after it.
            if constexpr (std::is_same_v<L, Link::editExportPreset>) {
              store.receive(F::settings{
                  SettingsFeature::exports{ExportPresetListFeature::editPresetDeepLinkRequested{link.id}}});
            } else if constexpr (std::is_same_v<L, Link::newExportPreset>) {
              // The pane adds "New Preset" and opens its page.
              store.receive(F::settings{SettingsFeature::exports{ExportPresetListFeature::newPresetDeepLinkRequested{}}},
                            [&](F::State& s) { s.settings->exports.path = store.state().settings->exports.path; });
              // The closure above takes the expected path from the store itself, so that
              // comparison says nothing about the path. This count does: exactly one page is open.
              EXPECT_EQ(store.state().settings->exports.path.size(), 1u);
            } else if constexpr (std::is_same_v<L, Link::editImportSource>) {
              store.receive(F::settings{
                  SettingsFeature::imports{ImportSourceListFeature::editSourceDeepLinkRequested{link.id}}});
            }
          },
          c.link->value);
    }
    if (c.throughTransferMenuItem) {
      // Received, not sent: the window's request is turned into the action of the menu item, and
      // from there on the steps are those of the transfer test above.
      store.receive(F::openTransferButtonTapped{});
      store.receive(F::transfer{TransferWindowFeature::openRequestedByUser{project}},
                    [&](F::State& s) { s.transfer->transfer = shownTransfer(calls, project); });
    }
    store.finish();
    EXPECT_EQ(calls->taken(), c.calls);
  }
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Makes the record of a damaged file that was moved: `keptAs` is its path with a suffix added.
// Tests that need a refused or unmoved file change the members afterwards.
SetAsideDatabase setAside(const std::string& name, std::optional<SetAsideDatabase::CarriedOver> carried) {
  SetAsideDatabase database;
  database.path = "/home/p/.local/share/Pelora/" + name;
  database.keptAs = database.path + ".damaged-20260101-100000";
  database.damage = "file is not a database";
  database.contents = "what " + name + " holds";
  database.carriedOver = carried;
  return database;
}

// One alert tells of every database set aside, each named by the full name
// it is kept under; one set aside while it shows joins it, and once it is
// dismissed the next one is told of alone.
TEST(AppFeature, DatabasesSetAsideAreToldOfInOneAlertNamingEachKeptFile) {
  auto calls = std::make_shared<Calls>();
  TestStore<F> store(withDependencies(prepared(calls), [] { return F::State(); }), F{}, prepared(calls));
  // The first number is the rows found and the second those carried over, as the alert's "12 of
  // the 14 rows" shows. The ledger below has 0 of 0, for which the alert says that nothing could
  // be read.
  const auto settings = setAside("Settings.sqlite", SetAsideDatabase::CarriedOver{14, 12, false});
  const auto catalog = setAside("Catalog.sqlite", std::nullopt);
  const auto ledger = setAside("Transfer.sqlite", SetAsideDatabase::CarriedOver{0, 0, false});
  // The expected alert is built by the same function the feature uses, so this shows that list and
  // alert go together. The wording is checked separately below.
  store.send(F::databasesSetAside{{settings, catalog}}, [&](F::State& s) {
    s.setAsideDatabases = {settings, catalog};
    s.alert = setAsideDatabasesAlert(s.setAsideDatabases);
  });
  const auto shown = store.state().alert;
  // Stops the test here if there is no alert, since the lines that follow reach through the
  // optional.
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->title, "Pelora set 2 damaged files aside");
  // The quotation marks are part of the text searched for, so the full name has to stand between
  // them; a shortened or extended one would not be found.
  EXPECT_NE(shown->message.find("\u201c" + settings.keptAs + "\u201d"), std::string::npos) << shown->message;
  EXPECT_NE(shown->message.find("\u201c" + catalog.keptAs + "\u201d"), std::string::npos) << shown->message;
  EXPECT_NE(shown->message.find("12 of the 14 rows"), std::string::npos) << shown->message;
  // Compares the places where the two names begin: the alert keeps the order of the list, settings
  // before catalog.
  EXPECT_LT(shown->message.find(settings.keptAs), shown->message.find(catalog.keptAs));

  store.send(F::databasesSetAside{{ledger}}, [&](F::State& s) {
    s.setAsideDatabases = {settings, catalog, ledger};
    s.alert = setAsideDatabasesAlert(s.setAsideDatabases);
  });
  EXPECT_EQ(store.state().alert->title, "Pelora set 3 damaged files aside");
  // Dismissing empties the list as well as the alert. If the three entries stayed, the next file
  // would be announced as the fourth instead of on its own.
  store.send(F::alert{PresentationAction<F::AlertAction>::dismiss()}, [](F::State& s) {
    s.setAsideDatabases.clear();
    s.alert = std::nullopt;
  });
  store.send(F::databasesSetAside{{ledger}}, [&](F::State& s) {
    s.setAsideDatabases = {ledger};
    s.alert = setAsideDatabasesAlert(s.setAsideDatabases);
  });
  EXPECT_EQ(store.state().alert->title, "Pelora set a damaged file aside");
  EXPECT_EQ(store.state().alert->message.find(settings.keptAs), std::string::npos);
  EXPECT_NE(store.state().alert->message.find("Nothing could be read from it."), std::string::npos);
  store.finish();
  // Telling of the files is a matter of state alone: none of the four actions asks anything of the
  // client.
  EXPECT_TRUE(calls->taken().empty());
}

// A file this process may not use may be sound, and one that could not be
// moved stays where it was: the alert's title calls neither damaged nor set
// aside, whatever else it tells of.
TEST(AppFeature, TheAlertCallsAFileDamagedAndSetAsideOnlyWhenEachItTellsOfIs) {
  auto refused = setAside("Settings.sqlite", SetAsideDatabase::CarriedOver{3, 3, true});
  refused.damage = "Pelora may not write to it, as it belongs to \u201croot\u201d";
  // This flag marks a file that could not be used, as opposed to one found damaged, and is enough
  // to change the title even though the file was moved under another name.
  refused.refused = true;
  auto kept = setAside("Catalog.sqlite", std::nullopt);
  // A kept name equal to the path stands for a file that was not moved; the reason is given beside
  // it.
  kept.keptAs = kept.path;
  kept.notMovedBecause = "Pelora may not write to its folder \u201c/home/p/.local/share/Pelora\u201d";
  const auto damaged = setAside("Transfer.sqlite", std::nullopt);
  struct Case {
    std::vector<SetAsideDatabase> databases;
    std::string title;
  };
  // One refused or unmoved file is enough to change the title for all: damaged alone is "set
  // aside", while damaged with refused becomes "replaced 2 databases". The number counts the whole
  // list, and a single file has a wording without a number.
  const std::vector<Case> cases{
      {{damaged}, "Pelora set a damaged file aside"},
      {{refused}, "Pelora replaced a database it could not use"},
      {{kept}, "Pelora replaced a database it could not use"},
      {{damaged, refused}, "Pelora replaced 2 databases it could not use"},
      {{damaged, kept, refused}, "Pelora replaced 3 databases it could not use"},
  };
  // The title is worked out from the list alone, so the function is called directly, with neither
  // store nor fakes.
  for (const Case& c : cases) EXPECT_EQ(setAsideDatabasesAlert(c.databases).title, c.title);
}

}  // namespace
}  // namespace pelora
