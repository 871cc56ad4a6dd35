/*
 * Checks export presets against a settings database built anew for each test: how names are made
 * unique, how the built-in presets are seeded, how a preset finds its folder on a given machine,
 * and how path registrations come and go with folder edits. A folder set inside onTestMachine is
 * bound for that machine alone, so the tests switch machines between writing and reading. Values
 * held in local variables are read again after a write, because the later steps work from the
 * stored row.
 */
#include "SettingsModel/ExportConfiguration.h"

#include <gtest/gtest.h>

#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using testing::onTestMachine;
using F = ExportFormat;

// The table name is joined into the SQL because SQLite cannot bind an identifier as a parameter,
// so pass only fixed names. A count(*) query gives one row even for an empty table, which is why
// the result is dereferenced unchecked.
std::int64_t exportRowCount(Database& database, const std::string& table) {
  return *database.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
}

// Numbering starts at 2 and fills gaps: with "New Preset" and "New Preset 3" taken, the result is
// "New Preset 2". Case matters, so "new preset" does not block "New Preset".
TEST(ExportConfiguration, UniqueNamesTakeTheFirstFreeNumber) {
  using Names = std::set<std::string>;
  struct Case {
    Names existing;
    std::string name;
  } cases[] = {{{}, "New Preset"},
               {{"New Preset"}, "New Preset 2"},
               {{"New Preset", "New Preset 2"}, "New Preset 3"},
               {{"New Preset", "New Preset 3"}, "New Preset 2"},
               {{"new preset"}, "New Preset"},
               {{"Caf\u00e9"}, "Caf\u00e9 2"}};
  for (const auto& c : cases) {
    // The last case asks for a decomposed name (e plus a combining accent) while the existing one
    // is precomposed. The two differ byte for byte but must count as the same name, and the result
    // keeps the spelling that was asked for.
    bool accented = c.name == "Caf\u00e9 2";
    EXPECT_EQ(uniquePresetName(accented ? "Cafe\u0301" : "New Preset", c.existing),
              accented ? "Cafe\u0301 2" : c.name);
  }
}

TEST(ExportConfiguration, AnEmptyDatabaseGetsTheThreeBuiltInPresetsOnce) {
  Database database = testing::migratedSettingsDatabase();
  database.write([](Connection& c) { createDefaultExportPresetsIfNeeded(c); });
  // Row id order is insertion order in this new table, so the indexes below also check the order
  // in which the presets are created.
  auto presets = database.read([](Connection& c) { return Select<ExportPreset>::all().orderBy("rowid").fetchAll(c); });
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0].name, "Archival");
  EXPECT_EQ(presets[1].name, "Social");
  EXPECT_EQ(presets[2].name, "Web");
  EXPECT_EQ(exportSettings(presets[0]), (ExportSettings{F::defaultValue(), ExportPathTemplate{"{preset}/{filename}.{ext}"},
                                                         CollisionStrategy::autoSuffix, "Archival"}));
  EXPECT_EQ(presets[1].formatSettings,
            (F{F::ColorSpace::sRGB, F::PNGFormat{ExportPixelFormat::rgba8, PNGCompressionFilter::adaptive}, F::ShortEdge{1080}}));
  EXPECT_EQ(presets[2].relativePathTemplate, ExportPathTemplate{"{preset}/{filename}-{seq}.{ext}"});
  EXPECT_EQ(formatSummary(presets[2]), "JPG 95% \u2022 3,000px long");
  for (const auto& preset : presets) EXPECT_EQ(preset.rootPathRegistrationId, std::nullopt);
  // The column holds JSON text, so the double quotes are part of the stored value. Raw SQL
  // comparing it with a bare autoSuffix would find no row.
  EXPECT_EQ(database.read([](Connection& c) {
              return c.fetchOne<std::string>("SELECT collisionStrategy FROM exportPresets LIMIT 1");
            }),
            "\"autoSuffix\"");

  // One preset is left, so the table is not empty and the second call adds nothing. The count
  // stays at 1 instead of returning to 3, which means built-in presets that a user deletes do not
  // come back.
  database.write([](Connection& c) {
    c.execute("DELETE FROM exportPresets WHERE name <> 'Web'");
    createDefaultExportPresetsIfNeeded(c);
  });
  EXPECT_EQ(exportRowCount(database, "exportPresets"), 1);
}

