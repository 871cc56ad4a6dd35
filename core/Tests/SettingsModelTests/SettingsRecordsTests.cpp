/*
 * Checks how the settings records are written to and read from rows and JSON, and which
 * constraints the schema holds. The fixture gives each test a fresh migrated database, and a test
 * works inside a single write. failsOnForeignKey and errorCodeOf turn a database error into a
 * value to compare, and thenUndo takes back deliberate damage so that the next case starts from
 * the same rows. The tests of equality and JSON build their records directly and need no database.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <nlohmann/json.hpp>
#include <string>

#include "Coding/CodingErrors.h"
#include "Database/DatabaseError.h"
#include "SettingsModel/ExportPreset.h"
#include "SettingsModel/ImportSource.h"
#include "SettingsModel/ProjectTemplate.h"
#include "SettingsModel/TransferPreset.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using testing::insertRegistration;
using testing::kTestDate;

// An extended code holds the primary code in its low byte: 1555 = 6 * 256 + 19, where 19 is
// SQLITE_CONSTRAINT.
constexpr int kPrimaryKeyError = 1555;  // SQLITE_CONSTRAINT_PRIMARYKEY
// The same primary code with another upper part: 2067 = 8 * 256 + 19. The two numbers let a test
// tell a taken id from a taken unique column.
constexpr int kUniqueError = 2067;      // SQLITE_CONSTRAINT_UNIQUE

// A RESTRICT action fails the statement at once, as SQLite reports it: "FOREIGN
// KEY constraint failed" (with the code of a trigger's constraint).
template <class F>
bool failsOnForeignKey(F&& body) {
  // False means that the body succeeded or failed with some other database error. Exceptions of
  // other types pass through.
  try {
    body();
  } catch (const DatabaseError& error) {
    // The mask drops the extended part, so 1555 & 0xff = 19. The text is compared as well, because
    // other constraints share that primary code.
    return (error.extendedResultCode() & 0xff) == 19 /* SQLITE_CONSTRAINT */ &&
           std::string(error.what()).find("FOREIGN KEY constraint failed") != std::string::npos;
  }
  return false;
}

// Gives the extended code of the DatabaseError that `body` throws, or 0 when it throws none. Other
// exceptions pass through.
template <class F>
int errorCodeOf(F&& body) {
  try {
    body();
  } catch (const DatabaseError& error) {
    return error.extendedResultCode();
  }
  return 0;
}

// Drafts without id get fresh lower-case UUIDs; a draft with a taken id
// fails on the primary key and changes nothing. `make(i)` gives a draft
// whose other unique columns differ for each i.
template <class Record, class Make>
void expectUUIDKeys(Connection& c, Make make) {
  // Adds the table's name to failures below, which would otherwise look alike for every record
  // type.
  SCOPED_TRACE(std::string(Record::tableName));
  // The table has to be empty at this point: the checks below read all its rows and expect two.
  Record first = insertReturning(c, make(0));
  Record second = insertReturning(c, make(1));
  EXPECT_NE(first.id, second.id);
  for (const auto& text :
       c.fetchAll<std::string>("SELECT \"id\" FROM " + quoteIdentifier(Record::tableName) + " ORDER BY rowid")) {
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(text.size(), 36u);
    ASSERT_TRUE(UUID::fromString(text));
    // Parsing and printing again in lower case changes the text if any stored letter was upper
    // case.
    EXPECT_EQ(text, UUID::fromString(text)->lowercaseString());
  }
  // A third draft makes the id the one value that clashes. A clash in another unique column could
  // give kUniqueError instead.
  auto taken = make(2);
  taken.id = first.id;
  EXPECT_EQ(errorCodeOf([&] { insertReturning(c, taken); }), kPrimaryKeyError);
  // The failed insert undid only its own statement, so the surrounding write goes on with the two
  // rows and the first is unchanged.
  EXPECT_EQ(Select<Record>::all().fetchCount(c), 2);
  EXPECT_EQ(findByKey<Record>(c, first.id), first);
}

// Runs `body` in a savepoint that is then rolled back.
template <class F>
void thenUndo(Connection& c, F&& body) {
  // The type is local to this function, so the catch below takes nothing but its own signal; a
  // database error from `body` still reaches the caller.
  struct Undo {};
  try {
    c.inSavepoint([&](Connection& inner) {
      body(inner);
      // Leaving inSavepoint by an exception is what makes it roll back; returning normally would
      // keep the changes.
      throw Undo{};
    });
  } catch (const Undo&) {
  }
}

