/*
 * Exercises transfer presets: listing them with their destinations, falling back on default
 * settings, choosing a free name, and pruning path registrations that nothing uses any more. The
 * database tests each start from a fresh in-memory database, write through the preset functions,
 * and then read back through requests or plain SQL counts. Tests that store destinations run
 * inside onTestMachine, because a folder's current location is bound per machine.
 */
#include "SettingsModel/TransferConfiguration.h"

#include <gtest/gtest.h>

#include "SettingsModel/ProjectTemplates.h"
#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using testing::onTestMachine;

// A table name cannot be a bound parameter, so it is joined into the SQL. count(*) yields a row
// even for an empty table, so there is always a value to dereference.
std::int64_t transferRowCount(Database& database, const std::string& table) {
  return *database.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
}

RootURL destinationFolder(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// The returned preset may carry another name than the one asked for, when that name is taken. The
// two policies equal the defaults, so a test that must see a policy change has to save different
// ones.
TransferPreset create(Connection& c, const std::string& name) {
  return createTransferPreset(c, name, {"{exif:year}/{exif:date} {tags}/{original}"},
                              CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize);
}

TEST(TransferConfiguration, PresetsListByNameWithDestinationsInPositionOrder) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    TransferPreset beta = database.write([](Connection& c) {
      create(c, "Alpha");
      create(c, "alpha");
      return create(c, "beta");
    });
    database.write([&](Connection& c) {
      // /B comes before /A, so a list sorted by path instead of position would fail the checks
      // below.
      replaceTransferPresetDestinations(c, beta.id, {destinationFolder("/B"), destinationFolder("/A")});
      // Positions need not start at 0 or follow one another.
      c.execute("UPDATE transferPresetDestinations SET position = position * 10 + 5");
    });
    auto all = database.read([](Connection& c) { return TransferConfigurations().fetch(c); });
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].transferPreset.name, "Alpha");
    EXPECT_EQ(all[1].transferPreset.name, "alpha");
    EXPECT_EQ(all[2].transferPreset.name, "beta");
    EXPECT_TRUE(all[0].destinations.empty());
    EXPECT_EQ(all[2].destinationURLs(), (std::vector<RootURL>{destinationFolder("/B"), destinationFolder("/A")}));
    // Fetching one preset by id gives the same value as its entry in the full list; an id with no
    // preset gives an empty optional.
    EXPECT_EQ(database.read([&](Connection& c) { return TransferConfigurationRequest(beta.id).fetch(c); }), all[2]);
    EXPECT_EQ(database.read([](Connection& c) { return TransferConfigurationRequest(TransferPreset::ID{}).fetch(c); }),
              std::nullopt);
  });
  // On another machine the destinations are where they were registered.
  onTestMachine({.id = "machine-b"}, [&] {
    auto all = database.read([](Connection& c) { return TransferConfigurations().fetch(c); });
    // The binding was written for machine-a only, so here the URL comes from the registration
    // itself.
    EXPECT_EQ(all[2].destinations[0].pathBinding, std::nullopt);
    EXPECT_EQ(all[2].destinationURLs(), (std::vector<RootURL>{destinationFolder("/B"), destinationFolder("/A")}));
  });
}

TEST(TransferConfiguration, SettingsFallBackOnDefaultsAndKeepStoredTemplatesAsStored) {
  // No template, an empty one, and one made only of spaces and tabs give the default. A lone
  // newline counts as content, and whatever is kept comes back untrimmed, so " {original} " keeps
  // both its spaces.
  struct Case {
    std::optional<std::string> stored;
    std::string effective;
  } cases[] = {{std::nullopt, "{path}/{original}"}, {"", "{path}/{original}"},  {" \t ", "{path}/{original}"},
               {" {original} ", " {original} "},    {"\n", "\n"},               {"{a}", "{a}"}};
  for (const auto& c : cases) {
    TransferConfiguration configuration;
    if (c.stored) configuration.transferPreset.relativePathTemplate = TransferPathTemplate{*c.stored};
    auto settings = configuration.transferSettings();
    EXPECT_EQ(settings.templateValue.rawValue, c.effective);
    EXPECT_EQ(settings.copiedFilePolicy, CopiedFilePolicy::verifyDestination);
    EXPECT_EQ(settings.existingFilePolicy, ExistingFilePolicy::verifyBySize);
  }
  // Both stored policies differ from the defaults checked above, so a result that ignored them
  // would fail.
  TransferConfiguration stored;
  stored.transferPreset.copiedFilePolicy = CopiedFilePolicy::skipVerification;
  stored.transferPreset.existingFilePolicy = ExistingFilePolicy::verifyByContent;
  EXPECT_EQ(stored.transferSettings().copiedFilePolicy, CopiedFilePolicy::skipVerification);
  EXPECT_EQ(stored.transferSettings().existingFilePolicy, ExistingFilePolicy::verifyByContent);
}

