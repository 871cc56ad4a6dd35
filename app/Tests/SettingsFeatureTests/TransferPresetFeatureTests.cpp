/*
 * Drives the editor of one preset and follows its changes into the database. A name change and a
 * form change each wait out their own 100 ms on the test clock, so a test sends actions, moves the
 * clock with wait(), and then reads the rows or the count of updates. In the other direction, a
 * configuration that arrives from the database can take the form away or bring it back, but does
 * not overwrite a form that is there.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "IssueReporting/IssueReporting.h"
#include "SettingsFeature/Transfer/TransferPresetFeature.h"
#include "TransferPaneTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using TransferF = TransferPresetFeature;
using Form = TransferSettingsFeature;

URL folderURL(const std::string& path) { return RootURL::fromFileSystemPath(path).url(); }
// The URL as text, in the form in which the tests compare it with the originalUrl column.
std::string fileURL(const std::string& path) { return RootURL::fromFileSystemPath(path).rawValue(); }

class TransferPresetFeatureTest : public testing::TransferPaneTest {
 protected:
  // Hides the base fixture's create(), so the first argument here is the path template, not the
  // name. The presets made this way are all called "Card", which the name tests rely on.
  TransferPreset create(const std::string& pathTemplate, std::vector<std::string> folders = {}) {
    return TransferPaneTest::create("Card", pathTemplate, folders);
  }
  TransferF::State make(const TransferPreset& preset, bool isNew = false) {
    // The state looks up the preset's stored configuration while it is being built, so it has to
    // be made where the test database is installed.
    return here([&] { return TransferF::State(preset, isNew); });
  }
  std::unique_ptr<TestStore<TransferF>> editor(const TransferPreset& preset) { return open<TransferF>(make(preset)); }
  // Moves the clock and reduces the writes that came due.
  void wait(TestStore<TransferF>& store, std::chrono::milliseconds duration) {
    // Moves only the test clock, so a wait of 100 ms takes no such time and its end is exact.
    store.advance(duration);
    store.skipReceivedActions();
  }
};

TEST_F(TransferPresetFeatureTest, WithoutAConfigurationTheFormTakesTheDefaults) {
  // This preset is never stored, so the lookup finds no configuration. The form still exists and
  // takes its defaults, whether or not the preset is marked as new.
  TransferPreset unknown;
  unknown.name = "Gone";
  for (bool isNew : {false, true}) {
    const TransferF::State state = make(unknown, isNew);
    ASSERT_TRUE(state.settings);
    EXPECT_TRUE(state.settings->rootURLs.empty());
    EXPECT_EQ(state.settings->templateText, "{path}/{original}");
    EXPECT_EQ(state.settings->copiedFilePolicy, CopiedFilePolicy::verifyDestination);
    EXPECT_EQ(state.settings->existingFilePolicy, ExistingFilePolicy::verifyBySize);
    EXPECT_FALSE(state.settings->isChoosingDestination);
    EXPECT_EQ(state.name.get(), "Gone");
    EXPECT_EQ(state.isNew, isNew);
    EXPECT_FALSE(state.hasAppeared);
  }
}

TEST_F(TransferPresetFeatureTest, AStoredPresetGivesItsTemplatePoliciesAndFolders) {
  struct Case {
    std::string stored, shown;
  };
  // A template of nothing but spaces counts as empty and shows the default. One with other
  // characters keeps its outer spaces: "  a/{path} " is shown unchanged.
  for (const Case& c : {Case{"", "{path}/{original}"}, Case{"  ", "{path}/{original}"},
                        Case{"  a/{path} ", "  a/{path} "}}) {
    const TransferF::State state = make(create(c.stored));
    EXPECT_EQ(state.settings->templateText, c.shown) << "stored: '" << c.stored << "'";
    EXPECT_EQ(state.settings->copiedFilePolicy, CopiedFilePolicy::verifySourceAndDestination);
    EXPECT_EQ(state.settings->existingFilePolicy, ExistingFilePolicy::verifyByContent);
  }

  // A folder bound elsewhere here shows there; one unbound here, as registered.
  const TransferPreset preset = create("{original}", {"/Cards/A", "/Cards/B"});
  // Folder A keeps its registration but is now bound to /Moved/A, so the form shows the new place.
  // Folder B loses its binding, so the form falls back to the URL in its registration.
  database->write([](Connection& c) {
    c.execute(R"(UPDATE "pathBindings" SET "currentUrl" = 'file:///Moved/A/' WHERE "currentUrl" = 'file:///Cards/A/')");
    c.execute(R"(DELETE FROM "pathBindings" WHERE "currentUrl" = 'file:///Cards/B/')");
  });
  const TransferF::State state = make(preset);
  EXPECT_EQ(state.settings->rootURLs.elements(),
            (std::vector<RootURL>{RootURL::fromFileSystemPath("/Moved/A"), RootURL::fromFileSystemPath("/Cards/B")}));
}

TEST_F(TransferPresetFeatureTest, OnlyAChangedNameReachesTheNameHook) {
  // Shared, because the feature moves into the store while the test still reads the calls
  // afterwards.
  auto calls = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
  TransferF feature;
  feature.onNameChange = [calls](const std::string& from, const std::string& to, TransferF::State&) {
    calls->emplace_back(from, to);
    return Effect<TransferF::Action>::none();
  };
  auto store = open<TransferF>(make(create("{original}")), feature);
  // Neither a form change nor the appearance touches the name, so the hook has not run when the
  // name is first changed.
  store->send(TransferF::settings{Form::copiedFilePolicyChanged{CopiedFilePolicy::skipVerification}});
  EXPECT_EQ(store->state().settings->copiedFilePolicy, CopiedFilePolicy::skipVerification);
  store->send(TransferF::onAppear{});
  EXPECT_TRUE(store->state().hasAppeared);
  EXPECT_TRUE(calls->empty());
  store->send(TransferF::nameChanged{"Trip"});
  // The second "Trip" equals the name already in the state, so the hook sees one pair, from "Card"
  // to "Trip".
  store->send(TransferF::nameChanged{"Trip"});
  EXPECT_EQ(*calls, (std::vector<std::pair<std::string, std::string>>{{"Card", "Trip"}}));
  EXPECT_EQ(store->state().name.get(), "Trip");
  // The clock never moves here, so the writes for the name and the policy are still waiting and
  // are dropped.
  store->skipInFlightEffects();
}

TEST_F(TransferPresetFeatureTest, QuickKeystrokesWriteTheWholeNameOnce100msAfterTheLast) {
  const TransferPreset preset = create("{original}");
  countUpdates();
  auto store = editor(preset);
  std::string typed;
  // Each letter restarts the 100 ms, so none of the 60 ms pauses lets a write through. After the
  // loop 60 ms have passed since the last letter; 39 more make 99 with nothing written, and 1 more
  // brings the single write of "Travel".
  for (char letter : std::string("Travel")) {
    typed += letter;
    store->send(TransferF::nameChanged{typed});
    wait(*store, 60ms);
  }
  EXPECT_TRUE(updates().empty());
  wait(*store, 39ms);
  EXPECT_TRUE(updates().empty());
  wait(*store, 1ms);
  EXPECT_EQ(updates(), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(stored(preset.id)->name, "Travel");
}

TEST_F(TransferPresetFeatureTest, NamesAreStoredTrimmedAndABlankOrUnchangedNameWritesNothing) {
  const TransferPreset preset = create("{original}");
  countUpdates();
  auto store = editor(preset);
  // The name it already holds: no debounce at all.
  store->send(TransferF::nameChanged{"Card"});
  wait(*store, 200ms);
  EXPECT_TRUE(updates().empty());

  // Only the stored name loses its outer white space. Writing the trimmed text back into the field
  // would disturb someone who is still typing.
  store->send(TransferF::nameChanged{" Trip \n"});
  wait(*store, 100ms);
  EXPECT_EQ(stored(preset.id)->name, "Trip");
  EXPECT_EQ(store->state().name.get(), " Trip \n") << "the field keeps what was typed";

  // A blank name stays in the field but is not stored, so the row keeps "Trip".
  for (const std::string blank : {"", "  \t"}) {
    store->send(TransferF::nameChanged{blank});
    wait(*store, 100ms);
    EXPECT_EQ(stored(preset.id)->name, "Trip");
    EXPECT_EQ(store->state().name.get(), blank);
  }
  // Of the four names sent, only " Trip \n" led to an update.
  EXPECT_EQ(updates().size(), 1u);
}

TEST_F(TransferPresetFeatureTest, ANameAndAFormChangeWithin100msGiveOneWriteOfEachKind) {
  const TransferPreset preset = create("{original}");
  countUpdates();
  auto store = editor(preset);
  // The name goes in at 0 ms and the policy at 50 ms, so the name is due at 100 and the form at
  // 150. With one shared delay, the form's change would have pushed the name to 150 as well.
  store->send(TransferF::nameChanged{"Weddings"});
  wait(*store, 50ms);
  store->send(TransferF::settings{Form::existingFilePolicyChanged{ExistingFilePolicy::verifyBySize}});
  wait(*store, 50ms);
  EXPECT_EQ(updates(), (std::vector<std::int64_t>{1})) << "the form's change did not delay the name";
  wait(*store, 50ms);
  EXPECT_EQ(updates(), (std::vector<std::int64_t>{1, 0}));
  // Neither write undoes the other: the form's later write keeps the new name, and the policy that
  // was not touched keeps its stored value.
  const TransferPreset after = *stored(preset.id);
  EXPECT_EQ(after.name, "Weddings");
  EXPECT_EQ(after.existingFilePolicy, ExistingFilePolicy::verifyBySize);
  EXPECT_EQ(after.copiedFilePolicy, CopiedFilePolicy::verifySourceAndDestination);
}

TEST_F(TransferPresetFeatureTest, DestinationsAreStoredInTheFormsOrderAndUnusedFoldersGo) {
  // This second preset uses /Shared too, which shows what happens to a folder's registration when
  // only one of its presets lets go of it.
  const TransferPreset other = create("{original}", {"/Shared"});
  const TransferPreset preset = create("{original}", {"/A", "/B"});
  auto store = editor(preset);
  const auto registrations = [&](const std::string& path) {
    return count("SELECT count(*) FROM pathRegistrations WHERE originalUrl = '" + fileURL(path) + "'");
  };

  // Both changes fall within one delay and are saved together. Removing /A moves /B up to position
  // 0, and the imported folders follow in the order given, at 1 and 2.
  store->send(TransferF::settings{Form::removeDestinationTapped{RootURL::fromFileSystemPath("/A")}});
  store->send(TransferF::settings{Form::fileImporterResponse{TransferContextFeature::ImporterResult::success(
      {folderURL("/C"), folderURL("/Shared")})}});
  wait(*store, 100ms);
  EXPECT_EQ(destinations(preset.id),
            (std::vector<std::string>{"0 " + fileURL("/B"), "1 " + fileURL("/C"), "2 " + fileURL("/Shared")}));
  EXPECT_EQ(registrations("/A"), 0) << "nothing else used it";
  EXPECT_EQ(registrations("/Shared"), 2) << "another preset's folder is registered anew";
  EXPECT_EQ(destinations(other.id), (std::vector<std::string>{"0 " + fileURL("/Shared")}));

  // The count for /Shared goes from 2 to 1: this preset's own registration is deleted, while the
  // one the other preset points to has to survive.
  store->send(TransferF::settings{Form::removeDestinationTapped{RootURL::fromFileSystemPath("/Shared")}});
  wait(*store, 100ms);
  EXPECT_EQ(registrations("/Shared"), 1) << "the other preset's registration stays";
  EXPECT_EQ(destinations(preset.id).size(), 2u);
}

TEST_F(TransferPresetFeatureTest, RevealingADestinationWritesTheUnchangedValuesAndKeepsTheRegistrations) {
  const TransferPreset preset = create("{original}", {"/A", "/B"});
  countUpdates();
  const auto before = count("SELECT count(*) FROM pathRegistrations");
  // The count alone would miss a save that deletes the registrations and inserts new ones for the
  // same folders, so the ids are compared too.
  const auto ids = [&] {
    return database->read([](Connection& c) {
      return c.fetchAll<std::string>(R"(SELECT "pathRegistrationId" FROM "transferPresetDestinations" ORDER BY "position")");
    });
  };
  const auto kept = ids();
  auto store = editor(preset);
  // Revealing is a form action like the others, so it also starts the 100 ms delay, and the write
  // that follows carries unchanged values. It shows up as one update with 0, since the name stays.
  store->send(TransferF::settings{Form::revealInFileManagerButtonTapped{RootURL::fromFileSystemPath("/B")}});
  wait(*store, 99ms);
  EXPECT_TRUE(updates().empty());
  wait(*store, 1ms);
  EXPECT_EQ(updates(), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(count("SELECT count(*) FROM pathRegistrations"), before);
  EXPECT_EQ(ids(), kept);
  EXPECT_EQ(*stored(preset.id), preset);
  // The reveal handler may have run on another thread, so the record is read under its lock.
  std::lock_guard lock(revealed->mutex);
  EXPECT_EQ(revealed->urls.size(), 1u);
}

TEST_F(TransferPresetFeatureTest, AnEmptyTemplateIsStoredEmptyAndReadsAsTheDefault) {
  const TransferPreset preset = create("{tags}/{original}");
  auto store = editor(preset);
  store->send(TransferF::settings{Form::templateTextChanged{""}});
  wait(*store, 100ms);
  // The default is applied when a state is built, not when the template is saved. The row and the
  // open form therefore stay empty, and only a newly made editor shows "{path}/{original}".
  EXPECT_EQ(stored(preset.id)->relativePathTemplate, TransferPathTemplate{""});
  EXPECT_EQ(store->state().settings->templateText, "");
  EXPECT_EQ(make(preset).settings->templateText, "{path}/{original}");
}

TEST_F(TransferPresetFeatureTest, ARefusedWriteIsAnIssueAndTheNextChangeWritesAgain) {
  const TransferPreset preset = create("{original}");
  // The trigger refuses updates only while the table `refuse` holds a row, so deleting that row
  // later lifts the refusal and the trigger can stay.
  database->write([](Connection& c) {
    c.executeScript(
        "CREATE TABLE refuse (n INTEGER); INSERT INTO refuse VALUES (1);"
        "CREATE TRIGGER refused BEFORE UPDATE ON transferPresets WHEN (SELECT count(*) FROM refuse) > 0 "
        "BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
  });
  auto store = editor(preset);
  {
    // The scope has to cover the wait, since the issue is reported when the write comes due, not
    // when the name is sent.
    ExpectedIssues issue("SettingsFeature/TransferPresetFeature");
    store->send(TransferF::nameChanged{"Trip"});
    wait(*store, 100ms);
    EXPECT_EQ(issue.matched(), 1);
  }
  EXPECT_EQ(store->state().name.get(), "Trip");
  EXPECT_EQ(stored(preset.id)->name, "Card");
  database->write([](Connection& c) { c.execute("DELETE FROM refuse"); });
  // Has to differ from "Trip", which the field still holds after the refused write; the same name
  // again would start no write.
  store->send(TransferF::nameChanged{"Trips"});
  wait(*store, 100ms);
  EXPECT_EQ(stored(preset.id)->name, "Trips");
}

TEST_F(TransferPresetFeatureTest, ADeletedPresetGivesWayToNoFormAndItsWaitingWritesDoNothing) {
  const TransferPreset preset = create("{original}", {"/A"});
  auto store = editor(preset);
  // Starts the observation of the stored preset. Its first result is handed over before the
  // deletion, so that the editor then sees the preset go.
  store->send(TransferF::task{});
  deliver(*store);
  store->send(TransferF::nameChanged{"Trip"});
  store->send(TransferF::settings{Form::copiedFilePolicyChanged{CopiedFilePolicy::skipVerification}});
  // Deletes the preset while a name write and a form write are both still waiting.
  database->write([&](Connection& c) { deleteTransferPreset(c, preset.id); });
  deliverUntil(*store, [&] { return !store->state().settings.has_value(); });
  EXPECT_FALSE(store->state().settings.has_value());
  EXPECT_EQ(store->state().name.get(), "Trip");
  {
    // A form action without a form is not reduced by the form.
    ExpectedIssues ignored("held no state");
    store->send(TransferF::settings{Form::templateTextChanged{"{original}"}});
    EXPECT_EQ(ignored.matched(), 1);
  }
  // Both waiting writes come due now. They must neither bring the preset back nor register its
  // folder again, hence the two counts of 0.
  wait(*store, 100ms);
  EXPECT_FALSE(stored(preset.id).has_value());
  EXPECT_EQ(count("SELECT count(*) FROM transferPresets"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM pathRegistrations"), 0);
  store->skipInFlightEffects();
}

TEST_F(TransferPresetFeatureTest, AStoredChangeNeverReplacesTheFormButAPresetBackAfterNoneDoes) {
  const TransferPreset preset = create("{original}");
  auto store = editor(preset);
  store->send(TransferF::settings{Form::templateTextChanged{"{path}"}});
  // The template change has not been written yet, so this configuration still says "{original}".
  // Taking it over would throw away what was just typed.
  store->send(TransferF::configurationChanged{here([&] {
    return database->read([&](Connection& c) { return TransferConfigurationRequest(preset.id).fetch(c); });
  })});
  EXPECT_EQ(store->state().settings->templateText, "{path}") << "the echo of a write keeps the form";
  auto configuration = here([&] {
    return database->read([&](Connection& c) { return TransferConfigurationRequest(preset.id).fetch(c); });
  });
  // No configuration removes the form, and with it the typed "{path}". The next configuration
  // finds no form to protect, so a new one is made from the stored "{original}".
  store->send(TransferF::configurationChanged{std::nullopt});
  EXPECT_FALSE(store->state().settings.has_value());
  store->send(TransferF::configurationChanged{configuration});
  ASSERT_TRUE(store->state().settings.has_value());
  EXPECT_EQ(store->state().settings->templateText, "{original}");
  store->skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