class SettingsRecords : public ::testing::Test {
 protected:
  Database database = testing::migratedSettingsDatabase();
};

TEST_F(SettingsRecords, EveryTableGivesDraftsWithoutIdFreshUUIDsAndRefusesTakenIds) {
  database.write([](Connection& c) {
    // Registrations are checked first, while their table is still empty; the rows inserted after
    // this are for the other record types to refer to.
    expectUUIDKeys<PathRegistration>(c, [](int i) {
      return PathRegistration::Draft{.originalUrl = RootURL::fromFileSystemPath("/P" + std::to_string(i)),
                                     .machineId = {"m"},
                                     .createdAt = kTestDate};
    });
    auto registration = insertRegistration(c, "/R");
    std::vector<PathRegistration::ID> registrations;
    // One registration for each of the three drafts of a destination, so that neither the
    // registration nor the position repeats within the preset.
    for (int i = 0; i < 3; ++i) registrations.push_back(insertRegistration(c, "/D" + std::to_string(i)).id);
    // The registration is shared, so the machine has to differ: a registration takes one binding
    // for a machine.
    expectUUIDKeys<PathBinding>(c, [&](int i) {
      return PathBinding::Draft{.pathRegistrationId = registration.id,
                                .machineId = {"machine-" + std::to_string(i)},
                                .currentUrl = registration.originalUrl,
                                .updatedAt = kTestDate};
    });
    // Name and root repeat for every draft, which also shows that templates need not be unique in
    // either.
    expectUUIDKeys<ProjectTemplate>(
        c, [&](int) { return ProjectTemplate::Draft{.name = "Default", .rootPathRegistrationId = registration.id}; });
    expectUUIDKeys<ExportPreset>(c, [](int i) { return ExportPreset::Draft{.name = "P" + std::to_string(i)}; });
    expectUUIDKeys<TransferPreset>(c, [](int) { return TransferPreset::Draft{.name = "T"}; });
    // Inserted after the check of TransferPreset, which would otherwise have counted this row.
    auto preset = insertReturning(c, TransferPreset::Draft{.name = "Owner"});
    expectUUIDKeys<TransferPresetDestination>(c, [&](int i) {
      return TransferPresetDestination::Draft{
          .transferPresetId = preset.id, .pathRegistrationId = registrations[i], .position = i};
    });
    expectUUIDKeys<ImportSource>(c, [](int i) {
      return ImportSource::Draft{.kind = ImportSource::Kind::photosLibrary, .name = "Apple Photos", .position = i};
    });
    // Also made after the check of its own table. Position 10 keeps clear of the positions 0 and 1
    // used there.
    auto catalog = insertReturning(
        c, ImportSource::Draft{.kind = ImportSource::Kind::lightroomCatalog, .name = "Cat", .position = 10});
    expectUUIDKeys<LightroomCatalogRoot>(c, [&](int i) {
      return LightroomCatalogRoot::Draft{.importSourceId = catalog.id,
                                         .absolutePath = "/Volumes/Old/" + std::to_string(i),
                                         .pathRegistrationId = registration.id};
    });
  });
}

TEST_F(SettingsRecords, DatesAreUTCTextWithMillisecondsAndOnlyTextReadsBack) {
  database.write([](Connection& c) {
    auto stored = insertReturning(c, PathRegistration::Draft{.originalUrl = RootURL::fromFileSystemPath("/P"),
                                                             .machineId = {"m"},
                                                             .createdAt = Date(731311628.123)});
    // The number given above counts seconds from the start of 2001 in UTC: 731311628.123 is
    // 2024-03-05 06:07:08.123. The text keeps the milliseconds.
    EXPECT_EQ(c.fetchOne<std::string>("SELECT createdAt FROM pathRegistrations"), "2024-03-05 06:07:08.123");
    EXPECT_EQ(formatDatabaseDate(stored.createdAt), "2024-03-05 06:07:08.123");

    auto exact = insertRegistration(c, "/Q");
    // The test date comes back exactly, so it has no part finer than the stored milliseconds.
    EXPECT_EQ(findByKey<PathRegistration>(c, exact.id)->createdAt, kTestDate);

    // Text without a fraction is accepted and read as the whole second.
    c.execute("UPDATE pathRegistrations SET createdAt = '2024-03-05 06:07:08' WHERE id = ?", stored.id);
    EXPECT_EQ(findByKey<PathRegistration>(c, stored.id)->createdAt, Date(731311628.0));

    // A count of seconds is not accepted in place of date text. The other row is still good, but
    // one bad row fails the whole fetch.
    c.execute("UPDATE pathRegistrations SET createdAt = 731311628 WHERE id = ?", stored.id);
    EXPECT_THROW(Select<PathRegistration>::all().fetchAll(c), ColumnDecodingError);
  });
}

