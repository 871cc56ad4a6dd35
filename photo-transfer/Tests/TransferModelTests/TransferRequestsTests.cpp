// Transfer settings as stored, the requests' values, and the provider of a
// source without content.
#include <gtest/gtest.h>

#include <string>

#include "Coding/CodingErrors.h"
#include "TransferModel/NoContentProvider.h"
#include "TransferModel/TransferRequests.h"

namespace pelora {
namespace {

// Both texts have to be accepted by fromRawValue, because its result is dereferenced during static
// initialization, before a test runs.
const RootURL kA = *RootURL::fromRawValue("file:///Volumes/Photos/");
const RootURL kB = *RootURL::fromRawValue("file:///media/jo/Backup/");

TEST(TransferSettings, CodesItsFourKeysInOrderAndRequiresEachOfThem) {
  TransferSettings settings{{kA, kB}, {"{path}/{original}"}, CopiedFilePolicy::verifyDestination,
                            ExistingFilePolicy::verifyBySize};
  std::string json = encodeJSON(settings);
  // Compared as text, so a change in key order or in the spelling of a policy fails here even if
  // decoding would still accept it.
  EXPECT_EQ(json,
            R"({"destinations":["file:///Volumes/Photos/","file:///media/jo/Backup/"],"template":"{path}/{original}",)"
            R"("copiedFilePolicy":"verifyDestination","existingFilePolicy":"verifyBySize"})");
  EXPECT_EQ(decodeJSON<TransferSettings>(json), settings);
  // substr(1) drops the opening brace, so the text becomes {"other":1,"destinations":... and
  // decoding has to ignore the unknown key.
  EXPECT_EQ(decodeJSON<TransferSettings>(R"({"other":1,)" + json.substr(1)), settings);

  struct Case {
    std::string json;
    DecodingError::Kind kind;
  };
  // An absent key and a key holding null are told apart by kind, while a root with the http scheme
  // and an unknown policy name both count as corrupted data.
  const Case failing[] = {
      {R"({"destinations":[],"template":"x","copiedFilePolicy":"verifyDestination"})",
       DecodingError::Kind::keyNotFound},
      {R"({"destinations":[],"template":"x","copiedFilePolicy":"verifyDestination","existingFilePolicy":null})",
       DecodingError::Kind::valueNotFound},
      {R"({"destinations":["http://x/"],"template":"x","copiedFilePolicy":"verifyDestination",)"
       R"("existingFilePolicy":"verifyBySize"})",
       DecodingError::Kind::dataCorrupted},
      {R"({"destinations":[],"template":"x","copiedFilePolicy":"always","existingFilePolicy":"verifyBySize"})",
       DecodingError::Kind::dataCorrupted},
  };
  for (const Case& c : failing) {
    try {
      decodeJSON<TransferSettings>(c.json);
      // ADD_FAILURE does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.json << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.json << ": " << error.what();
    }
  }
  // The order of the destinations is part of equality: the same two roots swapped make different
  // settings.
  TransferSettings swapped = settings;
  std::swap(swapped.destinations[0], swapped.destinations[1]);
  EXPECT_NE(swapped, settings);
}

TEST(TransferContext, NextStepsAndTagsCompareByValue) {
  auto app = [](const char* path) { return TransferNextStep::open(URL::fileURL(path)); };
  EXPECT_EQ(TransferNextStep::reveal(), TransferNextStep::reveal());
  EXPECT_NE(app("/usr/share/applications/a.desktop"), app("/usr/share/applications/b.desktop"));
  // Hashes of unequal values may collide in general; this pins only that these two differ.
  EXPECT_NE(hashValue(TransferNextStep::reveal()), hashValue(app("/usr/share/applications/a.desktop")));
  // The contexts differ in their first member alone: a string that is present must not equal an
  // absent one.
  EXPECT_NE((TransferContext{"", std::nullopt}), (TransferContext{std::nullopt, std::nullopt}));
}

TEST(NoContentProvider, HasNoContentAndNoAvailableRoot) {
  NoContentProvider provider;
  // One file under each of two kinds of root, since the provider must answer both with nothing
  // rather than throw.
  SourceFile onCamera{SourceRoot::camera({"cam", "SD1"}), *RelativeURL::fromPath("DCIM/A.JPG"), 1, std::nullopt};
  SourceFile inFolder{SourceRoot::folder(kA), *RelativeURL::fromPath("A.JPG"), 1, std::nullopt};
  EXPECT_FALSE(provider.content(onCamera));
  EXPECT_FALSE(provider.content(inFolder));
  EXPECT_FALSE(provider.isAvailable(onCamera.root));
  EXPECT_FALSE(provider.isAvailable(inFolder.root));
}

}  // namespace
}  // namespace pelora
