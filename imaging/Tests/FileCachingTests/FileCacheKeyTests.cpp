/*
 * Pins cache keys and sharded paths to exact values: the hash of raw bytes, the hash of a value's
 * JSON, and the directories cut from the hash of a file name. A change in any of them would make
 * entries already on disk unreachable under their new names.
 */
#include "FileCaching/FileCacheKey.h"

#include <gtest/gtest.h>

#include <map>

#include "Coding/JSONDocument.h"

namespace pelora {
namespace {

TEST(FileCacheKey, IsTheLowercaseHexSHA256OfTheBytes) {
  // A default string_view has a null data pointer as well as length 0.
  EXPECT_EQ(fileCacheKey(std::string_view()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(fileCacheKey(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(FileCacheKey, OfAValueIsTheKeyOfItsSortedCompactJSON) {
  std::map<std::string, int> first{{"b", 2}, {"a", 1}};
  EXPECT_EQ(fileCacheKeyOfJSON(first), fileCacheKey(std::string_view(R"({"a":1,"b":2})")));
  JSONDocument reordered = JSONDocument::fromText(R"({"b":2,"a":1})");
  EXPECT_EQ(fileCacheKeyOfJSON(reordered), fileCacheKeyOfJSON(first));
}

TEST(FileCacheKey, ShardsCacheFilesByTheHashOfTheirName) {
  const URL file = URL::fileURL("/cache/D/x.heic");
  const std::string key = fileCacheKey(std::string_view("x.heic"));
  // The whole name, extension included, is hashed; the 64 digits are split 2 + 2 + 60 and the
  // extension is put back.
  EXPECT_EQ(shardedFileCacheURL(file, 2, 2).path(),
            "/cache/D/" + key.substr(0, 2) + "/" + key.substr(2, 2) + "/" + key.substr(4) + ".heic");
  EXPECT_EQ(shardedFileCacheURL(file, 0, 2).path(), "/cache/D/" + key + ".heic");
  // 5 × 13 = 65 digits are more than the hash has, so the file is not sharded.
  EXPECT_EQ(shardedFileCacheURL(file, 5, 13).path(), "/cache/D/" + key + ".heic");
  EXPECT_EQ(shardedFileCacheURL(URL::fileURL("/c/noext"), 1, 3).path(),
            "/c/" + fileCacheKey(std::string_view("noext")).substr(0, 3) + "/" +
                fileCacheKey(std::string_view("noext")).substr(3));
  try {
    // The byte 0xFF cannot occur in UTF-8.
    shardedFileCacheURL(URL::fileURL("/c/bad\xff.heic"), 2, 2);
    FAIL() << "a name that is not UTF-8 has no key";
  } catch (const UrlCannotConvertToUTF8DataError& error) {
    EXPECT_EQ(error.pathComponent, "bad\xff.heic");
  }
}

}  // namespace
}  // namespace pelora