TEST_F(SettingsRecords, PoliciesAndStrategiesAreStoredAsJSONStringsAndBareTextFailsTheRow) {
  database.write([](Connection& c) {
    auto preset = insertReturning(c, TransferPreset::Draft{.name = "T",
                                                          .copiedFilePolicy = CopiedFilePolicy::verifyDestination,
                                                          .existingFilePolicy = ExistingFilePolicy::verifyByContent});
    auto exportPreset =
        insertReturning(c, ExportPreset::Draft{.name = "E", .collisionStrategy = CollisionStrategy::skip});
    // Sets nothing but the name, to show that absent options become SQL NULL and not the JSON text
    // null.
    auto bare = insertReturning(c, ExportPreset::Draft{.name = "Bare"});
    // The quotes are part of the stored value, because the column holds a JSON string and not a
    // bare word.
    EXPECT_EQ(c.fetchOne<std::string>("SELECT copiedFilePolicy FROM transferPresets"), "\"verifyDestination\"");
    EXPECT_EQ(c.fetchOne<std::string>("SELECT existingFilePolicy FROM transferPresets"), "\"verifyByContent\"");
    EXPECT_EQ(c.fetchOne<std::string>("SELECT collisionStrategy FROM exportPresets WHERE name = 'E'"), "\"skip\"");
    EXPECT_EQ(c.fetchOne<int>("SELECT count(*) FROM exportPresets WHERE name = 'Bare' AND collisionStrategy IS NULL "
                              "AND formatSettings IS NULL"),
              1);
    EXPECT_EQ(findByKey<TransferPreset>(c, preset.id), preset);
    EXPECT_EQ(findByKey<ExportPreset>(c, exportPreset.id), exportPreset);
    EXPECT_EQ(findByKey<ExportPreset>(c, bare.id), bare);

    // Bare words without quotes, a name in the wrong case, an unknown name, and JSON null, which
    // is not the same as an SQL NULL.
    for (const char* sql : {"UPDATE exportPresets SET collisionStrategy = 'skip' WHERE name = 'E'",
                            "UPDATE exportPresets SET collisionStrategy = '\"Skip\"' WHERE name = 'E'",
                            "UPDATE exportPresets SET collisionStrategy = 'null' WHERE name = 'E'",
                            "UPDATE transferPresets SET copiedFilePolicy = 'verifyDestination'",
                            "UPDATE transferPresets SET copiedFilePolicy = '\"verifyBySize\"'"}) {
      // Each bad value is taken back before the next, so a failure can be traced to one statement.
      thenUndo(c, [&](Connection& inner) {
        inner.execute(sql);
        // A statement damages one of the two tables, so both are fetched and either may throw.
        EXPECT_ANY_THROW(Select<ExportPreset>::all().fetchAll(inner); Select<TransferPreset>::all().fetchAll(inner))
            << sql;
      });
    }
  });
}

TEST_F(SettingsRecords, LocationsReadBackNormalisedAndAPathWithoutSchemeFailsTheFetch) {
  database.write([](Connection& c) {
    auto registration = insertRegistration(c, "/Volumes/Archive");
    insertReturning(c, PathBinding::Draft{.pathRegistrationId = registration.id,
                                          .machineId = {"m"},
                                          .currentUrl = registration.originalUrl,
                                          .updatedAt = kTestDate});
    // The dot segments are resolved and a final slash is added on reading, although the stored
    // text has neither treatment.
    c.execute("UPDATE pathBindings SET currentUrl = 'file:///Volumes/Archive/./Photos/../Photos'");
    EXPECT_EQ(Select<PathBinding>::all().fetchOne(c)->currentUrl.rawValue(), "file:///Volumes/Archive/Photos/");
    c.execute("UPDATE pathBindings SET currentUrl = '/Volumes/Archive/Photos/'");
    EXPECT_THROW(Select<PathBinding>::all().fetchAll(c), ColumnDecodingError);
  });
}