TEST(ExportConfiguration, PresetsResolveTheirFolderForTheMachineAndFillInDefaults) {
  Database database = testing::migratedSettingsDatabase();
  ExportPreset bare, elsewhere;
  // Both presets are created in one write, and the second creation already sees the first row,
  // hence "New Preset 2". Only that one gets a folder, registered and bound on machine-b.
  onTestMachine({.id = "machine-b"}, [&] {
    database.write([&](Connection& c) {
      bare = createExportPreset(c, "New Preset");
      elsewhere = createExportPreset(c, "New Preset");
      setExportPresetRootFolder(c, RootURL::fromFileSystemPath("/Other/Exports"), elsewhere);
      elsewhere = *findByKey<ExportPreset>(c, elsewhere.id);
    });
  });
  EXPECT_EQ(elsewhere.name, "New Preset 2");
  EXPECT_EQ(exportSettings(bare), (ExportSettings{F::defaultValue(), ExportPathTemplate::defaultValue(),
                                                   CollisionStrategy::autoSuffix, "New Preset"}));
  onTestMachine({.id = "machine-a"}, [&] {
    auto all = database.read([](Connection& c) { return ExportConfigurations().fetch(c); });
    ASSERT_EQ(all.size(), 2u);
    auto one = database.read([&](Connection& c) { return ExportConfigurationRequest(elsewhere.id).fetch(c); });
    ASSERT_TRUE(one);
    // The registration is shared by all machines, the binding is not. With no binding for
    // machine-a, rootURL falls back to the folder kept in the registration.
    EXPECT_TRUE(one->pathRegistration);
    EXPECT_EQ(one->pathBinding, std::nullopt) << "bound on another machine only";
    EXPECT_EQ(one->rootURL(), RootURL::fromFileSystemPath("/Other/Exports"));
    // The batch's preset name differs from the stored "New Preset 2" on purpose: the folder ends
    // in "Web", so the template's preset part is filled from the batch. The file name part of the
    // template does not enter the folder URL.
    ExportBatchContext batch{.presetName = "Web", .projectName = std::nullopt, .date = testing::kTestDate};
    EXPECT_EQ(one->exportFolderURL(std::nullopt, batch), RootURL::fromFileSystemPath("/Other/Exports/Web").url());

    // Without a registration the preset has no folder of its own, so rootURL returns just what the
    // caller passes as a fallback, or nothing.
    auto none = database.read([&](Connection& c) { return ExportConfigurationRequest(bare.id).fetch(c); });
    EXPECT_EQ(none->rootURL(), std::nullopt);
    EXPECT_EQ(none->rootURL(std::nullopt), std::nullopt);
    EXPECT_EQ(none->rootURL(RootURL::fromFileSystemPath("/P/Exports")), RootURL::fromFileSystemPath("/P/Exports").url());
    EXPECT_EQ(database.read([](Connection& c) { return ExportConfigurationRequest(ExportPreset::ID{}).fetch(c); }),
              std::nullopt);
  });
  onTestMachine({.id = "machine-b"}, [&] {
    auto one = database.read([&](Connection& c) { return ExportConfigurationRequest(elsewhere.id).fetch(c); });
    EXPECT_TRUE(one->pathBinding);
  });
}

TEST(ExportConfiguration, FolderEditsKeepRegistrationsTidy) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    ExportPreset preset = database.write([](Connection& c) { return createExportPreset(c, "P"); });
    // Looks the preset up by id through the captured variable. The result is assigned back after
    // each folder change so that the next call is given the current registration id.
    auto reread = [&] { return *database.read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id); }); };
    RootURL folder = RootURL::fromFileSystemPath("/Exports");
    database.write([&](Connection& c) { setExportPresetRootFolder(c, folder, preset); });
    preset = reread();
    auto first = preset.rootPathRegistrationId;

    // The current folder again: nothing is written.
    database.write([&](Connection& c) {
      // SQLite's total_changes() counts the rows changed on one connection since it was opened, so
      // both readings are taken inside the same write. Even an UPDATE that stored identical values
      // would raise it.
      auto before = c.fetchOne<std::int64_t>("SELECT total_changes()");
      setExportPresetRootFolder(c, folder, preset);
      EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT total_changes()"), before);
    });
    EXPECT_EQ(reread().rootPathRegistrationId, first);
    EXPECT_EQ(exportRowCount(database, "pathRegistrations"), 1);

    // A new folder replaces and prunes the old registration...
    database.write([&](Connection& c) { setExportPresetRootFolder(c, RootURL::fromFileSystemPath("/New"), preset); });
    preset = reread();
    EXPECT_NE(preset.rootPathRegistrationId, first);
    EXPECT_EQ(exportRowCount(database, "pathRegistrations"), 1);
    // ...unless something else still refers to it.
    database.write([&](Connection& c) {
      // A second preset now points at the same registration, so clearing the first preset's folder
      // must leave that row in place.
      insertReturning(c, ExportPreset::Draft{.name = "Other", .rootPathRegistrationId = preset.rootPathRegistrationId});
      setExportPresetRootFolder(c, std::nullopt, preset);
    });
    preset = reread();
    EXPECT_EQ(preset.rootPathRegistrationId, std::nullopt);
    EXPECT_EQ(exportRowCount(database, "pathRegistrations"), 1);

    database.write([&](Connection& c) {
      auto other = Select<ExportPreset>::all().where("name = 'Other'").fetchOne(c);
      // "Other" is the last user of the registration, so deleting it removes the registration and
      // its binding as well. The reread preset has no folder any more, and its deletion takes away
      // its own row alone.
      deleteExportPreset(c, *other);
      deleteExportPreset(c, preset);
    });
    EXPECT_EQ(exportRowCount(database, "pathRegistrations"), 0);
    EXPECT_EQ(exportRowCount(database, "pathBindings"), 0);
    EXPECT_EQ(exportRowCount(database, "exportPresets"), 0);
  });
}

}  // namespace
}  // namespace pelora
