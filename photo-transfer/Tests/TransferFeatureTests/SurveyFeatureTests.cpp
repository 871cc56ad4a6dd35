// The survey with the test store (requests, toggles, responses, camera
// progress) and the selection of files in its grid.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "TransferFeature/SurveyFeature.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/TransferClient.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

const SourceRoot kCard = SourceRoot::folder(RootURL::fromFileSystemPath("/media/jo/CARD"));

// File i has a size of 100 * (i + 1), so files 0, 1 and 2 have 100, 200 and 300 bytes. The name
// depends on i alone, which makes equal indexes give equal files on the same root.
SourceFile fileAt(int i, const SourceRoot& root = kCard) {
  return {root, *RelativeURL::fromPath("DCIM/IMG_" + std::to_string(i) + ".RAF"), 100 * (i + 1), std::nullopt};
}
// Always on the default card, so it matches surveys made without another root and not those of a
// camera.
URL urlOf(int i) { return fileAt(i).url(); }
// Just the included files are filled in; the other lists stay empty, so any excluded file seen
// later was put there by the selection.
SourceSurvey surveyOf(std::vector<int> included, const SourceRoot& root = kCard) {
  std::vector<SourceFile> files;
  for (int i : included) files.push_back(fileAt(i, root));
  return SourceSurvey(root, std::move(files), {}, {}, {});
}

SurveyFeature::State stateFor(const SourceRoot& source = kCard, FileKindFilter kinds = FileKindFilter::defaultFilter()) {
  return SurveyFeature::State(source, std::move(kinds), {RootURL::fromFileSystemPath("/media/jo/Backup")}, Shared<bool>(true));
}

// A transfer client whose survey answers `surveyOf({0, 1, 2})` (after a
// second on the test clock when `slow`) and records each request.
struct Surveys {
  // Both members are shared pointers so that the client's closure and the test work on the same
  // list of requests.
  std::shared_ptr<std::vector<SurveyRequest>> requests = std::make_shared<std::vector<SurveyRequest>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::function<void(DependencyValues&)> prepare(bool slow = false, bool fails = false) {
    // The pointers are captured by themselves, not through this, so the closure stays valid
    // wherever the Surveys object goes.
    return [requests = requests, mutex = mutex, slow, fails](DependencyValues& values) {
      auto client = TransferClient::testValue();
      client.survey = [=](const SurveyRequest& request, const TransferClient::Ledger&) {
        {
          // The lock is held for the recording alone. Holding it through the sleep below would
          // block a second survey and any call of taken().
          std::lock_guard lock(*mutex);
          // Recorded before the sleep or the failure, so a request that is cancelled or fails
          // still appears in taken().
          requests->push_back(request);
        }
        if (slow) dependency<ContinuousClockKey>()->sleep(1s);
        if (fails) throw std::runtime_error("The folder cannot be read.");
        // The answer uses the root that was asked for, so a camera request gets files on the
        // camera and not on kCard.
        return surveyOf({0, 1, 2}, request.source);
      };
      values.set<TransferClient>(client);
    };
  }
  // Returns a copy made under the lock, so the caller can look through it while surveys may still
  // be adding requests.
  std::vector<SurveyRequest> taken() const {
    std::lock_guard lock(*mutex);
    return *requests;
  }
};

TEST(SurveyFeatureTest, TheRequestTakesTheKindsThePreferencesAllow) {
  auto state = stateFor();
  // Nothing stored: RAW and camera-rendered files both.
  EXPECT_EQ(state.surveyRequest().kinds, FileKindFilter::defaultFilter());
  EXPECT_TRUE(state.isRAWIncluded());
  EXPECT_TRUE(state.isImageIncluded());
  // A new state counts as surveying before any request is sent, since it has neither a survey nor
  // a failure yet.
  EXPECT_TRUE(state.isSurveying());
  EXPECT_EQ(state.totalFileCount(), 0);

  // Kinds without RAW: turning RAW off is stored but changes no request.
  const FileKindFilter imagesOnly{{FileKind::image}, {FileKind::image}};
  Surveys surveys;
  TestStore<SurveyFeature> store(stateFor(kCard, imagesOnly), SurveyFeature{}, surveys.prepare());
  store.send(SurveyFeature::isRAWToggled{false}, [](SurveyFeature::State& s) { s.includesRAW.set(false); });
  // The response is matched by its type alone; the closure states what it must do to the state.
  store.receive<SurveyFeature::surveyResponse>([](SurveyFeature::State& s) { s.selection.setSurvey(surveyOf({0, 1, 2})); });
  store.receive(SurveyFeature::delegate{SurveyFeature::Delegate::didCompleteSurvey{surveyOf({0, 1, 2})}});
  // The toggle still starts a survey, and its request carries the kinds unchanged.
  EXPECT_EQ(surveys.taken().front().kinds, imagesOnly);
  EXPECT_FALSE(store.state().isRAWIncluded());
  EXPECT_EQ(store.state().totalFileCount(), 3);
}