// Ids, machine and date are fixed, so two results can differ in the current path and the bookmark
// alone.
PathBinding bindingAt(const std::string& currentPath, std::optional<BookmarkedURL> bookmark) {
  return PathBinding{.id = PathBinding::ID(UUID::fromInteger(1)),
                     .pathRegistrationId = PathRegistration::ID(UUID::fromInteger(2)),
                     .machineId = {"m"},
                     .currentUrl = RootURL::fromFileSystemPath(currentPath),
                     .bookmark = std::move(bookmark),
                     .updatedAt = kTestDate};
}

TEST(PathBindingEquality, BookmarksCompareByResolvedLocationAndCurrentUrlsByText) {
  testing::TemporaryDirectory temporary;
  auto target = temporary.path() / "private" / "Photos";
  // The folder has to exist, as the comparison follows symbolic links on disk.
  std::filesystem::create_directories(target);
  // With "tmp" pointing to "private", tmp/Photos and private/Photos are one folder under two
  // texts.
  std::filesystem::create_directory_symlink(temporary.path() / "private", temporary.path() / "tmp");
  auto linked = (temporary.path() / "tmp" / "Photos").string() + "/";
  URL targetURL = URL::fileURL(target.string() + "/", true);
  URL linkedURL = URL::fileURL(linked, true);

  // The three bookmarks separate what counts from what does not: the first two differ in their
  // data and last argument but share a URL, and the third reaches the same folder through the
  // link.
  BookmarkedURL bytesA(Data("a"), targetURL, std::nullopt);
  BookmarkedURL bytesB(Data("b"), targetURL, URL::fileURL("/elsewhere", true));
  BookmarkedURL throughLink(Data("a"), linkedURL, std::nullopt);
  EXPECT_EQ(bindingAt("/P", bytesA), bindingAt("/P", bytesB));
  EXPECT_EQ(bindingAt("/P", bytesA), bindingAt("/P", throughLink));
  // The bookmark is the same and both paths lead to one folder, but current URLs are compared as
  // text, so the bindings differ.
  EXPECT_NE(bindingAt(target.string(), bytesA), bindingAt(linked, bytesA));
  // A missing bookmark is not equal to a present one, even when everything else matches.
  EXPECT_NE(bindingAt("/P", bytesA), bindingAt("/P", std::nullopt));
  EXPECT_EQ(bindingAt("/P", std::nullopt), bindingAt("/P", std::nullopt));
}

TEST(PathRecordsJSON, KeysAreTheFieldNamesExactlyAndAbsentOptionalsAreLeftOut) {
  PathRegistration registration{.id = PathRegistration::ID(UUID::fromInteger(10)),
                                .originalUrl = RootURL::fromFileSystemPath("/Photos 2024"),
                                .machineId = {"m"},
                                .createdAt = kTestDate};
  std::string json = encodeJSON(registration);
  // An absent optional leaves no key at all, rather than a key with null.
  EXPECT_EQ(json.find("machineName"), std::string::npos);
  // Ten is A in hexadecimal. JSON writes the id in upper case, while the database stores lower
  // case.
  EXPECT_NE(json.find("\"id\":\"00000000-0000-0000-0000-00000000000A\""), std::string::npos) << json;
  // The space is percent-encoded and the folder gets its final slash.
  EXPECT_NE(json.find("\"originalUrl\":\"file:///Photos%202024/\""), std::string::npos) << json;
  EXPECT_EQ(decodeJSON<PathRegistration>(json), registration);

  PathBinding binding = bindingAt("/P", BookmarkedURL(Data("xyz"), URL::fileURL("/P/", true), std::nullopt));
  // Set so that the key is present in the JSON and can be replaced with null below.
  binding.volumeName = "Archive";
  nlohmann::ordered_json object = nlohmann::ordered_json::parse(encodeJSON(binding));
  EXPECT_TRUE(object["bookmark"].is_object());
  // An unknown key is ignored, so JSON with additional fields can still be read.
  object["extra"] = 1;
  EXPECT_EQ(decodeJSON<PathBinding>(object.dump()), binding);

  auto withNullVolume = object;
  // For an optional field null reads the same as a missing key.
  withNullVolume["volumeName"] = nullptr;
  EXPECT_EQ(decodeJSON<PathBinding>(withNullVolume.dump()).volumeName, std::nullopt);

  auto withNullUrl = object;
  // For a required field null is an error.
  withNullUrl["currentUrl"] = nullptr;
  EXPECT_THROW(decodeJSON<PathBinding>(withNullUrl.dump()), DecodingError);

  auto misspelt = object;
  // The value is right but the key begins with a capital, and keys match by exact case, so the
  // required field counts as missing.
  misspelt["CurrentUrl"] = misspelt["currentUrl"];
  misspelt.erase("currentUrl");
  EXPECT_THROW(decodeJSON<PathBinding>(misspelt.dump()), DecodingError);

  auto bareOriginal = nlohmann::ordered_json::parse(json);
  // JSON follows the same rule as the database column: a location without a scheme is refused.
  bareOriginal["originalUrl"] = "/Photos/";
  EXPECT_THROW(decodeJSON<PathRegistration>(bareOriginal.dump()), DecodingError);
}

