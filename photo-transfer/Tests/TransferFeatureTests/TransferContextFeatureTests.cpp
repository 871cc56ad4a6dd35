// The transfer context with the test store: trimmed tags, the remembered
// suggestion and Tab, and the next step chosen in the application dialog.
#include <gtest/gtest.h>

#include <fstream>

#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"
#include "TransferFeature/TransferContextFeature.h"
#include "TransferFeature/TransferPreferenceKeys.h"

namespace pelora {
namespace {

using F = TransferContextFeature;

TEST(TransferContextTest, TagsAreTrimmedOnlyInTheContext) {
  F::State state;
  state.tags = "  Harbour  trip \n";
  EXPECT_EQ(state.context().tags, "Harbour  trip");
  state.tags = " \n ";
  EXPECT_EQ(state.context().tags, std::nullopt);
  EXPECT_TRUE(state.isTagsMissing());
  lastUsedTransferTags().set("Harbour");
  EXPECT_EQ(state.suggestedTags(), std::nullopt) << "a blank field is not an empty one";
  EXPECT_EQ(F::State(TransferContext{}).nextStep, std::nullopt);
}

TEST(TransferContextTest, AnEmptyFieldOffersTheLastTagsAndTabTakesThem) {
  lastUsedTransferTags().set("Harbour");
  F::State state;
  EXPECT_EQ(state.tagsPlaceholder(), "Harbour (press tab to use)");
  F{}.reduce(state, F::suggestedTagsAccepted{});
  EXPECT_EQ(state.tags, "Harbour");
  EXPECT_EQ(state.tagsPlaceholder(), "Enter tags for the images");
  // With nothing remembered Tab changes nothing.
  lastUsedTransferTags().set(std::nullopt);
  F::State fresh;
  EXPECT_EQ(fresh.tagsPlaceholder(), "Enter tags for the images");
  F{}.reduce(fresh, F::suggestedTagsAccepted{});
  EXPECT_EQ(fresh.tags, "");
}

TEST(TransferContextTest, TheChosenApplicationBecomesTheNextStep) {
  auto app = URL::fileURL("/usr/share/applications/phototool.desktop", false);
  TestStore<F> store(F::State{});
  store.send(F::nextStepChanged{TransferNextStep::reveal()}, [](F::State& s) { s.nextStep = TransferNextStep::reveal(); });
  store.send(F::chooseApplicationButtonTapped{}, [](F::State& s) { s.isChoosingApplication = true; });
  store.send(F::applicationImporterResponse{F::ImporterResult::success({})}, [](F::State& s) { s.isChoosingApplication = false; });
  store.send(F::chooseApplicationButtonTapped{}, [](F::State& s) { s.isChoosingApplication = true; });
  {
    ExpectedIssues issues("application importer");
    store.send(F::applicationImporterResponse{F::ImporterResult::failure("The folder is gone.")},
               [](F::State& s) { s.isChoosingApplication = false; });
  }
  store.send(F::chooseApplicationButtonTapped{}, [](F::State& s) { s.isChoosingApplication = true; });
  store.send(F::applicationImporterResponse{F::ImporterResult::success({app, URL::fileURL("/x.desktop", false)})},
             [&](F::State& s) {
               s.isChoosingApplication = false;
               s.nextStep = TransferNextStep::open(app);
             });
  store.send(F::isChoosingApplication{false});
  store.send(F::nextStepChanged{std::nullopt}, [](F::State& s) { s.nextStep.reset(); });
}

TEST(TransferContextTest, TheApplicationIsNamedByItsEntry) {
  pelora::testing::TemporaryDirectory temporary;
  auto entry = temporary.path() / "org.example.PhotoTool.desktop";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Photo Tool\nName[de]=Fotowerkzeug\n"
                          "[Desktop Action New]\nName=New Window\n";
  EXPECT_EQ(F::applicationName(URL::fileURL(entry.string(), false)), "Photo Tool");
  EXPECT_EQ(F::applicationName(URL::fileURL((temporary.path() / "Viewer.desktop").string(), false)), "Viewer");
  EXPECT_EQ(F::applicationName(URL::fileURL("/opt/Photo Tool.app", true)), "Photo Tool");
}

}  // namespace
}  // namespace pelora
