/*
 * Drives the import dialog's store through its ways of starting an import: the file panel, the
 * source list, the catalog picker, photo albums, Lightroom collections and look files. Actions go
 * in with send, and follow-up actions are awaited with receive, mostly a requestImport carrying
 * the finished request. Looks are instead written to the project database, where the tests count
 * the rows. One optional destination holds whatever is presented, be it list, picker, panel or
 * alert, so many checks ask what fills it and when it is empty again. Stores are exhaustive unless
 * a test turns that off, so a send without a closure also asserts that the state stays the same.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DialogFixture.h"
#include "LightroomCatalogFixture/LightroomCatalogFixture.h"
#include "LookDocument/LookDocument.h"
#include "ProjectModel/Tables/ProjectLooks.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Preference entry that must be gone after an import from a given folder is asked for, even when
// that request is otherwise ignored.
const std::string kLastDirectoryKey = "project:import:folder - NSOSPLastRootDirectory";

// The list's actions reach it only through the destination, so they are wrapped as a presented
// one; toPicker does the same for the picker.
F::Action toList(SourceListFeature::Action action) {
  return F::destination{PresentationAction<F::Destination::Action>::presented(F::Destination::sourceList{action})};
}
F::Action toPicker(CatalogPickerFeature::Action action) {
  return F::destination{PresentationAction<F::Destination::Action>::presented(F::Destination::catalogPicker{action})};
}
F::Action pickerDelegate(CatalogPickerFeature::Delegate message) {
  return toPicker(CatalogPickerFeature::delegate{std::move(message)});
}
// The request expected for chosen files and folders, whether they come from the panel or from a
// picker's selection: images only, with both optional fields unset.
ImportRequest filesRequest(std::vector<URL> urls) {
  return FilesImportRequest{std::move(urls), {ContentType(UTType::image())}, std::nullopt, std::nullopt};
}
F::Action requested(ImportRequest request) { return F::requestImport{std::move(request), CreateImportOption::addToProject()}; }

class DialogTest : public DialogFixture {
 protected:
  // Resolved inside project.run, so that the tests read and write the same preferences the store
  // works with.
  std::shared_ptr<UserPreferences> preferences() {
    return project.run([] { return dependency<UserPreferencesKey>(); });
  }
  // Null both when nothing is presented and when something other than the picker is, so ASSERT_NE
  // on it checks the two at once.
  static const CatalogPickerFeature::State* picker(const F::State& state) {
    return state.destination ? std::get_if<CatalogPickerFeature::State>(&*state.destination) : nullptr;
  }
};

// Neither source is stored: both are worked out from the registered list each time they are asked
// for. Without a Photos source in the list, a built-in one stands in for it.
TEST_F(DialogTest, TheDerivedSourcesFollowTheRegisteredOnes) {
  {
    auto store = makeStore({folderSource(1, "Trips", "/P/Trips"), photosSource(2, "Mine"), photosSource(3, "Other")});
    const auto& state = store->state();
    EXPECT_EQ(state.photosLibrarySource(), (CatalogPickerSource{UUID::fromInteger(2), "Mine", CatalogSource::photosLibrary()}))
        << "the first in position order";
    EXPECT_EQ(state.lastImportSource(), std::nullopt) << "nothing remembered";
    state.lastImportSourceId.set(UUID::fromInteger(1));
    ASSERT_TRUE(state.lastImportSource());
    EXPECT_EQ(state.lastImportSource()->name, "Trips");
    // The remembered id stays as it is; only the lookup by id fails, and the result is none.
    state.lastImportSourceId.set(UUID::fromInteger(9));
    EXPECT_EQ(state.lastImportSource(), std::nullopt) << "a source no longer registered";
  }
  auto store = makeStore({folderSource(1, "Trips", "/P/Trips")});
  const auto builtIn = store->state().photosLibrarySource();
  EXPECT_EQ(builtIn.id, UUID());
  EXPECT_EQ(builtIn.id.uuidString(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(builtIn.name, "Photo Library");
  EXPECT_EQ(builtIn.source, CatalogSource::photosLibrary());
}

// The value 42 is valid JSON but not a string, so it reads as none and raises no error.
TEST_F(DialogTest, TheLastSourceIsAJSONStringAndABadEntryReadsAsNone) {
  preferences()->setText("lastImportSourceId", "42");
  {
    auto store = makeStore();
    EXPECT_EQ(store->state().lastImportSourceId.get(), std::nullopt);
  }
  // The bad entry is removed so that the text read at the end can only come from the second store.
  preferences()->remove("lastImportSourceId");
  auto store = makeStore();
  store->setExhaustivity(Exhaustivity::off);
  // No source is registered in this store, yet the id passed along with the selection is what gets
  // written. The empty file selection still leads to a requestImport.
  store->send(F::importCatalogSelection{CatalogSelection::files({}), UUID::fromInteger(5)});
  store->receive<F::requestImport>();
  EXPECT_EQ(preferences()->text("lastImportSourceId"), "\"" + UUID::fromInteger(5).uuidString() + "\"");
}

TEST_F(DialogTest, OnlyARegisteredSourceIsRememberedEvenForAnEmptySelection) {
  auto store = makeStore({photosSource(2, "Mine")});
  store->setExhaustivity(Exhaustivity::off);
  // A value is set beforehand to tell "left alone" from "cleared": the selection under the default
  // UUID must leave 7 in place, and the one under id 2 must replace it.
  store->state().lastImportSourceId.set(UUID::fromInteger(7));
  store->send(F::importCatalogSelection{CatalogSelection::photosAssets({}), UUID()});
  EXPECT_EQ(store->state().lastImportSourceId.get(), UUID::fromInteger(7)) << "the built-in source is never remembered";
  store->send(F::importCatalogSelection{CatalogSelection::photosAssets({}), UUID::fromInteger(2)});
  EXPECT_EQ(store->state().lastImportSourceId.get(), UUID::fromInteger(2));
  store->finish();
}

TEST_F(DialogTest, TheLastSourceCommandDoesNothingOnceTheSourceIsGone) {
  // Written as JSON text, quotes included, the form in which the store itself saves the id.
  preferences()->setText("lastImportSourceId", "\"" + UUID::fromInteger(1).uuidString() + "\"");
  {
    auto store = makeStore({folderSource(1, "Trips", "/P/Trips")});
    store->setExhaustivity(Exhaustivity::off);
    store->send(F::importFromLastSourceCommand{});
    ASSERT_NE(picker(store->state()), nullptr);
    EXPECT_EQ(picker(store->state())->sourceId, UUID::fromInteger(1));
    // Opening the picker starts effects that this test does not follow; they are skipped before
    // the store goes away.
    store->skipInFlightEffects();
  }
  auto store = makeStore({folderSource(2, "Other", "/P/Other")});
  // The remembered id is still 1, but only source 2 is registered now. The catalog path in the
  // next action is not registered either, so both commands must leave the destination empty.
  store->send(F::importFromLastSourceCommand{});
  store->send(F::importFromLightroomCatalog{AbsoluteURL::fromFileSystemPath("/LR/Unknown.lrcat")});
  EXPECT_FALSE(store->state().destination);
}

// A file import goes through two steps: the panel reports that it is no longer shown, and its
// answer comes separately. In between, the destination must keep the import, or the answer would
// have nothing to belong to.
TEST_F(DialogTest, APendingFileImportKeepsItsPlaceAndIsAnsweredOnce) {
  preferences()->setText(kLastDirectoryKey, "\"L0hvbWU=\"");
  auto store = makeStore({photosSource(2, "Mine")});
  store->setExhaustivity(Exhaustivity::off);
  // Makes sure the stored entry was read at all; otherwise its removal further down would prove
  // nothing.
  ASSERT_TRUE(store->state().lastDirectory.get());
  store->send(F::importFilesCommand{});
  store->send(F::fileImporterIsPresented{false});
  EXPECT_TRUE(store->state().isFileImportPending());
  EXPECT_FALSE(store->state().isFileImporterPresented());
  const auto pending = store->state().destination;

  // Each of these would present something of its own if the destination were free. They are sent
  // while the answer is still awaited, and the snapshot taken above must stay equal to the state.
  const std::vector<F::Action> ignored = {F::importCommand{},          F::importLooksCommand{},
                                          F::importFilesCommand{},     F::importFromPhotosLibraryCommand{},
                                          F::excludedFilesNotAdded{},  F::photosLibraryAccessDenied{},
                                          F::importImagesFromFolder{root("/P/Trip")}};
  for (const auto& action : ignored) store->send(action);
  EXPECT_EQ(store->state().destination, pending);
  EXPECT_EQ(preferences()->text(kLastDirectoryKey), std::nullopt) << "the folder panel's entry is removed all the same";

  store->send(F::fileImporterResponse{F::FileImporterURLs{{file("/P/a.jpg"), folderURL("/P/Trip")}}});
  store->receive(requested(filesRequest({file("/P/a.jpg"), folderURL("/P/Trip")})));
  EXPECT_FALSE(store->state().destination);
  store->skipInFlightEffects();
  // By now the import has been answered and the destination is empty, so this second answer finds
  // no import to complete.
  store->send(F::fileImporterResponse{F::FileImporterURLs{{file("/P/b.jpg")}}});
  store->finish();

  store->send(F::importFilesCommand{});
  store->send(F::fileImporterCancelled{});
  EXPECT_FALSE(store->state().destination);
  {
    // A panel failure is reported as an issue, which would fail the test if it were not announced
    // here. The count checks that it is reported once, and the destination is cleared without an
    // alert.
    ExpectedIssues failure("The panel failed");
    store->send(F::importLooksCommand{});
    store->send(F::fileImporterResponse{F::FileImporterFailure{"The panel failed"}});
    EXPECT_EQ(failure.matched(), 1);
  }
  EXPECT_FALSE(store->state().destination);
}

// The settings are derived from the current destination, so the test moves the dialog through its
// states and compares all fields after each step.
TEST_F(DialogTest, ThePanelSettingsFollowTheFileImport) {
  auto store = makeStore();
  store->setExhaustivity(Exhaustivity::off);
  const URL pictures = URL::fileURL(xdg::picturesDirectory(), true);
  auto check = [&](const char* name, std::vector<std::string> types, bool multiple, const std::string& id,
                   const std::string& label, std::optional<URL> directory, const std::string& message) {
    SCOPED_TRACE(name);
    const auto configuration = store->state().fileImportDialogConfiguration();
    std::vector<std::string> identifiers;
    for (const auto& type : configuration.allowedContentTypes) identifiers.push_back(type.identifier());
    EXPECT_EQ(identifiers, types);
    EXPECT_EQ(configuration.allowsMultipleSelection, multiple);
    EXPECT_EQ(configuration.fileDialogCustomizationID, id);
    EXPECT_EQ(configuration.fileDialogConfirmationLabel, label);
    EXPECT_EQ(configuration.fileDialogDefaultDirectory, directory);
    EXPECT_EQ(configuration.fileDialogMessage, message);
  };
  // With no file import under way the settings fall back to a single image and empty texts. The
  // source list gets the same, since it is not a file import either.
  check("idle", {"public.image"}, false, "", "", std::nullopt, "");
  store->send(F::importCommand{});
  check("the source list", {"public.image"}, false, "", "", std::nullopt, "");
  store->send(F::destination{PresentationAction<F::Destination::Action>::dismiss()});

  store->send(F::importFilesCommand{});
  check("images", {"public.folder", "public.image"}, true, "project:import", "Add", pictures, "Add Images");
  // The panel is still closing at this point. The import stays pending, so its settings must not
  // drop back to the idle ones.
  store->send(F::fileImporterIsPresented{false});
  check("images, closing", {"public.folder", "public.image"}, true, "project:import", "Add", pictures, "Add Images");
  store->send(F::fileImporterCancelled{});

  // The accent and the space test the way from path to URL and back: the directory must equal the
  // URL made from the root's raw value and still give the plain path.
  const RootURL trip = root("/P/Été 2024/Day one");
  store->send(F::importImagesFromFolder{trip});
  check("a folder", {"public.folder", "public.image"}, true, "project:import:folder", "Add",
        URL::fromString(trip.rawValue()), "Add Images");
  EXPECT_EQ(store->state().fileImportDialogConfiguration().fileDialogDefaultDirectory->fileSystemPath(),
            "/P/Été 2024/Day one");
  store->send(F::fileImporterCancelled{});

  store->send(F::importLooksCommand{});
  check("looks", {"co.sorvanel.pelora.look"}, true, "project:import:looks", "Import", pictures, "Import Looks");
}

// One bad file does not stop the others: of four files, two looks are added, and a single alert
// names the two that failed, in the order they were chosen.
TEST_F(DialogTest, LookFilesAddOneRowEachAndNameWhatCannotBeRead) {
  TemporaryDirectory folder;
  const auto write = [&](const std::string& name, const std::string& contents) {
    // The stream is a temporary, closed at the end of the statement, so the contents are on disk
    // before the store reads the file.
    std::ofstream(folder.path() / name) << contents;
    return file((folder.path() / name).string());
  };
  const auto lookA = write("A.peloralook", LookDocument(UUID::fromInteger(1), "Warm", ResolvedLookSamples::sampleA()).encode());
  const auto notes = write("notes.peloralook", "not a look");
  const auto lookB = write("B.peloralook", LookDocument(UUID::fromInteger(2), std::nullopt, ResolvedLookSamples::sampleB()).encode());
  const auto cube = write("Film.cube", "LUT_3D_SIZE 2\n");
  // Counted first and compared as a difference, so looks the project may already hold do not
  // matter.
  const auto before = project.count("SELECT count(*) FROM projectLooks");

  auto store = makeStore();
  store->send(F::importLooksCommand{}, [](F::State& s) { s.destination = F::FileImport{F::FileImport::Looks{}, true}; });
  store->send(F::fileImporterResponse{F::FileImporterURLs{{lookA, notes, lookB, cube}}}, [](F::State& s) {
    s.destination = F::Destination::State(F::unreadLooksAlert(
        {{"notes.peloralook", "It is not a look document. The given data was not valid JSON."},
         {"Film.cube", "Only looks saved from Pelora (.peloralook files) can be imported."}}));
  });
  const auto& alert = std::get<F::Alert>(*store->state().destination);
  EXPECT_EQ(alert.title, "2 files couldn\u2019t be imported as looks");
  EXPECT_EQ(alert.message,
            "\u201cnotes.peloralook\u201d: It is not a look document. The given data was not valid JSON.\n"
            "\u201cFilm.cube\u201d: Only looks saved from Pelora (.peloralook files) can be imported.");
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks") - before, 2);
  // Newest row first, with "-" for a missing name or shortcut. A was written first and B after it,
  // so B, which has no name, is at position 0 and Warm has moved to 1.
  EXPECT_EQ(project.database.read([](Connection& c) {
              return c.fetchAll<std::string>("SELECT coalesce(name, '-') || ' ' || position || ' ' || "
                                             "coalesce(shortcut, '-') || ' ' || dataVersion FROM projectLooks "
                                             "ORDER BY id DESC LIMIT 2");
            }),
            (std::vector<std::string>{"- 0.0 - 1", "Warm 1.0 - 1"}))
      << "each is written at the top; the table moves the others down";
}

// A look file that cannot be read, handed over from outside or chosen in
// the panel, gets an alert with its name and what is wrong with it, at
// once: nothing waits on the FIFO or reads the device, and no look is added.
TEST_F(DialogTest, EachUnreadableLookFileGetsAnAlertNamingItAndWhatIsWrong) {
  TemporaryDirectory folder;
  const auto placed = [&](const std::string& name, testing::SpecialFile kind) {
    testing::placeSpecialFile(folder.path() / name, kind);
    return folder.path() / name;
  };
  const auto written = [&](const std::string& name, const std::string& contents) {
    std::ofstream(folder.path() / name) << contents;
    return folder.path() / name;
  };
  const auto sized = [&](const std::string& name, std::uintmax_t bytes) {
    std::ofstream(folder.path() / name) << "";
    fs::resize_file(folder.path() / name, bytes);  // sparse: no room on the disk
    return folder.path() / name;
  };
  // Nested far deeper than any look: the decoder refuses it.
  const std::string nested = std::string(100'000, '[') + std::string(100'000, ']');
  // The flag goes into the URL, so the folder case is handed over as a folder URL and the others
  // as file URLs.
  struct Case {
    fs::path path;
    bool isFolder;
    std::string problem;
  };
  const Case cases[] = {
      {placed("Folder.peloralook", testing::SpecialFile::folder), true, "It is a folder, not a file."},
      {placed("Pipe.peloralook", testing::SpecialFile::fifo), false, "It is a named pipe (FIFO), not a file."},
      {placed("Zero.peloralook", testing::SpecialFile::linkToDevZero), false, "It is a device, not a file."},
      {placed("Huge.peloralook", testing::SpecialFile::huge), false,
       "It is 8 GB, more than the 16 MB a file of its kind may be."},
      {sized("Large.peloralook", std::uintmax_t(17) << 20), false,
       "It is 17 MB, more than the 16 MB a file of its kind may be."},
      {written("Notes.peloralook", "Warm look: lift the shadows"), false,
       "It is not a look document. The given data was not valid JSON."},
  };
  const auto before = project.count("SELECT count(*) FROM projectLooks");
  auto store = makeStore();
  // The alert occupies the destination and must be cleared before the next import is tried, as a
  // pending destination would make the looks command go unheeded.
  const auto dismiss = [&] {
    store->send(F::destination{PresentationAction<F::Destination::Action>::dismiss()},
                [](F::State& s) { s.destination = std::nullopt; });
  };
  // The returned closure refers to the case by reference, which is fine as long as the cases array
  // outlives the send; the name is local and therefore copied.
  const auto checkAlert = [&](const Case& c) {
    const std::string name = c.path.filename().string();
    return [&c, name](F::State& s) {
      s.destination = F::Destination::State(F::unreadLooksAlert({{name, c.problem}}));
    };
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    const URL url = URL::fileURL(c.path.string(), c.isFolder);
    // The same file takes both routes, first handed over directly, then chosen in the panel. Both
    // must end in the same alert.
    store->send(F::importLookFiles{{url}}, checkAlert(c));
    EXPECT_EQ(std::get<F::Alert>(*store->state().destination).title,
              "\u201c" + c.path.filename().string() + "\u201d couldn\u2019t be imported as a look");
    dismiss();
    store->send(F::importLooksCommand{}, [](F::State& s) { s.destination = F::FileImport{F::FileImport::Looks{}, true}; });
    store->send(F::fileImporterResponse{F::FileImporterURLs{{url}}}, checkAlert(c));
    dismiss();
  }
  // A document nested far deeper than any look: the decoder's refusal,
  // whatever its words, is what the alert says.
  const fs::path deep = written("Deep.peloralook", nested);
  // The expected words are taken from LookDocument itself, so the test does not depend on how the
  // decoder phrases its refusal. Only the opening sentence is fixed, by the check that it stands
  // at position 0.
  std::string refusal;
  try {
    LookDocument::read(file(deep.string()));
    ADD_FAILURE() << "the nested document was read";
  } catch (const DecodingError& error) {
    refusal = LookDocument::readProblem(error);
  }
  EXPECT_EQ(refusal.rfind("It is not a look document. ", 0), 0u) << refusal;
  store->send(F::importLookFiles{{file(deep.string())}}, [&](F::State& s) {
    s.destination = F::Destination::State(F::unreadLooksAlert({{"Deep.peloralook", refusal}}));
  });
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks"), before) << "the list is unchanged";
  struct stat status {};
  // Index 1 is the pipe, so the order of the cases matters here. stat looks at the entry without
  // opening it and thus cannot block on the FIFO.
  ASSERT_EQ(::stat(cases[1].path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is left as it was";
}

// A cube file next to readable looks gets an alert of its own. When another file could not be read
// as well, as in the mixed selection tested earlier, the cube is listed in the general alert
// instead.
TEST_F(DialogTest, AChosenFileOfAnotherKindThanALookGetsAnAlertSayingWhereLUTsGo) {
  TemporaryDirectory folder;
  const auto write = [&](const std::string& name, const std::string& contents) {
    std::ofstream(folder.path() / name) << contents;
    return file((folder.path() / name).string());
  };
  const auto look = write("A.peloralook", LookDocument(UUID::fromInteger(1), "Warm", ResolvedLookSamples::sampleA()).encode());
  const auto cube = write("Film.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
  const auto before = project.count("SELECT count(*) FROM projectLooks");

  auto store = makeStore();
  store->send(F::importLooksCommand{}, [](F::State& s) { s.destination = F::FileImport{F::FileImport::Looks{}, true}; });
  // The cube comes first on purpose: it must not keep the look after it from being imported.
  store->send(F::fileImporterResponse{F::FileImporterURLs{{cube, look}}},
              [](F::State& s) { s.destination = F::Destination::State(F::notALookAlert()); });
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks") - before, 1) << "the look is still imported";
  const auto alert = F::notALookAlert();
  EXPECT_NE(alert.message.find("Formation \u203a Custom LUT"), std::string::npos);
  EXPECT_NE(alert.message.find(".peloralook"), std::string::npos);

  // Only a cube: no look, the same alert.
  store->send(F::destination{PresentationAction<F::Destination::Action>::dismiss()},
              [](F::State& s) { s.destination = std::nullopt; });
  store->send(F::importLooksCommand{}, [](F::State& s) { s.destination = F::FileImport{F::FileImport::Looks{}, true}; });
  store->send(F::fileImporterResponse{F::FileImporterURLs{{cube}}},
              [](F::State& s) { s.destination = F::Destination::State(F::notALookAlert()); });
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks") - before, 1);
}

// Looks opened from the desktop join the looks as chosen ones do; another
// kind of file gets the same alert, with nothing to dismiss first.
TEST_F(DialogTest, LookFilesOpenedFromOutsideAreAddedAndAnotherKindGetsTheAlert) {
  TemporaryDirectory folder;
  const auto write = [&](const std::string& name, const std::string& contents) {
    std::ofstream(folder.path() / name) << contents;
    return file((folder.path() / name).string());
  };
  const auto look = write("Opened From The Desktop.peloralook",
                          LookDocument(UUID::fromInteger(3), "Opened", ResolvedLookSamples::sampleA()).encode());
  const auto cube = write("Film.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
  const auto before = project.count("SELECT count(*) FROM projectLooks WHERE name = 'Opened'");

  auto store = makeStore();
  // No closure is given, so the store also checks that a successful import presents nothing.
  store->send(F::importLookFiles{{look}});
  EXPECT_EQ(project.count("SELECT count(*) FROM projectLooks WHERE name = 'Opened'") - before, 1);
  store->send(F::importLookFiles{{cube}},
              [](F::State& s) { s.destination = F::Destination::State(F::notALookAlert()); });
}

// Choosing a source clears the destination and keeps the choice in pendingSource; the picker opens
// when sourceListDismissed arrives. The list and the picker are thus never presented at the same
// time.
TEST_F(DialogTest, ChoosingASourceOpensItsPickerOnlyOnceTheListHasGone) {
  const auto trips = folderSource(1, "Trips", "/P/Trips");
  auto store = makeStore({trips, photosSource(2, "Mine")});
  store->setExhaustivity(Exhaustivity::off);
  store->send(F::importCommand{});
  // Points into the store's state, so it is used only before the next action is sent.
  const auto* list = std::get_if<SourceListFeature::State>(&*store->state().destination);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->canEditSources);
  EXPECT_EQ(list->sources.get(), catalogPickerSources(store->state().sources.get()));

  store->send(toList(SourceListFeature::editButtonTapped{UUID::fromInteger(1)}));
  store->receive(F::delegate{F::Delegate{F::Delegate::didRequestEditImportSource{ImportSource::ID(UUID::fromInteger(1))}}});
  // No id means that editing was asked for without a particular source; the delegate passes that
  // on unchanged.
  store->send(toList(SourceListFeature::editButtonTapped{std::nullopt}));
  store->receive(F::delegate{F::Delegate{F::Delegate::didRequestEditImportSource{std::nullopt}}});
  EXPECT_TRUE(store->state().destination) << "editing leaves the list up";

  store->send(toList(SourceListFeature::sourceTapped{catalogPickerSource(trips)}));
  EXPECT_FALSE(store->state().destination);
  EXPECT_EQ(store->state().pendingSource, catalogPickerSource(trips));
  store->send(F::sourceListDismissed{});
  ASSERT_NE(picker(store->state()), nullptr);
  EXPECT_EQ(picker(store->state())->sourceId, UUID::fromInteger(1));
  EXPECT_EQ(store->state().pendingSource, std::nullopt);

  // The picker reports its selection and the dialog closes it at once. The absolute paths turn
  // into file URLs in the request that follows.
  store->send(pickerDelegate({CatalogPickerFeature::Delegate::didImport{CatalogSelection::files({AbsoluteURL::fromFileSystemPath("/P/Trips/a.jpg")}), UUID::fromInteger(1)}}));
  EXPECT_FALSE(store->state().destination);
  store->receive(requested(filesRequest({file("/P/Trips/a.jpg")})));
  store->skipInFlightEffects();

  store->send(F::importCommand{});
  // Cancelling leaves no pending source, so the same dismissal action that opened the picker
  // before now opens nothing.
  store->send(toList(SourceListFeature::cancelButtonTapped{}));
  store->send(F::sourceListDismissed{});
  EXPECT_FALSE(store->state().destination) << "closing the list without choosing opens nothing";
}

// Access is asked for through the fixture's library, and the album's images are sent in the
// album's order.
TEST_F(DialogTest, APhotoLibraryAlbumAsksForAccessAndSendsItsImages) {
  library->albums[{"trip"}] = {{"A/L0/001"}, {"B/L0/001"}};
  library->albums[{"empty"}] = {};
  auto store = makeStore();
  // An album without images must not lead to a request. The store is exhaustive, so finish would
  // fail on an action nobody received.
  store->send(F::importAllFromPhotosCollection{{"empty"}});
  store->finish();
  store->send(F::importAllFromPhotosCollection{{"trip"}});
  store->receive(requested(ApplePhotosImportRequest{{{"A/L0/001"}, {"B/L0/001"}}}));
  store->skipInFlightEffects();
  store->skipReceivedActions();

  // The client reads the status when it is called, so the change reaches the store that already
  // exists.
  library->status = PhotosAuthorizationStatus::restricted;
  store->send(F::importAllFromPhotosCollection{{"trip"}});
  store->receive(F::photosLibraryAccessDenied{}, [](F::State& s) { s.destination = F::photosLibraryAccessAlert(); });
  EXPECT_NE(std::get<F::Alert>(*store->state().destination).message.find("is missing or cannot be read"),
            std::string::npos);
}

// Writes a real catalog file and mirrors its collections as rows in the project database. Actions
// name a collection by its row id, while the catalog knows it by localId: row 1 stands for set 20.
class LightroomCollectionTest : public DialogTest {
 protected:
  static constexpr const char* kSet = "com.adobe.ag.library.group";
  LightroomCollectionTest() {
    catalog.roots = {{1, "Photos", "/Volumes/Photos/"}};
    // Folder 11 names root 99, which is not among the roots, so a photo in it has no path that
    // could be resolved.
    catalog.folders = {{10, 1, "2023/"}, {11, 99, "lost/"}};
    // Photo 1 is taken a day after photo 2, so that the order by capture time differs from the
    // order by id.
    LightroomCatalogFixture::Photo late;
    late.captureTime = std::string("2023-06-02T10:00:00");
    LightroomCatalogFixture::Photo early;
    early.captureTime = std::string("2023-06-01T10:00:00");
    catalog.addPhoto(1, 10, "A", "CR2", late);
    catalog.addPhoto(2, 10, "B", "CR2", early);
    catalog.addPhoto(3, 11, "C", "CR2");
    catalog.addPhoto(4, 10, "D", "CR2");
    // Belongs to photo 1. Of the two sidecars only the JPG is an image to import; the xmp must not
    // show up in the request.
    catalog.files[0].sidecarExtensions = std::string("xmp,JPG");
    // Set 20 holds 21 and 22; 23 stands apart.
    catalog.collections = {{20, std::nullopt, "Trips", kSet}, {21, 20, "Alps"}, {22, 20, "Coast"}, {23, std::nullopt, "Other"}};
    catalog.memberships = {{1, 21, 1}, {2, 22, 2}, {3, 21, 3}, {4, 23, 4}};
    catalog.write(catalogPath());
    // Both the rows and the registered source are built from the same path, which is how a row
    // finds its source.
    const std::string url = AbsoluteURL::fromFileSystemPath(catalogPath().string()).rawValue();
    project.database.write([&](Connection& c) {
      c.execute("INSERT INTO lrcatCollections (id, projectId, catalogUrl, localId, parentId, name, kind) VALUES "
                "(1, 1, ?1, 20, NULL, 'Trips', 'collectionSet'), (2, 1, ?1, 21, 1, 'Alps', 'collection'), "
                "(3, 1, ?1, 22, 1, 'Coast', 'collection'), (4, 1, ?1, 23, NULL, 'Other', 'collection')",
                url);
    });
  }
  fs::path catalogPath() const { return folder.path() / "Catalog.lrcat"; }
  // Maps the catalog's root to a folder that does not exist on disk; the tests only compare the
  // resulting paths.
  LocatedImportSource registered() const {
    return catalogSource(1, "Catalog", catalogPath().string(), {{"/Volumes/Photos/", root("/home/u/Photos")}});
  }

  TemporaryDirectory folder;
  LightroomCatalogFixture catalog;
};

// The set has no photos of its own and takes those of Alps and Coast: 1, 2 and 3. Photo 3 drops
// out because its root is unknown, and photo 4 is in Other, outside the set.
TEST_F(LightroomCollectionTest, ASetImportsEveryPhotoBelowItWhoseRootIsKnown) {
  auto store = makeStore({registered()});
  store->send(F::importAllFromLightroomCollection{1});
  LightroomCatalogPhotosImportRequest expected;
  expected.catalog = URL::fileURL(catalogPath().string(), false);
  // Photo 2 comes first as the earlier shot, then photo 1, whose JPG follows directly as a file of
  // its own with the same photo id.
  expected.files = {{file("/home/u/Photos/2023/B.CR2"), 2},
                    {file("/home/u/Photos/2023/A.CR2"), 1},
                    {file("/home/u/Photos/2023/A.JPG"), 1}};
  store->receive(requested(expected));
  store->skipInFlightEffects();
  store->skipReceivedActions();
}

// Two ways to find nothing: no row has id 99, and row 1 exists but its catalog is not the
// registered one. Neither store expects an action or a change of state.
TEST_F(LightroomCollectionTest, AnUnknownRowOrAnUnregisteredCatalogDoesNothing) {
  {
    auto store = makeStore({registered()});
    store->send(F::importAllFromLightroomCollection{99});
  }
  auto store = makeStore({catalogSource(1, "Elsewhere", "/LR/Other.lrcat")});
  store->send(F::importAllFromLightroomCollection{1});
}

}  // namespace
}  // namespace pelora
