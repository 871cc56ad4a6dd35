#include <gtest/gtest.h>

#include <string>

#include "TransferWatching/StagingNames.h"

namespace pelora {
namespace {

TEST(StagingNames, AreTheMarkerAndEightASCIIHexDigitsAfterItsLastOccurrence) {
  struct Case {
    std::string name;
    bool staging;
  };
  const Case cases[] = {
      {"IMG_0001.CR3.partial-0a1b2c3d", true},
      {"IMG_0001.CR3.partial-0A1B2C3D", true},
      {".partial-0a1b2c3d", true},
      {"a.partial-zz.partial-01234567", true},
      {"IMG_0001.CR3.partial-0a1b2c3", false},    // 7 digits
      {"IMG_0001.CR3.partial-0a1b2c3d4", false},  // 9 digits
      {"IMG_0001.CR3.partial-0a1b2c3g", false},
      {"a.partial-01234567.partial-zz", false},
      {"IMG_0001.CR3", false},
      {"IMG_0001.CR3.Partial-0a1b2c3d", false},
      // Full-width digits (U+FF10..) are hexadecimal to some character tests;
      // a user's file so named must never be taken for a leftover copy.
      {"a.partial-\xef\xbc\x90\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96\xef\xbc\x97",
       false},
      {"a.partial-0123456\xef\xbc\x97", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isStagingFileName(c.name), c.staging) << c.name;
    EXPECT_EQ(isStagingFile(URL::fileURL("/Volumes/Card/" + c.name)), c.staging) << c.name;
  }
}

TEST(StagingNames, OnlyTheLastPathComponentCounts) {
  EXPECT_FALSE(isStagingFile(URL::fileURL("/Photos/x.partial-01234567/IMG_0001.JPG")));
  EXPECT_TRUE(isStagingFile(URL::fileURL("/Photos/x/IMG_0001.JPG.partial-01234567")));
  // Percent-encoded names are judged by their decoded text.
  EXPECT_TRUE(isStagingFile(*URL::fromString("file:///Photos/A%20B.JPG.partial-0123abcd")));
}

}  // namespace
}  // namespace pelora
