/*
 * Drives the lookup-table editor in two ways: the feature through a TestStore that spells out the
 * state changes, and the Qt view through a Fixture that records the actions sent. A chosen file
 * follows one path. The panel flag goes up and down, a response names the file and empties the old
 * table, the check parses it, and the answer puts the file into the formations, hands the table to
 * the resources client and tells the parent. Test and editor hold the same Shared formations, so a
 * test can both expect a change there and cause one. The parser and the resources client are
 * swapped through DependencyValues where a step must be held, failed or recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <mutex>

#include "DatabaseTables/TableStatements.h"
#include "DialogHelpers/FileOpenPanel.h"
#include "EditorPanelsFeature/Controls/PickerControlView.h"
#include "EditorPanelsFeature/Editors/FormationLUTEditorView.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ProjectModel/ImportedLUT.h"
#include "ProjectModel/PipelineResourcesProvider.h"
#include "PeloraStyles/Fonts.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "TestSupport/TestSupport.h"
#include "EditorTestSupport.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;
using FormationLUTEditor = FormationLUTEditorFeature;
using UsingLUT = FormationUsingLUT;

// Changes nothing but the table's source, so comparing a whole EditFormations with this result
// also catches a stray write to any other setting. With std::nullopt it gives the formations as
// they stand while a file is being checked or after a check has failed.
EditFormations withSource(std::optional<ColorCubeSource> source) {
  EditFormations formations = EditFormations::defaultValue();
  formations.usingLUT.colorCube.value.source = std::move(source);
  return formations;
}

template <class Option>
std::vector<std::string> texts(const std::vector<Option>& options) {
  std::vector<std::string> out;
  for (const auto& option : options) out.push_back(option.text);
  return out;
}

// The cases pair each kind of source with what the state derives from it. A URL source gives a
// file to name, while a parsed table or raw bytes count as a table being present although there is
// no file to show.
TEST(FormationLUTEditor, TheFileIsTakenFromALocationSourceOnlyAndThePickersListEveryOption) {
  const URL url = URL::fileURL("/luts/grade.film.cube");
  // A cube of dimension 1 has 1 x 1 x 1 = 1 entry, held here in 16 bytes. The 4-wide fixture file
  // used further down follows the same rule: 64 entries in 1024 bytes.
  const ParsedColorCube cube{"Film", Data(16), 1};
  struct Case {
    const char* name;
    std::optional<ColorCubeSource> source;
    std::optional<URL> lutURL;
    std::optional<std::string> fileName;
  };
  const Case cases[] = {
      {"no table", std::nullopt, std::nullopt, std::nullopt},
      {"a file: only its last extension goes", ColorCubeSource::sourceURL(url), url, "grade.film"},
      {"a parsed table", ColorCubeSource::parsed(cube), std::nullopt, std::nullopt},
      {"a table's bytes", ColorCubeSource::sourceData(Data{1, 2}), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh formations for each case, so that no source carries over from the case before.
    Shared<EditFormations> formations(withSource(c.source));
    const FormationLUTEditor::State state(formations, true);
    // Both sides are optionals, so two empty ones compare equal and the cases without a file need
    // no branch of their own.
    EXPECT_EQ(state.lutURL, c.lutURL);
    EXPECT_EQ(state.lutFileName(), c.fileName);
    EXPECT_EQ(state.isColorCubeMissing(), !c.source.has_value());
    EXPECT_FALSE(state.isValidatingLutFile || state.isFileImporterPresented || state.alert);
  }

  Shared<EditFormations> formations;
  const FormationLUTEditor::State state(formations, true);
  const auto inputLog = texts(state.inputLog.options);
  const auto inputColorSpace = texts(state.inputColorSpace.options);
  const auto outputColorSpace = texts(state.outputColorSpace.options);
  // The counts include the leading "None", so 12 entries mean 11 real choices and 7 mean 6.
  EXPECT_EQ(inputLog.size(), 12u);
  EXPECT_EQ(inputColorSpace.size(), 12u);
  EXPECT_EQ(outputColorSpace.size(), 7u);
  for (const auto* list : {&inputLog, &inputColorSpace, &outputColorSpace}) EXPECT_EQ(list->front(), "None");
  EXPECT_EQ(inputColorSpace[1], "ACES (API)");
  EXPECT_EQ(outputColorSpace[4], "Piecewise sRGB");
  // The id is checked at the same index as the text above, because the id is what a pick writes
  // into the formation while the text is only shown. A list whose labels and ids had slipped apart
  // would pass the text check alone.
  EXPECT_EQ(state.outputColorSpace.options[4].id, UsingLUT::OutputColorSpaceOption::picewiseSRGB);
  // The editor's chain and each setting's own switch.
  EXPECT_EQ(state.inputLog.context.chain().size(), 3u);
  EXPECT_EQ(state.inputGamutMapping.context.chain().size(), 3u);
}

TEST(FormationLUTEditor, SettingsWriteOnlyTheirMemberAndResetClearsTheTableButKeepsTheFile) {
  const URL url = URL::fileURL("/luts/Film.cube");
  EditFormations start = withSource(ColorCubeSource::sourceURL(url));
  // A change in a neighbouring formation, made so that a reset reaching beyond the lookup-table
  // settings would show up at the end of the test.
  start.using2499.density.value.amount = 0.5;
  Shared<EditFormations> formations(start);
  // The state holds the formations through this same Shared. Expected changes are therefore
  // written into formations itself, and the closures below leave their state parameter unnamed.
  TestStore<FormationLUTEditor> store(FormationLUTEditor::State(formations, true));

  store.send(FormationLUTEditor::inputColorSpace{FormationLUTEditor::InputColorSpacePicker::currentValueChanged{UsingLUT::InputColorSpaceOption::rec2020}},
             [&](auto&) {
               formations.withLock([](EditFormations& f) {
                 f.usingLUT.inputColorSpace.value.selection = UsingLUT::InputColorSpaceOption::rec2020;
               });
             });
  store.send(FormationLUTEditor::inputGamutMapping{FormationLUTEditor::InputGamutMappingToggle::currentValueChanged{false}}, [&](auto&) {
    formations.withLock([](EditFormations& f) { f.usingLUT.inputGamutMapping.value.isOn = false; });
  });
  // This switch is the flag of the whole EditFormations record, not one inside usingLUT, which is
  // why the reset below has to be expected to restore it separately.
  store.send(FormationLUTEditor::isEnabled{false}, [&](auto&) { formations.withLock([](EditFormations& f) { f.isEnabled = false; }); });
  EXPECT_TRUE(store.state().isModified());

  // No delegate message, the file row still names the file; the 2499
  // formation's change stays.
  store.send(FormationLUTEditor::resetButtonTapped{}, [&](auto&) {
    // Replacing usingLUT as a whole takes the table's source with it, along with the colour space
    // and gamut mapping changed above.
    formations.withLock([](EditFormations& f) {
      f.usingLUT = FormationUsingLUT::defaultValue();
      f.isEnabled = true;
    });
  });
  // The URL is kept in the editor's state and is not worked out again from the source. After the
  // reset the two differ: the file is still named, yet the table is missing.
  EXPECT_EQ(store.state().lutURL, url);
  EXPECT_EQ(formations.get().using2499.density.value.amount, 0.5);
  EXPECT_TRUE(store.state().isColorCubeMissing());
  EXPECT_FALSE(store.state().isModified());
}

// A recorder standing in for the render resources.
struct Recorder {
  // Held while the closure appends to recorded. The fails flag is read before the lock is taken,
  // so a test sets it before it starts an import.
  std::mutex mutex;
  std::vector<std::pair<URL, ParsedColorCube>> recorded;
  bool fails = false;
  PipelineResourcesProviderClient client() {
    // Starts from the test value and replaces the one closure the import writes through; the other
    // members keep their test behaviour.
    PipelineResourcesProviderClient client = PipelineResourcesProviderClient::testValue();
    // Captures this, so the Recorder must stay at its address and outlive the client and whatever
    // store was given it.
    client.setColorCubeSource = [this](const URL& url, const ParsedColorCube& cube) {
      // Throws before anything is appended, so a failed recording leaves recorded empty. The text
      // comes back in the issue that the failing test expects.
      if (fails) throw std::runtime_error("disk full");
      std::lock_guard lock(mutex);
      recorded.emplace_back(url, cube);
    };
    return client;
  }
};

// The member order matters. The store's initialiser reads formations and recorder, so they must be
// built before it, and since members are destroyed in reverse order the recorder is still there
// while the store goes away.
struct ImportFixture {
  Shared<EditFormations> formations;
  Recorder recorder;
  TestStore<FormationLUTEditor> store;
  // By default files are parsed by the live client and results go to the recorder. A test may pass
  // another parser to hold the check, a provider to replace the recorder, or starting formations
  // that already contain a table.
  explicit ImportFixture(ColorCubeClient parser = ColorCubeClient::liveValue(),
                         std::function<PipelineResourcesProviderClient(Recorder&)> provider = {},
                         EditFormations start = EditFormations::defaultValue())
      : formations(std::move(start)), store(FormationLUTEditor::State(formations, true), FormationLUTEditor{}, [&](DependencyValues& values) {
          values.set<ColorCubeClient>(parser);
          // An empty std::function is false, so leaving the argument out selects the recorder's
          // client.
          values.set<PipelineResourcesProviderClient>(provider ? provider(recorder) : recorder.client());
        }) {}

  // Chooses `url` in the panel: the panel shows, closes, and answers it.
  void choose(const URL& url) {
    store.send(FormationLUTEditor::chooseLutButtonTapped{}, [](FormationLUTEditor::State& s) { s.isFileImporterPresented = true; });
    store.send(FormationLUTEditor::binding{BindingAction<FormationLUTEditor::State>::set(&FormationLUTEditor::State::isFileImporterPresented, false)},
               [](FormationLUTEditor::State& s) { s.isFileImporterPresented = false; });
    // The old source is dropped as soon as a file is chosen, before its check has answered. From
    // here until the response arrives the formation has no table, and tests that use choose() take
    // that as their starting point.
    store.send(FormationLUTEditor::fileImporterResponse{FormationLUTEditor::Chosen{url}}, [&](FormationLUTEditor::State& s) {
      s.lutURL = url;
      s.isValidatingLutFile = true;
      formations.withLock([](EditFormations& e) { e.usingLUT.colorCube.value.source.reset(); });
    });
  }
};

TEST(FormationLUTImport, AValidTableIsCheckedThenNamedInTheFormationRecordedAndAnnounced) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const URL url = URL::fileURL((fixtures / "colour/iridas_cube/Colour_Correct.cube").string());
  // Parsed here apart from the store, so that the response and the delegate message can be
  // compared with a complete expected table and not just with its name.
  const ParsedColorCube cube = ColorCubeClient::liveValue().parseColorCube(ColorCubeSource::sourceURL(url));
  // An earlier table leaves the formation at once.
  ImportFixture f(ColorCubeClient::liveValue(), {},
                  withSource(ColorCubeSource::parsed(ParsedColorCube{"Old", Data(16), 1})));
  f.choose(url);
  // The "Old" table is gone although the check has not been received yet, and nothing else in the
  // formations has moved.
  EXPECT_EQ(f.formations.get(), withSource(std::nullopt));
  EXPECT_TRUE(f.store.state().isColorCubeMissing());

  // The formation receives the file's URL as its source, not the parsed table. The parsed data
  // goes to the resources client instead.
  f.store.receive(FormationLUTEditor::validationResponse{FormationLUTEditor::Validated{url, cube}}, [&](FormationLUTEditor::State& s) {
    s.isValidatingLutFile = false;
    f.formations.set(withSource(ColorCubeSource::sourceURL(url)));
  });
  // The parent is told after the recording has succeeded, so the recorder can be read once this
  // message is in. When the recording throws, as in a later test, the message does not come.
  f.store.receive(FormationLUTEditor::delegate{FormationLUTEditor::didAddColorCube{url, cube}});
  ASSERT_EQ(f.recorder.recorded.size(), 1u);
  EXPECT_EQ(f.recorder.recorded[0].first, url);
  // Dimension 4 means 4 x 4 x 4 = 64 entries, and 64 x 16 bytes gives the 1024 checked on the next
  // line.
  EXPECT_EQ(f.recorder.recorded[0].second.cubeDimension, 4);
  EXPECT_EQ(f.recorder.recorded[0].second.cubeData.size(), 1024u);
  EXPECT_EQ(f.store.state().lutFileName(), "Colour_Correct");
}

TEST(FormationLUTImport, AnInvalidFileIsShownInAnAlertAndKeepsItsNameUntilRemoved) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const URL url = URL::fileURL((fixtures / "colour/iridas_cube/Demo.cube").string());
  ImportFixture f;
  f.choose(url);
  // The reason is the live parser's own message for this fixture file. The alert puts it first,
  // then a blank line and a fixed closing sentence.
  f.store.receive(FormationLUTEditor::validationResponse{FormationLUTEditor::Failure{"LUT_3D_SIZE was not defined"}}, [](FormationLUTEditor::State& s) {
    s.isValidatingLutFile = false;
    s.alert = FormationLUTEditor::Alert{"Invalid LUT File", "LUT_3D_SIZE was not defined\n\nCheck the file and contact us if you need help",
                       {}};
  });
  // A failed check ends the validating state but leaves the URL, so the row can still say which
  // file was refused while the formation has no table.
  EXPECT_EQ(f.store.state().lutFileName(), "Demo");
  EXPECT_TRUE(f.store.state().isColorCubeMissing());
  f.store.send(FormationLUTEditor::alert{PresentationAction<FormationLUTEditor::AlertAction>::dismiss()}, [](FormationLUTEditor::State& s) { s.alert = std::nullopt; });
  // "Remove" forgets the file and tells the parent.
  f.store.send(FormationLUTEditor::clearFileButtonTapped{}, [](FormationLUTEditor::State& s) { s.lutURL.reset(); });
  // The message carries the URL although the state has just forgotten it, so the feature has to
  // take hold of the URL before it clears its own copy.
  f.store.receive(FormationLUTEditor::delegate{FormationLUTEditor::didRemoveColorCube{url}});
  EXPECT_TRUE(f.recorder.recorded.empty());
}

TEST(FormationLUTImport, ARecordingThatFailsIsReportedAndTheFormationKeepsTheFile) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const URL url = URL::fileURL((fixtures / "colour/iridas_cube/Colour_Correct.cube").string());
  const ParsedColorCube cube = ColorCubeClient::liveValue().parseColorCube(ColorCubeSource::sourceURL(url));
  ImportFixture f;
  // Set before choose(), because the check and the recording that follows it start from there.
  f.recorder.fails = true;
  // Has to exist before the import runs, so that it is in place to match the issue when the
  // recording throws.
  ExpectedIssues issues("Recording the lookup table Colour_Correct.cube failed: disk full");
  f.choose(url);
  f.store.receive(FormationLUTEditor::validationResponse{FormationLUTEditor::Validated{url, cube}}, [&](FormationLUTEditor::State& s) {
    s.isValidatingLutFile = false;
    f.formations.set(withSource(ColorCubeSource::sourceURL(url)));
  });
  // Lets the remaining work end without a didAddColorCube having been received: a table that could
  // not be recorded is not announced to the parent.
  f.store.finish();
  EXPECT_EQ(issues.matched(), 1);
  // The source was written when the check answered and is not rolled back by the later failure, so
  // the formation goes on naming the file.
  EXPECT_EQ(f.formations.get(), withSource(ColorCubeSource::sourceURL(url)));
}

TEST(FormationLUTImport, RemoveDuringTheCheckDropsItsLateResult) {
  // A parse that waits on the test clock until the test lets it answer.
  ColorCubeClient held;
  // The sleep uses the clock from the dependencies, so the ten seconds pass when the test advances
  // its clock and not in real time.
  held.parseColorCube = [](const ColorCubeSource&) {
    dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(10));
    return ParsedColorCube{"Late", Data(16), 1};
  };
  const URL url = URL::fileURL("/luts/Late.cube");
  ImportFixture f(held);
  f.choose(url);
  // Removing a file in mid-check must end the validating state itself, since the response that
  // would normally do so has been cancelled.
  f.store.send(FormationLUTEditor::clearFileButtonTapped{}, [](FormationLUTEditor::State& s) {
    s.lutURL.reset();
    s.isValidatingLutFile = false;
  });
  f.store.receive(FormationLUTEditor::delegate{FormationLUTEditor::didRemoveColorCube{url}});
  // The parse would have answered now; it was cancelled, so nothing lands.
  f.store.advance(std::chrono::seconds(20));
  // The source stays empty from the moment choose() cleared it. Had the late result landed, it
  // would name Late.cube here.
  EXPECT_EQ(f.formations.get(), withSource(std::nullopt));
  EXPECT_TRUE(f.recorder.recorded.empty());

  // "Remove" with no file named does nothing.
  f.store.send(FormationLUTEditor::clearFileButtonTapped{});
}

// Covers a response that reaches a state which did not ask for it. The feature must not compare
// the answer with its own lutURL, or the checked table would be lost.
TEST(FormationLUTImport, AnEditorMadeAgainDuringTheCheckStillTakesItsResult) {
  // Made again while the check ran, the editor names no file (the formation
  // held none then); the answer of the check lands all the same.
  const URL url = URL::fileURL("/luts/Rebuilt.cube");
  const ParsedColorCube cube{"Rebuilt", Data(16), 1};
  ImportFixture f;
  EXPECT_FALSE(f.store.state().lutURL);
  // The closure expects a change in the formations and none in the state: isValidatingLutFile was
  // already false and lutURL stays empty.
  f.store.send(FormationLUTEditor::validationResponse{FormationLUTEditor::Validated{url, cube}},
               [&](FormationLUTEditor::State&) { f.formations.set(withSource(ColorCubeSource::sourceURL(url))); });
  f.store.receive(FormationLUTEditor::delegate{FormationLUTEditor::didAddColorCube{url, cube}});
  ASSERT_EQ(f.recorder.recorded.size(), 1u);
  EXPECT_EQ(f.recorder.recorded[0].first, url);
}

TEST(FormationLUTImport, APanelErrorIsReportedAndForgetsTheFileOnly) {
  const ParsedColorCube cube{"Kept", Data(16), 1};
  Shared<EditFormations> formations(withSource(ColorCubeSource::parsed(cube)));
  // The source is a parsed table, so the state begins without a URL. The error sent below then has
  // nothing to change in the state, and its send needs no expectation.
  TestStore<FormationLUTEditor> store(FormationLUTEditor::State(formations, true));
  ExpectedIssues issues("The lookup table file panel failed: no access");
  store.send(FormationLUTEditor::fileImporterResponse{FormationLUTEditor::Failure{"no access"}});
  EXPECT_EQ(issues.matched(), 1);
  // A panel error differs from a chosen file here: choosing clears the table at once, an error
  // leaves it in place.
  EXPECT_EQ(formations.get(), withSource(ColorCubeSource::parsed(cube)));
}

// Runs the import against the provider backed by a database, in place of the recorder, to show
// that what is written can be found again from the file's URL.
TEST(FormationLUTImport, TheProjectsProviderKeepsTheTableUnderTheFilesName) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const URL url = URL::fileURL((fixtures / "colour/iridas_cube/Colour_Correct.cube").string());
  const ParsedColorCube cube = ColorCubeClient::liveValue().parseColorCube(ColorCubeSource::sourceURL(url));
  Database database = testing::openProjectFixtureDatabase();
  const PipelineResourcesProviderClient provider =
      projectPipelineResourcesProvider(database, [](const URL&) { return std::optional<URL>(); });
  // Ignores the Recorder it is offered, so f.recorder stays empty and the database is what has to
  // be examined.
  ImportFixture f(ColorCubeClient::liveValue(), [&](Recorder&) { return provider; });
  f.choose(url);
  f.store.receive(FormationLUTEditor::validationResponse{FormationLUTEditor::Validated{url, cube}}, [&](FormationLUTEditor::State& s) {
    s.isValidatingLutFile = false;
    f.formations.set(withSource(ColorCubeSource::sourceURL(url)));
  });
  f.store.receive(FormationLUTEditor::delegate{FormationLUTEditor::didAddColorCube{url, cube}});

  // Read after the delegate message, which follows the recording, so the row has been written by
  // now.
  const auto rows = database.read([](Connection& c) { return Select<ImportedLUT>::all().fetchAll(c); });
  ASSERT_EQ(rows.size(), 1u);
  // The key keeps the extension while the display name drops it. The folder is in neither, so the
  // key depends on the file's name and not on where it lies.
  EXPECT_EQ(rows[0].key, "Colour_Correct.cube");
  EXPECT_EQ(rows[0].name, "Colour_Correct");
  EXPECT_EQ(rows[0].cubeDimension, 4);
  // Asked for by URL, the provider answers with the parsed table itself, equal to the one the live
  // parser produced.
  EXPECT_EQ(provider.getColorCubeSource(ColorCubeSource::sourceURL(url)), ColorCubeSource::parsed(cube));
}

// ---------------------------------------------------------------------------
// The view

// The views' store checks every file with a parse that never answers.
void heldParse(DependencyValues& values) {
  // Keeps a view in its checking state for as long as a test wants. The tests then decide the
  // outcome themselves, by sending a validationResponse or by writing a source into the
  // formations.
  ColorCubeClient held;
  held.parseColorCube = [](const ColorCubeSource&) -> ParsedColorCube {
    dependency<ContinuousClockKey>()->sleep(std::chrono::hours(1));
    throw std::runtime_error("not reached");
  };
  values.set<ColorCubeClient>(held);
}

// Searches all descendants and gives null when there is none. The tests rely on both results: a
// pointer to work with, or proof that a widget is no longer part of the row.
template <class W>
W* named(QWidget& root, const char* name) {
  return root.findChild<W*>(name);
}

TEST(FormationLUTEditorView, TheFileRowFollowsTheFileAndTheSettingsNeedATable) {
  // The layer's own switch is kept as a separate Shared and reaches the state through
  // EnabledContext, so it can be flipped below without touching the formations.
  Shared<bool> layer(true);
  Shared<EditFormations> formations;
  Fixture<FormationLUTEditor> f(FormationLUTEditor::State(formations, EnabledContext(layer)), heldParse);
  auto* view = f.show(new FormationLUTEditorView(f.store->view()));
  using InputLog = PickerControlView<Control<UsingLUT::InputShaper>, UsingLUT::InputShaperOption>;
  auto* inputLog = testing::ofType<InputLog>(*view).at(0);
  EXPECT_EQ(inputLog->pickerRow()->face()->selectionText().toStdString(), "None");

  // No file: "Choose File…"; the settings and options are disabled.
  auto* choose = named<QPushButton>(*view, "chooseFileButton");
  ASSERT_TRUE(choose);
  EXPECT_EQ(choose->text().toStdString(), "Choose File\u2026");
  // isEnabledTo asks about the widgets between the picker and the view, so the state of anything
  // above the view does not affect the answer.
  EXPECT_FALSE(inputLog->isEnabledTo(view));
  f.save("formation-lut-editor-empty.png");
  QTest::mouseClick(choose, Qt::LeftButton);
  EXPECT_EQ(f.sent().back(), dumpValue(FormationLUTEditor::Action(FormationLUTEditor::chooseLutButtonTapped{})));
  drainMainQueue();
  // The panel is up (the view is on screen); closing it is the panel's tests' business.
  auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  // The modal widget may be absent or of another type, in which case the cast gives null. The
  // visible file dialog is then looked for among the top-level windows.
  if (!panel)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) panel = d;
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(panel->nameFilters(), QStringList{"*.cube"});
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  // Cleared so that the comparison below sees exactly what closing the panel sends: the flag going
  // down, with no file response after it.
  f.sent().clear();
  panel->reject();
  drainMainQueue();
  EXPECT_EQ(f.sent(), (std::vector<std::string>{dumpValue(FormationLUTEditor::Action(
                          FormationLUTEditor::binding{BindingAction<FormationLUTEditor::State>::set(&FormationLUTEditor::State::isFileImporterPresented, false)}))}));

  // A file being checked: its name, the busy indicator and "Remove".
  const URL url = URL::fileURL("/luts/Teal.cube");
  f.store->send(FormationLUTEditor::fileImporterResponse{FormationLUTEditor::Chosen{url}});
  drainMainQueue();
  auto* name = named<QLabel>(*view, "fileName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text().toStdString(), "Teal");
  EXPECT_TRUE(name->font().bold());
  EXPECT_EQ(name->font().pixelSize(), 12);
  // The family and hint asked for, not what this machine's fonts resolve
  // them to.
  EXPECT_EQ(name->font().families().value(0), QString(kMonospacedFamily));
  EXPECT_EQ(name->font().styleHint(), QFont::Monospace);
  EXPECT_TRUE(named<QProgressBar>(*view, "busyIndicator"));
  // The button is gone from the tree and not merely hidden, since the search would still find a
  // hidden one. The earlier choose pointer must not be used from here on, and the buttons are
  // looked up again by name.
  EXPECT_FALSE(named<QPushButton>(*view, "chooseFileButton"));
  auto* remove = named<QPushButton>(*view, "removeButton");
  ASSERT_TRUE(remove);
  EXPECT_TRUE(remove->isFlat());
  f.save("formation-lut-editor-checking.png");

  // The table set (by the check, or elsewhere): the settings come alive.
  formations.withLock([&](EditFormations& e) { e.usingLUT.colorCube.value.source = ColorCubeSource::sourceURL(url); });
  drainMainQueue();
  // The check is still held, so it is the presence of a source that enables the settings, not the
  // end of the check.
  EXPECT_TRUE(inputLog->isEnabledTo(view));
  // The layer off: everything disabled.
  layer.set(false);
  drainMainQueue();
  EXPECT_FALSE(view->stack()->isEnabled());
  layer.set(true);
  drainMainQueue();
  EXPECT_TRUE(view->stack()->isEnabled());

  f.sent().clear();
  QTest::mouseClick(named<QPushButton>(*view, "removeButton"), Qt::LeftButton);
  drainMainQueue();
  // The first action is compared, not the whole list, because removing a file also makes the
  // feature send its delegate message.
  EXPECT_EQ(f.sent().front(), dumpValue(FormationLUTEditor::Action(FormationLUTEditor::clearFileButtonTapped{})));
  EXPECT_TRUE(named<QPushButton>(*view, "chooseFileButton"));
  // The settings are disabled again, so removing the file has also taken away the source written
  // into the formations above.
  EXPECT_FALSE(inputLog->isEnabledTo(view));
}

TEST(FormationLUTEditorView, TheInvalidFileAlertHasOneButtonThatDismissesIt) {
  Shared<EditFormations> formations;
  Fixture<FormationLUTEditor> f(FormationLUTEditor::State(formations, true), heldParse);
  auto* view = f.show(new FormationLUTEditorView(f.store->view()));
  f.store->send(FormationLUTEditor::fileImporterResponse{FormationLUTEditor::Chosen{URL::fileURL("/luts/Bad.cube")}});
  // Sent by hand in place of the held parse, which gives the alert a known reason to show.
  f.store->send(FormationLUTEditor::validationResponse{FormationLUTEditor::Failure{"No values found"}});
  drainMainQueue();
  auto* box = qobject_cast<QMessageBox*>(view->alertWidget());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text().toStdString(), "Invalid LUT File");
  EXPECT_EQ(box->informativeText().toStdString(), "No values found\n\nCheck the file and contact us if you need help");
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text().toStdString(), "OK");
  box->buttons()[0]->click();
  drainMainQueue();
  EXPECT_FALSE(f.store->state().alert);
  // Dismissing the alert leaves the file's name in the row, as it does in the feature's own test.
  EXPECT_EQ(named<QLabel>(*view, "fileName")->text().toStdString(), "Bad");
}

TEST(FormationLUTEditorView, ChoosingAFileInThePanelClosesItThenAnswersTheFile) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "Warm.cube";
  { std::ofstream(path) << "LUT_3D_SIZE 1\n0 0 0\n"; }
  Shared<EditFormations> formations;
  Fixture<FormationLUTEditor> f(FormationLUTEditor::State(formations, true), heldParse);
  f.show(new FormationLUTEditorView(f.store->view()));
  // Stored before the panel opens, since it is read as the starting folder at that point.
  lastRootDirectory("import:lut").set(Data(folder.path().string()));
  f.store->send(FormationLUTEditor::chooseLutButtonTapped{});
  drainMainQueue();
  QFileDialog* panel = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) panel = d;
  ASSERT_TRUE(panel);
  // It opens where it was last.
  EXPECT_EQ(panel->directory().absolutePath().toStdString(), folder.path().string());
  f.sent().clear();
  panel->selectFile(QString::fromStdString(path.string()));
  // QFileDialog::accept is protected, so it is called by name through Qt's meta-object system.
  QMetaObject::invokeMethod(panel, "accept");
  drainMainQueue();
  const URL url = URL::fileURL(path.string(), false);
  // The order is part of the check: the flag goes down first and the file is answered second, the
  // same sequence that ImportFixture::choose sends by hand.
  EXPECT_EQ(f.sent(),
            (std::vector<std::string>{
                dumpValue(FormationLUTEditor::Action(FormationLUTEditor::binding{BindingAction<FormationLUTEditor::State>::set(&FormationLUTEditor::State::isFileImporterPresented, false)})),
                dumpValue(FormationLUTEditor::Action(FormationLUTEditor::fileImporterResponse{FormationLUTEditor::Chosen{url}}))}));
  EXPECT_EQ(f.store->state().lutURL, url);
}

}  // namespace
}  // namespace pelora
