// The hand-off's JSON form, the remembered choices as preferences, and the
// equality of the records handed to the application.
#include <gtest/gtest.h>

#include "Coding/CodingErrors.h"
#include "Dependencies/Dependencies.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TransferWindowFeature/Handoff.h"

namespace pelora {
namespace {

// Written in upper case because that is how the id is encoded; the round trips compare texts
// exactly.
const char* const kProject = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

CatalogProject::ID projectID() { return *CatalogProject::ID::fromString(kProject); }

TEST(HandoffTest, EachCaseRoundTripsThroughItsJSONText) {
  const std::string existing = std::string(R"({"existingProject":{"_0":")") + kProject + R"("}})";
  const std::vector<std::pair<std::string, Handoff>> cases = {
      {R"({"newProject":{}})", Handoff::toNewProject()},
      {existing, Handoff::toProject(projectID())},
      {R"({"transferOnly":{}})", Handoff::toNothing()},
  };
  for (const auto& [text, value] : cases) {
    // Both directions are checked against the same text, so a change that reads and writes a new
    // form alike would still fail here.
    EXPECT_EQ(decodeJSON<Handoff>(text), value) << text;
    EXPECT_EQ(encodeJSON(value), text);
  }
  // Either letter case is read; upper case is written.
  std::string lower = existing;
  // Lowers only A to F, the hexadecimal letters. The key "existingProject" has a capital P, which
  // lies outside that range and must stay as it is.
  for (auto& c : lower)
    if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
  EXPECT_EQ(encodeJSON(decodeJSON<Handoff>(lower)), existing);
  // Other keys are not counted, and a case's object is not read.
  EXPECT_EQ(decodeJSON<Handoff>(R"({"newProject":{"x":1},"note":true})"), Handoff::toNewProject());
}

TEST(HandoffTest, MalformedTextsFail) {
  // No key, two known keys and one unknown key. All three fail alike, since exactly one known key
  // is required.
  for (const char* text : {R"({})", R"({"newProject":{},"transferOnly":{}})", R"({"other":{}})"}) {
    try {
      decodeJSON<Handoff>(text);
      // Reached only when decoding did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << text << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << text;
      EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << text;
    }
  }
  // These have the wrong shape further in or at the root: a case that is no object, an id absent
  // or unreadable, a bare string, an array. Only the error's type is checked.
  for (const char* text : {R"({"newProject":true})", R"({"existingProject":{}})",
                           R"({"existingProject":{"_0":"not a uuid"}})", R"("newProject")", R"([])"})
    EXPECT_THROW(decodeJSON<Handoff>(text), DecodingError) << text;
}

// Preferences and shared references of its own for each instance, so no value cached or stored by
// one case is seen by the next.
struct Preferences {
  std::shared_ptr<UserPreferences> preferences = UserPreferences::inMemory();
  std::shared_ptr<SharedReferences> references = SharedReferences::make({});
  template <class F>
  auto with(F body) {
    // The remembered choices look up their storage through the dependencies, so they have to be
    // read and set inside the body.
    return withDependencies(
        [&](DependencyValues& values) {
          values.set<UserPreferencesKey>(preferences);
          values.set<SharedReferencesKey>(references);
        },
        body);
  }
};

TEST(HandoffTest, RememberedChoicesReadAbsentUnlessTheyDecode) {
  const std::string handoffKey(TransferWindowPreferenceKeys::lastUsedTransferHandoff);
  const std::string presetKey(TransferWindowPreferenceKeys::lastUsedTransferPresetId);
  // An outer nullopt means that no entry is stored at all, as opposed to the stored text "null".
  // Both read as absent.
  const std::vector<std::pair<std::optional<std::string>, std::optional<Handoff>>> handoffs = {
      {std::nullopt, std::nullopt},
      {"null", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"newProject":{},"transferOnly":{}})", std::nullopt},
      {R"({"transferOnly":{}})", Handoff::toNothing()},
  };
  for (const auto& [stored, expected] : handoffs) {
    Preferences p;
    if (stored) p.preferences->setText(handoffKey, *stored);
    EXPECT_EQ(p.with([] { return lastUsedTransferHandoff().get(); }), expected) << stored.value_or("(none)");
    // Reading writes nothing: a bad entry stays until the next write.
    EXPECT_EQ(p.preferences->text(handoffKey), stored);
  }
  const std::vector<std::pair<std::string, std::optional<TransferPreset::ID>>> presets = {
      {"null", std::nullopt},
      {"12", std::nullopt},
      {std::string("\"") + kProject + "\"", TransferPreset::ID(projectID().rawValue)},
  };
  for (const auto& [stored, expected] : presets) {
    Preferences p;
    p.preferences->setText(presetKey, stored);
    EXPECT_EQ(p.with([] { return lastUsedTransferPresetId().get(); }), expected) << stored;
  }
  Preferences p;
  p.with([] {
    lastUsedTransferHandoff().set(Handoff::toNewProject());
    lastUsedTransferPresetId().set(TransferPreset::ID(projectID().rawValue));
  });
  // Read from the preferences themselves, which shows that set writes through at once and in the
  // same form the round trips use.
  EXPECT_EQ(p.preferences->text(handoffKey), R"({"newProject":{}})");
  EXPECT_EQ(p.preferences->text(presetKey), std::string("\"") + kProject + "\"");
}

TEST(HandoffTest, NewProjectNamesCompareAsTextAndStartsByAllFields) {
  using New = TransferHandoff::importIntoNewProject;
  EXPECT_EQ(New{std::nullopt}, New{std::nullopt});
  // No name and an empty name are different: the first leaves the name unset, the second sets it
  // to nothing.
  EXPECT_NE(New{std::nullopt}, New{std::string()});
  // "é" precomposed and as "e" with a combining accent are one name.
  EXPECT_EQ(New{std::string("Caf\u00e9")}, New{std::string("Cafe\u0301")});
  EXPECT_NE(New{std::string("Harbour")}, New{std::string("harbour")});

  const ProjectDatabaseReference reference(URL::fileURL("/P/Trip.peloraproject/Project.sqlite", false));
  const TransferCopyRequest request{UUID::fromInteger(1), RootURL::fromFileSystemPath("/media/jo/Backup"), "Trip", 5};
  const ProjectTransferStart start{request, reference};
  // The second reference is a separate object made from the same URL, so equality goes by content
  // and not by identity.
  EXPECT_EQ(start, (ProjectTransferStart{request, ProjectDatabaseReference(reference.fileUrl)}));
  auto other = request;
  // One field differs, 6 for 5, and the reference is the same; that is enough to make the starts
  // unequal.
  other.expectedFileCount = 6;
  EXPECT_NE(start, (ProjectTransferStart{other, reference}));
}

}  // namespace
}  // namespace pelora