TEST_F(SettingsRecords, ARegistrationStaysWhileAnythingButBindingsNamesIt) {
  database.write([](Connection& c) {
    // The preset and the catalog are made outside the savepoints, because the destination and the
    // catalog root need an owner to refer to and every round can share it.
    auto preset = insertReturning(c, TransferPreset::Draft{.name = "T"});
    auto catalog = insertReturning(
        c, ImportSource::Draft{.kind = ImportSource::Kind::lightroomCatalog, .name = "Cat", .position = 100});
    struct Referrer {
      const char* name;
      // Inserts a row that names the given registration; the loop below then tries to delete that
      // registration.
      std::function<void(Connection&, PathRegistration::ID)> refer;
    };
    std::vector<Referrer> referrers{
        {"template",
         [](Connection& c, auto id) {
           insertReturning(c, ProjectTemplate::Draft{.name = "Default", .rootPathRegistrationId = id});
         }},
        {"export preset",
         [](Connection& c, auto id) {
           insertReturning(c, ExportPreset::Draft{.name = "E", .rootPathRegistrationId = id});
         }},
        {"destination",
         [&](Connection& c, auto id) {
           insertReturning(c, TransferPresetDestination::Draft{
                                  .transferPresetId = preset.id, .pathRegistrationId = id, .position = 0});
         }},
        {"import source",
         [](Connection& c, auto id) {
           insertReturning(c, ImportSource::Draft{
                                  .kind = ImportSource::Kind::folder, .name = "F", .pathRegistrationId = id});
         }},
        {"catalog root",
         [&](Connection& c, auto id) {
           insertReturning(c, LightroomCatalogRoot::Draft{
                                  .importSourceId = catalog.id, .absolutePath = "/Old", .pathRegistrationId = id});
         }},
    };
    for (const auto& referrer : referrers) {
      SCOPED_TRACE(referrer.name);
      // Rolling back after each round means that one referrer at a time holds the registration and
      // that the binding count starts from zero.
      thenUndo(c, [&](Connection& c) {
        auto registration = insertRegistration(c, "/Named");
        insertReturning(c, PathBinding::Draft{.pathRegistrationId = registration.id,
                                              .machineId = {"m"},
                                              .currentUrl = registration.originalUrl,
                                              .updatedAt = kTestDate});
        referrer.refer(c, registration.id);
        // The plain delete is refused by the foreign key, whichever table the reference comes
        // from.
        EXPECT_TRUE(failsOnForeignKey([&] { deleteByKey<PathRegistration>(c, registration.id); }));
        // Being refused is an expected result for this function, so it returns without an error
        // and leaves the row.
        EXPECT_NO_THROW(deleteIfUnreferenced(c, registration.id));
        EXPECT_TRUE(findByKey<PathRegistration>(c, registration.id));
        // The binding survives as well, so the refused delete did not take it along halfway.
        EXPECT_EQ(Select<PathBinding>::all().fetchCount(c), 1);
      });
    }

    auto bound = insertRegistration(c, "/Bound");
    for (const char* machine : {"a", "b"}) {
      insertReturning(c, PathBinding::Draft{
                             .pathRegistrationId = bound.id, .machineId = {machine}, .currentUrl = bound.originalUrl,
                             .updatedAt = kTestDate});
    }
    // A second binding of the same registration for machine "a" breaks the unique rule; the
    // bindings for "a" and "b" could stand side by side.
    EXPECT_EQ(errorCodeOf([&] {
                insertReturning(c, PathBinding::Draft{.pathRegistrationId = bound.id,
                                                      .machineId = {"a"},
                                                      .currentUrl = bound.originalUrl,
                                                      .updatedAt = kTestDate});
              }),
              kUniqueError);
    // Nothing but bindings names this registration, so it goes and takes the bindings of both
    // machines with it.
    deleteIfUnreferenced(c, bound.id);
    EXPECT_FALSE(findByKey<PathRegistration>(c, bound.id));
    EXPECT_EQ(Select<PathBinding>::all().fetchCount(c), 0);
    // An id without a row is no error, so a caller need not check for it first.
    EXPECT_NO_THROW(deleteIfUnreferenced(c, PathRegistration::ID(UUID::fromInteger(99))));
  });
}

