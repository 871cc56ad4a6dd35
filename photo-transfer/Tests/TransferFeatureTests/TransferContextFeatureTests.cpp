// The transfer context with the test store: trimmed tags, the remembered
// suggestion and Tab, and the next step chosen in the application dialog.
#include <gtest/gtest.h>

#include <fstream>

#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "TransferFeature/Clients/NextStepClient.h"
#include "TransferFeature/TransferContextFeature.h"
#include "TransferFeature/TransferPreferenceKeys.h"

namespace pelora {
namespace {


// Checks how the transfer context treats typed tags, remembered tags and the choice of a next
// step. The first tests work on a State directly or pass it to reduce(), while the dialog test
// sends actions through a TestStore and states the change expected from each. Remembered tags live
// in a shared preference outside the State, so tests set them before reading a suggestion. The
// last test reads application names from desktop entries on disk.
TEST(TransferContextTest, TagsAreTrimmedOnlyInTheContext) {
  TransferContextFeature::State state;
  state.tags = "  Harbour  trip \n";
  // Trimming affects the ends only: the two spaces inside the text stay.
  EXPECT_EQ(state.context().tags, "Harbour  trip");
  state.tags = " \n ";
  // Text made of blanks becomes no tags at all in the context, and so counts as missing.
  EXPECT_EQ(state.context().tags, std::nullopt);
  EXPECT_TRUE(state.isTagsMissing());
  lastUsedTransferTags().set("Harbour");
  EXPECT_EQ(state.suggestedTags(), std::nullopt) << "a blank field is not an empty one";
  EXPECT_EQ(TransferContextFeature::State(TransferContext{}).nextStep, std::nullopt);
}

TEST(TransferContextTest, AnEmptyFieldOffersTheLastTagsAndTabTakesThem) {
  lastUsedTransferTags().set("Harbour");
  TransferContextFeature::State state;
  EXPECT_EQ(state.tagsPlaceholder(), "Harbour (press tab to use)");
  TransferContextFeature{}.reduce(state, TransferContextFeature::suggestedTagsAccepted{});
  // Accepting copies the suggestion into the field; the field is then no longer empty, so the
  // placeholder goes back to its plain text.
  EXPECT_EQ(state.tags, "Harbour");
  EXPECT_EQ(state.tagsPlaceholder(), "Enter tags for the images");
  // With nothing remembered Tab changes nothing.
  lastUsedTransferTags().set(std::nullopt);
  // A new state is needed because the first one now holds Harbour, and a filled field would hide
  // the effect of having nothing remembered.
  TransferContextFeature::State fresh;
  EXPECT_EQ(fresh.tagsPlaceholder(), "Enter tags for the images");
  TransferContextFeature{}.reduce(fresh, TransferContextFeature::suggestedTagsAccepted{});
  EXPECT_EQ(fresh.tags, "");
}

TEST(TransferContextTest, TheChosenApplicationBecomesTheNextStep) {
  auto app = URL::fileURL("/usr/share/applications/phototool.desktop", false);
  TestStore<TransferContextFeature> store(TransferContextFeature::State{});
  store.send(TransferContextFeature::nextStepChanged{TransferNextStep::reveal()}, [](TransferContextFeature::State& s) { s.nextStep = TransferNextStep::reveal(); });
  store.send(TransferContextFeature::chooseApplicationButtonTapped{}, [](TransferContextFeature::State& s) { s.isChoosingApplication = true; });
  // Success with an empty list closes the dialog and leaves the earlier reveal step in place.
  store.send(TransferContextFeature::applicationImporterResponse{TransferContextFeature::ImporterResult::success({})}, [](TransferContextFeature::State& s) { s.isChoosingApplication = false; });
  store.send(TransferContextFeature::chooseApplicationButtonTapped{}, [](TransferContextFeature::State& s) { s.isChoosingApplication = true; });
  {
    // A failure is reported as an issue and also closes the dialog, again without touching the
    // next step.
    ExpectedIssues issues("application importer");
    store.send(TransferContextFeature::applicationImporterResponse{TransferContextFeature::ImporterResult::failure("The folder is gone.")},
               [](TransferContextFeature::State& s) { s.isChoosingApplication = false; });
  }
  store.send(TransferContextFeature::chooseApplicationButtonTapped{}, [](TransferContextFeature::State& s) { s.isChoosingApplication = true; });
  // When two files are returned, the first becomes the application to open and the second is
  // ignored.
  store.send(TransferContextFeature::applicationImporterResponse{TransferContextFeature::ImporterResult::success({app, URL::fileURL("/x.desktop", false)})},
             [&](TransferContextFeature::State& s) {
               s.isChoosingApplication = false;
               s.nextStep = TransferNextStep::open(app);
             });
  // The dialog is already closed, so this action is sent without an expected change.
  store.send(TransferContextFeature::isChoosingApplication{false});
  store.send(TransferContextFeature::nextStepChanged{std::nullopt}, [](TransferContextFeature::State& s) { s.nextStep.reset(); });
}

TEST(TransferContextTest, TheApplicationIsNamedByItsEntry) {
  pelora::testing::TemporaryDirectory temporary;
  auto entry = temporary.path() / "org.example.PhotoTool.desktop";
  // The entry holds two distractions: a translated name and a Name in a later group. Taking the
  // last Name found would give New Window instead of Photo Tool.
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Photo Tool\nName[de]=Fotowerkzeug\n"
                          "[Desktop Action New]\nName=New Window\n";
  EXPECT_EQ(TransferContextFeature::applicationName(URL::fileURL(entry.string(), false)), "Photo Tool");
  // Viewer.desktop was not written, so the name falls back to the file name without its extension.
  EXPECT_EQ(TransferContextFeature::applicationName(URL::fileURL((temporary.path() / "Viewer.desktop").string(), false)), "Viewer");
  EXPECT_EQ(TransferContextFeature::applicationName(URL::fileURL("/opt/Photo Tool.app", true)), "Photo Tool");
  // An entry that is a FIFO, a link to /dev/zero, a folder or a file of
  // gigabytes is refused at once, and so named by its file; starting it
  // is refused with the reason.
  for (pelora::testing::SpecialFile kind : pelora::testing::specialFiles()) {
    // The path stays the same for every kind, so the expected fallback name does too: the file
    // name less .desktop.
    pelora::testing::placeSpecialFile(entry, kind);
    EXPECT_EQ(TransferContextFeature::applicationName(URL::fileURL(entry.string(), false)), "org.example.PhotoTool")
        << describe(kind);
    EXPECT_THROW(DesktopEntryCommand::read(entry.string()), NextStepError) << describe(kind);
  }
}

}  // namespace
}  // namespace pelora