TEST(TransferConfiguration, NewPresetsTakeAFreeName) {
  Database database = testing::migratedSettingsDatabase();
  database.write([](Connection& c) {
    EXPECT_EQ(create(c, "My Transfer 2").name, "My Transfer 2");
    EXPECT_EQ(create(c, "My Transfer").name, "My Transfer");
    // "My Transfer" and "My Transfer 2" are both taken by now, so the first free number is 3. The
    // next name differs only in case, which is enough to make it free.
    EXPECT_EQ(create(c, "My Transfer").name, "My Transfer 3");
    EXPECT_EQ(create(c, "my transfer").name, "my transfer");
  });
}

TEST(TransferConfiguration, SavingKeepsRegistrationsOfFoldersThatStayAndPrunesTheRest) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    TransferPreset preset = database.write([](Connection& c) { return create(c, "P"); });
    // Reads the registration ids in position order, so comparing two results checks both which
    // registrations are used and how they are ordered.
    auto registrations = [&] {
      return database.read([&](Connection& c) {
        return c.fetchAll<std::string>(
            "SELECT pathRegistrationId FROM transferPresetDestinations WHERE transferPresetId = ? ORDER BY position",
            preset.id);
      });
    };
    database.write([&](Connection& c) {
      // The empty template must be stored as an empty string, not turned into a missing one or
      // into the default.
      saveTransferPresetSettings(c, preset.id, {destinationFolder("/A"), destinationFolder("/B"), destinationFolder("/C")}, {""},
                                 CopiedFilePolicy::skipVerification, ExistingFilePolicy::verifyByContent);
    });
    auto first = registrations();
    auto saved = *database.read([&](Connection& c) { return findByKey<TransferPreset>(c, preset.id); });
    EXPECT_EQ(saved.name, "P");
    EXPECT_EQ(saved.relativePathTemplate, TransferPathTemplate{""});
    EXPECT_EQ(saved.copiedFilePolicy, CopiedFilePolicy::skipVerification);

    // Reordered: the same registrations at new positions.
    database.write([&](Connection& c) { replaceTransferPresetDestinations(c, preset.id, {destinationFolder("/C"), destinationFolder("/A"), destinationFolder("/B")}); });
    EXPECT_EQ(registrations(), (std::vector<std::string>{first[2], first[0], first[1]}));

    // A moved folder matches by this machine's binding, not where it was
    // registered; a folder at the old location counts as new.
    database.write([&](Connection& c) {
      // Only the binding moves; the registration still records /A as its original place. /A2
      // therefore finds first[0], and /A needs a new registration.
      c.execute("UPDATE pathBindings SET currentUrl = ? WHERE pathRegistrationId = ?", destinationFolder("/A2"), first[0]);
      replaceTransferPresetDestinations(c, preset.id, {destinationFolder("/A2"), destinationFolder("/A")});
    });
    auto moved = registrations();
    EXPECT_EQ(moved[0], first[0]);
    EXPECT_NE(moved[1], first[0]);
    EXPECT_EQ(transferRowCount(database, "pathRegistrations"), 2) << "/B and /C were pruned";

    // A registration the project template also uses stays.
    database.write([&](Connection& c) {
      // The template now refers to the registration of /A. Emptying the destinations then prunes
      // the one for /A2 and leaves this one, hence the count of 1.
      c.execute("INSERT INTO projectTemplates (name, rootPathRegistrationId) VALUES ('T', ?)", moved[1]);
      replaceTransferPresetDestinations(c, preset.id, {});
    });
    EXPECT_EQ(transferRowCount(database, "transferPresetDestinations"), 0);
    EXPECT_EQ(transferRowCount(database, "pathRegistrations"), 1);
  });
}

TEST(TransferConfiguration, DeletingAPresetPrunesOnlyItsOwnRegistrations) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    database.write([&](Connection& c) {
      auto one = create(c, "One");
      auto two = create(c, "Two");
      // /Shared is second and so gets position 1, which the query below relies on. No other preset
      // has destinations yet, so that position finds a single row.
      replaceTransferPresetDestinations(c, one.id, {destinationFolder("/Own"), destinationFolder("/Shared")});
      auto shared = c.fetchOne<std::string>(
          "SELECT pathRegistrationId FROM transferPresetDestinations WHERE position = 1");
      // Inserted directly, so that both presets point at the very same registration. Position 0 is
      // also used by /Own, but under the other preset.
      c.execute("INSERT INTO transferPresetDestinations (transferPresetId, pathRegistrationId, position) VALUES (?, ?, 0)",
                two.id, *shared);
      deleteTransferPreset(c, one.id);
    });
    // What remains is preset two, the registration of /Shared and its binding; /Own has lost both
    // its rows.
    EXPECT_EQ(transferRowCount(database, "transferPresets"), 1);
    EXPECT_EQ(transferRowCount(database, "pathRegistrations"), 1);
    EXPECT_EQ(transferRowCount(database, "pathBindings"), 1);
  });
}

}  // namespace
}  // namespace pelora