TEST_F(SettingsRecords, ImportSourcesKeepPositionsUniqueAndKindsExact) {
  database.write([](Connection& c) {
    auto first = insertReturning(c, ImportSource::Draft{.kind = ImportSource::Kind::photosLibrary,
                                                        .name = "Apple Photos", .position = 0});
    EXPECT_EQ(first.pathRegistrationId, std::nullopt);
    // The kind differs but the position is the same, so positions are unique across the whole
    // table and not per kind.
    EXPECT_EQ(errorCodeOf([&] {
                insertReturning(c, ImportSource::Draft{.kind = ImportSource::Kind::folder, .name = "F", .position = 0});
              }),
              kUniqueError);
    EXPECT_EQ(Select<ImportSource>::all().fetchAll(c), std::vector<ImportSource>{first});
    // A wrong capital, an empty text and a name in lower case: the database accepts the update,
    // and the failure comes on reading.
    for (const char* kind : {"Folder", "", "photoslibrary"}) {
      thenUndo(c, [&](Connection& c) {
        c.execute("UPDATE importSources SET kind = ?", std::string(kind));
        EXPECT_THROW(Select<ImportSource>::all().fetchAll(c), ColumnDecodingError) << kind;
      });
    }
  });
}

TEST_F(SettingsRecords, TemplateDefaultsKeepAbsentApartFromEmptyAndFalse) {
  database.write([](Connection& c) {
    auto root = insertRegistration(c, "/Projects");
    auto stored = insertReturning(c, ProjectTemplate::Draft{.name = "Default",
                                                            .relativePathTemplate = ProjectPathTemplate::defaultValue(),
                                                            .rootPathRegistrationId = root.id});
    EXPECT_EQ(stored.relativePathTemplate->rawValue, "{date} {name}");
    EXPECT_FALSE(stored.askForNameEveryTime);
    EXPECT_EQ(stored.defaultFilterFields, std::nullopt);
    // Writes raw text into the column, bypassing the encoder, and gives back what the record makes
    // of it. The table holds a single template, so no key is needed.
    auto read = [&](const std::string& filters) {
      c.execute("UPDATE projectTemplates SET defaultFilterFields = ?", filters);
      return Select<ProjectTemplate>::all().fetchOne(c)->defaultFilterFields;
    };
    // An empty list is a choice of no filters, which is not the same as no default.
    EXPECT_EQ(read("[]"), std::set<FilterField>{});
    ProjectTemplate empty = *Select<ProjectTemplate>::all().fetchOne(c);
    // The difference between empty and absent also counts in comparisons, so a change from one to
    // the other is noticed.
    EXPECT_NE(empty, stored);
    std::set<FilterField> all{FilterField::camera,   FilterField::lens,  FilterField::captureDate,
                              FilterField::fileType, FilterField::group, FilterField::rating};
    // The list is reversed here and in order below. Both read as the same set, and a repeated
    // entry further down counts once.
    EXPECT_EQ(read(R"(["rating","group","fileType","captureDate","lens","camera"])"), all);
    EXPECT_EQ(read(R"(["camera","lens","captureDate","fileType","group","rating"])"), all);
    EXPECT_EQ(read(R"(["lens","lens"])"), std::set<FilterField>{FilterField::lens});
    // A wrong capital, a string where a list belongs, text that is not JSON, and a number as an
    // entry.
    for (const char* bad : {R"(["Camera"])", R"("lens")", "lens", "[1]"}) {
      EXPECT_ANY_THROW(read(bad)) << bad;
    }
    // The last bad text is still in the column, because these reads are not rolled back. Clearing
    // it makes the row readable again.
    c.execute("UPDATE projectTemplates SET defaultFilterFields = NULL");

    stored.defaultFilterFields = std::set<FilterField>{};
    stored.defaultSortOrder = WorkingSetSort::importOrder;
    stored.defaultCanvasColor = CanvasColor::middleGray;
    stored.defaultGridColumns = 6;
    EXPECT_TRUE(update(c, stored));
    // On writing too, an empty set becomes an empty list and not NULL.
    EXPECT_EQ(c.fetchOne<std::string>("SELECT defaultFilterFields FROM projectTemplates"), "[]");
    EXPECT_EQ(Select<ProjectTemplate>::all().fetchOne(c), stored);

    std::vector<ProjectTemplate> inverts;
    // Three states have to survive the trip: not set, set to false and set to true. Reading NULL
    // as false would merge the first two.
    for (std::optional<bool> invert : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
      stored.defaultSortInvert = invert;
      update(c, stored);
      inverts.push_back(*Select<ProjectTemplate>::all().fetchOne(c));
      EXPECT_EQ(inverts.back().defaultSortInvert, invert);
    }
    // The records are alike apart from this field, so each pair must differ through it alone.
    EXPECT_NE(inverts[0], inverts[1]);
    EXPECT_NE(inverts[1], inverts[2]);
    EXPECT_NE(inverts[0], inverts[2]);

    for (const char* column : {"defaultSortOrder", "defaultCanvasColor"}) {
      thenUndo(c, [&](Connection& c) {
        // The value is in neither column's set of accepted texts, so the row fails instead of
        // falling back to absent.
        c.execute("UPDATE projectTemplates SET " + quoteIdentifier(column) + " = 'date'");
        EXPECT_THROW(Select<ProjectTemplate>::all().fetchAll(c), ColumnDecodingError) << column;
      });
    }
  });
}

