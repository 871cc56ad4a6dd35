/*
 * Checks the lens corrections of an edit document: the exact default JSON, the tolerance for
 * documents that lack one of the keys, and the link between switches, the modified state and
 * reset. The expected JSON is assembled from two shared fragments, so the same strings serve both
 * as the encoder's target and as input for the decoder.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "EditsModel/EditLensCorrections.h"

namespace pelora {
namespace {

// Used for both the embedded and the lensfun corrections, whose default JSON is identical. Key
// order matters because the encoded text is compared as a string.
constexpr const char* kEmbeddedForm =
    R"({"value":{"distortion":{"value":{"isOn":true},"isEnabled":true},)"
    R"("vignette":{"value":{"isOn":true},"isEnabled":true}},"isEnabled":true})";
constexpr const char* kDNGForm = R"({"value":{"stage2":{"value":{"isOn":true},"isEnabled":true}},"isEnabled":true})";

TEST(EditLensCorrections, DefaultForm) {
  const std::string expected = std::string(R"({"dngCorrections":)") + kDNGForm + R"(,"embeddedCorrections":)" +
                               kEmbeddedForm + R"(,"lensfunCorrections":)" + kEmbeddedForm + R"(,"isEnabled":true})";
  EXPECT_EQ(encodeJSON(EditLensCorrections::defaultValue()), expected);
  EXPECT_EQ(decodeJSON<EditLensCorrections>(expected), EditLensCorrections::defaultValue());
  EXPECT_EQ(EditLensCorrections{}, EditLensCorrections::defaultValue());
  EXPECT_FALSE(EditLensCorrections::defaultValue().isModified());
}

TEST(EditLensCorrections, OlderDocumentsWithoutEmbeddedCorrections) {
  // The first pass leaves the key out and the second stores null. Both must decode to the default,
  // so neither form may raise keyNotFound.
  for (const char* embedded : {"", R"("embeddedCorrections":null,)"}) {
    const std::string json = std::string(R"({"dngCorrections":)") + kDNGForm + "," + embedded +
                             R"("lensfunCorrections":)" + kEmbeddedForm + R"(,"isEnabled":true})";
    const auto decoded = decodeJSON<EditLensCorrections>(json);
    EXPECT_EQ(decoded, EditLensCorrections::defaultValue()) << json;
    EXPECT_NE(encodeJSON(decoded).find("embeddedCorrections"), std::string::npos) << "written back with the key";
  }
  for (const char* key : {"dngCorrections", "lensfunCorrections", "isEnabled"}) {
    std::string json = encodeJSON(EditLensCorrections::defaultValue());
    // rfind picks the last match, which matters for isEnabled: the nested controls contain that
    // key too, and the outermost one is written last. Adding 1 skips the quote, so "isEnabled"
    // becomes "_sEnabled" and the JSON stays well formed.
    json.replace(json.rfind(std::string("\"") + key) + 1, 1, "_");  // renamed keys are unknown, so ignored
    try {
      decodeJSON<EditLensCorrections>(json);
      ADD_FAILURE() << "decoded without " << key;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
      EXPECT_EQ(error.codingPath(), key);
    }
  }
}

TEST(EditLensCorrections, ModifiedWhenAnySwitchIsOff) {
  using Change = void (*)(EditLensCorrections&);
  // The changes cover the different depths: the whole struct, a correction's control, a control
  // within it and the isOn value inside that. Each one alone must count as a modification.
  const Change changes[] = {
      [](EditLensCorrections& c) { c.isEnabled = false; },
      [](EditLensCorrections& c) { c.dngCorrections.isEnabled = false; },
      [](EditLensCorrections& c) { c.dngCorrections.value.stage2.value.isOn = false; },
      [](EditLensCorrections& c) { c.dngCorrections.value.stage2.isEnabled = false; },
      [](EditLensCorrections& c) { c.embeddedCorrections.value.vignette.value.isOn = false; },
      [](EditLensCorrections& c) { c.lensfunCorrections.value.distortion.isEnabled = false; },
      [](EditLensCorrections& c) { c.lensfunCorrections.isEnabled = false; },
  };
  for (Change change : changes) {
    EditLensCorrections c;
    change(c);
    EXPECT_TRUE(c.isModified());
    EXPECT_NE(hashValue(c), hashValue(EditLensCorrections::defaultValue()));
    EXPECT_EQ(decodeJSON<EditLensCorrections>(encodeJSON(c)), c);
    // Reset has to restore switches as well as values, since several of the changes touch nothing
    // but an isEnabled.
    c.reset();
    EXPECT_EQ(c, EditLensCorrections::defaultValue());
    EXPECT_FALSE(c.isModified());
  }
}

}  // namespace
}  // namespace pelora