TEST(SurveyFeatureTest, TwoTogglesDeliverOnlyTheSecondSurvey) {
  Surveys surveys;
  // The slow client keeps the first survey asleep when the second toggle arrives, which is what
  // allows it to be replaced.
  TestStore<SurveyFeature> store(stateFor(), SurveyFeature{}, surveys.prepare(/*slow=*/true));
  store.send(SurveyFeature::isRAWToggled{false}, [](SurveyFeature::State& s) { s.includesRAW.set(false); });
  store.send(SurveyFeature::isIncrementalToggled{false}, [](SurveyFeature::State& s) { s.isIncremental.set(false); });
  store.advance(1s);
  store.receive<SurveyFeature::surveyResponse>([](SurveyFeature::State& s) { s.selection.setSurvey(surveyOf({0, 1, 2})); });
  store.receive<SurveyFeature::delegate>();
  const auto requests = surveys.taken();
  // Both requests were taken although one response arrived: replacing a survey drops its answer,
  // not the record of it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].isIncremental);
  // The second request also carries the first toggle, because it is built from the state at that
  // time: RAW off leaves just image.
  EXPECT_EQ(requests[1].kinds.include, std::set<FileKind>{FileKind::image});
}

TEST(SurveyFeatureTest, ACamerasProgressLastsUntilTheSurveyAnswers) {
  Surveys surveys;
  auto [progress, feed] = AsyncStream<CameraListingProgress>::makeStream();
  // A second handle on the stream's sending side, kept to the end of the test so that the stream
  // is not closed by losing its last sender.
  auto keepOpen = std::make_shared<AsyncStream<CameraListingProgress>::Continuation>(feed);
  auto stream = std::make_shared<AsyncStream<CameraListingProgress>>(std::move(progress));
  const SourceRoot camera = SourceRoot::camera({"cam-1", std::nullopt});
  TestStore<SurveyFeature> store(stateFor(camera), SurveyFeature{}, [&](DependencyValues& values) {
    surveys.prepare(/*slow=*/true)(values);
    auto client = SourceCameraClient::testValue();
    // The stream is moved out, so this client can serve one call of listingProgress; a second call
    // would get a moved-from stream.
    client.listingProgress = [stream](const std::string&) { return std::move(*stream); };
    values.set<SourceCameraClient>(client);
  });
  // The survey and the progress run on workers between the clock's steps:
  // a loaded machine can keep them busy past the default second.
  store.setTimeout(std::chrono::seconds(10));
  // Sent before the task starts listening, so the value has to wait in the stream until then.
  feed.yield(CameraListingProgress{50, 200});
  store.send(SurveyFeature::task{});
  store.receive(SurveyFeature::cameraListingProgressChanged{CameraListingProgress{50, 200}},
                [](SurveyFeature::State& s) { s.cameraListingProgress = CameraListingProgress{50, 200}; });
  // The survey's sleep ends here and not earlier, which leaves room for the progress to be
  // received first.
  store.advance(1s);
  store.receive<SurveyFeature::surveyResponse>([&](SurveyFeature::State& s) {
    s.selection.setSurvey(surveyOf({0, 1, 2}, camera));
    // The answer and the removal of the progress belong to one step, so the state never shows a
    // finished survey with a running count.
    s.cameraListingProgress.reset();
  });
  store.receive<SurveyFeature::delegate>();
  // The progress run was cancelled with the answer: nothing more arrives.
  feed.yield(CameraListingProgress{60, 200});
  store.finish();
  (void)keepOpen;
}

TEST(SurveyFeatureTest, AFailureKeepsThePicksAndAResultIsToldWhole) {
  Surveys failing;
  auto initial = stateFor();
  initial.selection.setSurvey(surveyOf({0, 1, 2}));
  // One file is picked before the store starts, so the test can follow that pick through a failure
  // and then through a success.
  initial.selection.click(urlOf(1));
  {
    TestStore<SurveyFeature> store(initial, SurveyFeature{}, failing.prepare(false, /*fails=*/true));
    // Starting a survey clears the old result at once, but not the picked URLs.
    store.send(SurveyFeature::task{}, [](SurveyFeature::State& s) { s.selection.setSurvey(std::nullopt); });
    store.receive<SurveyFeature::surveyResponse>([](SurveyFeature::State& s) { s.failure = "The folder cannot be read."; });
    EXPECT_EQ(store.state().selection.urls.size(), 1u);
    // The survey is still missing, yet the failure ends the surveying state, so a view would not
    // wait for ever.
    EXPECT_FALSE(store.state().isSurveying());
  }
  // An equal list of destinations still surveys again; the answer keeps
  // the pick, and the form hears the whole survey, not the picked part.
  Surveys surveys;
  TestStore<SurveyFeature> store(initial, SurveyFeature{}, surveys.prepare());
  store.send(SurveyFeature::destinationsChanged{initial.destinations}, [](SurveyFeature::State& s) { s.selection.setSurvey(std::nullopt); });
  store.receive<SurveyFeature::surveyResponse>([](SurveyFeature::State& s) { s.selection.setSurvey(surveyOf({0, 1, 2})); });
  store.receive(SurveyFeature::delegate{SurveyFeature::Delegate::didCompleteSurvey{surveyOf({0, 1, 2})}});
  ASSERT_TRUE(store.state().current());
  // current() narrows the survey to the pick, file 1, while the delegate action above carried
  // files 0, 1 and 2.
  EXPECT_EQ(store.state().current()->included, std::vector<SourceFile>{fileAt(1)});
  store.send(SurveyFeature::gridBackgroundClicked{}, [](SurveyFeature::State& s) { s.selection.clear(); });
  // With no picks, current() is the whole survey again: an empty selection means everything, not
  // nothing.
  EXPECT_EQ(store.state().current(), store.state().survey());
}