TEST_F(SettingsRecords, SelectionsAssembleARecordWithItsRegistrationAndThisMachinesOptionalBinding) {
  database.write([](Connection& c) {
    auto bound = insertRegistration(c, "/Bound");
    auto unbound = insertRegistration(c, "/Unbound");
    // The binding has moved away from the original location, so mixing up the two URLs would show
    // in the comparison.
    auto binding = insertReturning(c, PathBinding::Draft{.pathRegistrationId = bound.id,
                                                         .machineId = {"here"},
                                                         .currentUrl = RootURL::fromFileSystemPath("/Moved"),
                                                         .updatedAt = kTestDate});
    // This registration has a binding, but for another machine; it must not appear in the result
    // for "here".
    insertReturning(c, PathBinding::Draft{.pathRegistrationId = unbound.id,
                                          .machineId = {"elsewhere"},
                                          .currentUrl = unbound.originalUrl,
                                          .updatedAt = kTestDate});
    auto first = insertReturning(c, ExportPreset::Draft{.name = "A", .rootPathRegistrationId = bound.id});
    auto second = insertReturning(c, ExportPreset::Draft{.name = "B", .rootPathRegistrationId = unbound.id});
    // The columns are read into the tuple by position, so the selections stand in the tuple's
    // order. The machine is tested in the ON clause of the left join; in a WHERE clause it would
    // drop preset "B" altogether.
    std::string sql = "SELECT " + Selection<ExportPreset>::columnsOf("p").sql() + ", " +
                      Selection<PathRegistration>::columnsOf("r").sql() + ", " +
                      Selection<PathBinding>::columnsOf("b").sql() +
                      " FROM exportPresets p JOIN pathRegistrations r ON r.id = p.rootPathRegistrationId"
                      " LEFT JOIN pathBindings b ON b.pathRegistrationId = r.id AND b.machineId = ?"
                      " ORDER BY p.name";
    auto rows = c.fetchAll<std::tuple<ExportPreset, PathRegistration, std::optional<PathBinding>>>(
        sql, MachineID{"here"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::make_tuple(first, bound, std::optional<PathBinding>(binding)));
    // The join found no row for this machine, so the binding's columns are all NULL and read as an
    // empty optional instead of failing on a required field.
    EXPECT_EQ(rows[1], std::make_tuple(second, unbound, std::optional<PathBinding>()));
  });
}

}  // namespace
}  // namespace pelora