// Runs a table of clicks and new surveys on one selection, then checks what part of the survey the
// picks leave to transfer.
TEST(SurveySelectionTest, ClicksAndSurveys) {
  struct Step {
    const char* what;
    std::function<void(SurveySelection&)> apply;
    // The picks expected after the step, as file numbers; anchor is the file from which the next
    // shift click measures its range.
    std::set<int> picked;
    std::optional<int> anchor;
  };
  auto click = [](int i) { return [i](SurveySelection& s) { s.click(urlOf(i)); }; };
  auto command = [](int i) { return [i](SurveySelection& s) { s.commandClick(urlOf(i)); }; };
  auto shift = [](int i) { return [i](SurveySelection& s) { s.shiftClick(urlOf(i)); }; };
  auto survey = [](std::vector<int> included) {
    return [included](SurveySelection& s) { s.setSurvey(surveyOf(included)); };
  };
  // The steps build on each other, so their order matters. For example, a click on 2 followed by a
  // shift click on 4 picks 2, 3 and 4 and leaves the anchor at 2.
  const std::vector<Step> steps = {
      {"shift without an anchor clicks", shift(2), {2}, 2},
      {"shift down adds the range", shift(4), {2, 3, 4}, 2},
      {"shift up adds, keeps the rest", shift(0), {0, 1, 2, 3, 4}, 2},
      {"command unpicks and moves the anchor", command(3), {0, 1, 2, 4}, 3},
      {"shift from the unpicked anchor picks it again", shift(3), {0, 1, 2, 3, 4}, 3},
      {"clear", [](SurveySelection& s) { s.clear(); }, {}, std::nullopt},
      {"click an excluded file", click(9), {9}, 9},
      {"shift on a file not included clicks", shift(8), {8, 9}, 8},
      {"a new survey trims picks and anchor", survey({0, 1, 2, 3, 5}), {}, std::nullopt},
      {"click", click(5), {5}, 5},
      {"the anchor's file goes: shift clicks", survey({0, 1, 2, 3}), {}, std::nullopt},
      {"shift on the anchor itself", [](SurveySelection& s) { s.click(urlOf(1)); s.shiftClick(urlOf(1)); }, {1}, 1},
  };
  SurveySelection selection;
  // Files 0 to 4 are included at the start, which is why 8 and 9 in the later steps stand for
  // files outside the survey.
  selection.setSurvey(surveyOf({0, 1, 2, 3, 4}));
  for (const auto& step : steps) {
    step.apply(selection);
    std::unordered_set<URL> expected;
    for (int i : step.picked) expected.insert(urlOf(i));
    EXPECT_EQ(selection.urls, expected) << step.what;
    // The anchor is compared after each step as well, since a wrong one would not show in the
    // picks until a later shift click.
    EXPECT_EQ(selection.anchor, step.anchor ? std::optional<URL>(urlOf(*step.anchor)) : std::nullopt) << step.what;
  }

  // All but one picked: that one stands last among the excluded files and
  // the photo positions count without it.
  selection.setSurvey(surveyOf({0, 1, 2}));
  selection.clear();
  EXPECT_EQ(selection.current, selection.survey);
  selection.click(urlOf(0));
  selection.click(urlOf(2));
  ASSERT_TRUE(selection.current);
  // Picking 0 and 2 out of three moves file 1 to the excluded ones.
  EXPECT_EQ(selection.current->included, (std::vector<SourceFile>{fileAt(0), fileAt(2)}));
  EXPECT_EQ(selection.current->excluded.back(), fileAt(1));
  // File 2 is third in the survey but second of those picked, and positions start at 1.
  EXPECT_EQ(selection.current->photoPosition(fileAt(2)), 2);
  // No survey: picks stay, nothing to transfer.
  selection.setSurvey(std::nullopt);
  EXPECT_FALSE(selection.current);
  EXPECT_EQ(selection.urls.size(), 2u);
}

}  // namespace
}  // namespace pelora
