/*
 * Checks three value types for file locations: a root folder, an absolute file and a path relative
 * to a root. Each constructor brings its input to one canonical percent-encoded string or refuses
 * it, and equality, hashing, containment and JSON then work on that string. Roots end in a slash,
 * absolute files do not (except "/" itself), and relative paths never climb above their start.
 * Joining is therefore plain concatenation of the two strings. Most tests are tables of input and
 * expected string, where none stands for refused input.
 */
#include "RootedPaths/RootedPaths.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Coding/JSON.h"
#include "IssueReporting/IssueReporting.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {
namespace {

std::optional<std::string> rootRaw(std::string_view text) {
  auto root = RootURL::fromRawValue(text);
  return root ? std::optional(root->rawValue()) : std::nullopt;
}
std::optional<std::string> absoluteRaw(std::string_view text) {
  auto absolute = AbsoluteURL::fromRawValue(text);
  return absolute ? std::optional(absolute->rawValue()) : std::nullopt;
}
std::optional<std::string> relativeRaw(std::string_view text) {
  auto relative = RelativeURL::fromRawValue(text);
  return relative ? std::optional(relative->rawValue()) : std::nullopt;
}
// Dereferences without a check, as does relative() below, so both may only be given text that is
// known to parse. Refused input goes through the optional-returning helpers above.
RootURL root(std::string_view text) { return *RootURL::fromRawValue(text); }
RelativeURL relative(std::string_view text) { return *RelativeURL::fromRawValue(text); }

using Expectation = std::optional<std::string>;
constexpr std::nullopt_t none = std::nullopt;

TEST(RootURL, NormalisesAsADirectory) {
  // In "/a/./b/../c//" the dot goes, ".." takes b with it and the double slash shrinks to one,
  // leaving "/a/c/". Encoded dots count as dots, so "%2E%2E" removes a. Climbing above "/" stops
  // at "/", and host, query and fragment are dropped. An escape that is not needed, such as %7e,
  // is undone, while %20 stays.
  const std::pair<const char*, Expectation> cases[] = {
      {"file:///Users/jo/Photos", "file:///Users/jo/Photos/"},
      {"file:///a/./b/../c//", "file:///a/c/"},
      {"file:///../..", "file:///"},
      {"file:///a/%2E%2E/b", "file:///b/"},
      {"file:///a%20b/%7e/", "file:///a%20b/~/"},
      {"file://server/share?x#y", "file:///share/"},
      {"/Users/jo", none},
      {"https://example.com/a", none},
      {"", none},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(rootRaw(text), expected) << text;
  EXPECT_EQ(RootURL::fromFileSystemPath("/Volumes/My Card").rawValue(), "file:///Volumes/My%20Card/");
  EXPECT_EQ(RootURL::fromURL(URL::fileURL("/a", false))->rawValue(), "file:///a/");
}

TEST(RootURL, PathsParentsAndAppending) {
  EXPECT_EQ(root("file:///Volumes/My%20Card/").path(), "/Volumes/My Card");
  EXPECT_EQ(root("file:///").path(), "/");
  EXPECT_FALSE(root("file:///").parent());
  EXPECT_EQ(root("file:///a/").parent()->rawValue(), "file:///");
  EXPECT_EQ(root("file:///a/b/").parent()->rawValue(), "file:///a/");
  EXPECT_EQ(root("file:///a/").appendingDirectory("b c/d").rawValue(), "file:///a/b%20c/d/");
  // Appending resolves ".." and may leave the starting folder: the result /a/c/ is not inside
  // /a/b/. Relative URLs refuse such a path instead.
  EXPECT_EQ(root("file:///a/b/").appendingDirectory("../c").rawValue(), "file:///a/c/");
  // appendingPath leaves the trailing slash as given, while appendingDirectory always ends with
  // one.
  EXPECT_EQ(root("file:///a/").appendingPath("x.jpg").absoluteString(), "file:///a/x.jpg");
  EXPECT_EQ(root("file:///a/").appendingPath("x/").absoluteString(), "file:///a/x/");
}

TEST(RootURL, ContainmentIsAPrefixTest) {
  auto card = root("file:///Volumes/Card/");
  // The folder counts as containing itself even when the URL lacks the final slash. Card2 fails
  // because the compared prefix includes that slash, and the https URL because its scheme differs.
  EXPECT_TRUE(card.contains(*URL::fromString("file:///Volumes/Card")));
  EXPECT_TRUE(card.contains(*URL::fromString("file:///Volumes/Card/")));
  EXPECT_TRUE(card.contains(*URL::fromString("file:///Volumes/Card/DCIM/x.jpg")));
  EXPECT_FALSE(card.contains(*URL::fromString("file:///Volumes/Card2/x.jpg")));
  EXPECT_FALSE(card.contains(*URL::fromString("https://Volumes/Card/x.jpg")));
  EXPECT_TRUE(card.contains(card));
  // isAncestor is strict, whereas contains also accepts an equal root.
  EXPECT_FALSE(card.isAncestor(card));
  EXPECT_TRUE(card.isAncestor(root("file:///Volumes/Card/DCIM/")));
  EXPECT_FALSE(root("file:///Volumes/Card/DCIM/").contains(card));
}

TEST(RootURL, Rebasing) {
  auto from = root("file:///A/B/");
  auto to = root("file:///X/");
  // The prefix /A/B/ is cut off and the rest, "C/", is put behind the new root. A location outside
  // the old root gives no value: /A/BC/ only shares letters with it, and /A/ lies above it.
  EXPECT_EQ(root("file:///A/B/C/").rebased(from, to)->rawValue(), "file:///X/C/");
  EXPECT_EQ(root("file:///A/B/").rebased(from, to)->rawValue(), "file:///X/");
  EXPECT_FALSE(root("file:///A/BC/").rebased(from, to));
  EXPECT_FALSE(root("file:///A/").rebased(from, to));
}

TEST(AbsoluteURL, NormalisesAsAFile) {
  const std::pair<const char*, Expectation> cases[] = {
      {"file:///a/b/", "file:///a/b"},
      {"file:///a/b/.", "file:///a/b"},
      {"file:///a//b/../c.jpg", "file:///a/c.jpg"},
      {"file:///", "file:///"},
      {"https://a/b", none},
      {"a/b", none},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(absoluteRaw(text), expected) << text;
  auto image = *AbsoluteURL::fromRawValue("file:///a/My%20Photo.jpg");
  EXPECT_EQ(image.path(), "/a/My Photo.jpg");
  EXPECT_EQ(image.lastPathComponent(), "My Photo.jpg");
  EXPECT_EQ(image.parent()->rawValue(), "file:///a/");
  EXPECT_FALSE(AbsoluteURL::fromRawValue("file:///")->parent());
  EXPECT_EQ(AbsoluteURL::fromRawValue("file:///")->path(), "/");
  EXPECT_EQ(AbsoluteURL::fromRawValue("file:///")->lastPathComponent(), "/");
  // The path is decoded before it is split, so an encoded slash separates components: "a%2Fb" ends
  // in "b".
  EXPECT_EQ(AbsoluteURL::fromRawValue("file:///a%2Fb")->lastPathComponent(), "b");
  EXPECT_EQ(AbsoluteURL::fromFileSystemPath("/a/b c/").rawValue(), "file:///a/b%20c");
  EXPECT_EQ(AbsoluteURL::fromPath("DCIM/IMG 1.jpg", root("file:///Card/")).rawValue(), "file:///Card/DCIM/IMG%201.jpg");
}

TEST(AbsoluteURL, UnsafeConstructorsRefuseOtherSchemes) {
  // Has to exist before the calls below, since each refused URL both reports an issue with this
  // text and throws. That gives the two matches counted afterwards.
  ExpectedIssues issues("not a file URL");
  EXPECT_THROW(AbsoluteURL::fromUnsafeURL(*URL::fromString("https://x/y")), std::invalid_argument);
  EXPECT_THROW(RootURL::fromUnsafeURL(*URL::fromString("https://x/y")), std::invalid_argument);
  EXPECT_EQ(issues.matched(), 2);
  EXPECT_EQ(RootURL::fromUnsafeURL(URL::fileURL("/a", false)).rawValue(), "file:///a/");
}

TEST(RelativeURL, NormalisesStoredText) {
  // ".." may cancel a folder named earlier in the text, so "a/.." becomes the empty path, the root
  // itself, but "a/../.." would leave the root and is refused. The trailing slash is kept because
  // it marks a folder. Escapes are otherwise stored as they came: "%2E%2Ex" is an ordinary name,
  // not a dot segment, and the malformed "bad%zz" passes unchanged.
  const std::pair<const char*, Expectation> cases[] = {
      {"./a//b/", "a/b/"},
      {"a/..", ""},
      {"", ""},
      {"a/b.jpg", "a/b.jpg"},
      {"a/../..", none},
      {"../a", none},
      {"/a", none},
      {"x://y", none},
      {"a/b://c", none},
      // Encoded dot segments and encoded slashes would climb or split once
      // the joined URL is decoded, so they are refused.
      {"a/%2E%2E", none},
      {"%2e%2E/etc/passwd", none},
      {"a/%2E/b", none},
      {".%2E/x", none},
      {"a%2Fb", none},
      {"a%2fb/", none},
      // The system cuts a path at a NUL byte, so "..%00" would climb.
      {"..%00/etc/passwd", none},
      {"a/x%00y.jpg", none},
      {"%2E%2Ex", "%2E%2Ex"},
      {"100%25.jpg", "100%25.jpg"},
      {"bad%zz", "bad%zz"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(relativeRaw(text), expected) << text;
}

TEST(RelativeURL, FromPlainPaths) {
  // Here the input is a plain path, so a percent sign is part of the name and gets encoded.
  // "%2E%2E/x" thus names a folder spelled that way and becomes "%252E%252E/x", whereas the same
  // characters given as stored text are refused.
  const std::pair<const char*, Expectation> cases[] = {
      {"My Photos/IMG 1.jpg", "My%20Photos/IMG%201.jpg"},
      {"DCIM/", "DCIM/"},
      {"/DCIM", none},
      {"", ""},
      {"a/../b", "b"},
      {"../a", none},
      {"100%.jpg", "100%25.jpg"},
      {"%2E%2E/x", "%252E%252E/x"},
  };
  for (const auto& [text, expected] : cases) {
    auto value = RelativeURL::fromPath(text);
    EXPECT_EQ(value ? std::optional(value->rawValue()) : std::nullopt, expected) << text;
  }
  EXPECT_EQ(RelativeURL::fromPath("100%.jpg")->path(), "100%.jpg");
}

TEST(RelativeURL, FromURLBelowARoot) {
  auto card = root("file:///Volumes/Card/");
  const std::pair<const char*, Expectation> cases[] = {
      {"file:///Volumes/Card/DCIM/", "DCIM/"},
      {"file:///Volumes/Card/", ""},
      {"file:///Volumes/Card", none},
      {"file:///Volumes/Card2/x.jpg", none},
      {"file:///Volumes/Card/DCIM/../x.jpg", "x.jpg"},
      {"file:///Volumes/Card/../x.jpg", none},
      {"https://Volumes/Card/x.jpg", none},
  };
  for (const auto& [text, expected] : cases) {
    auto value = RelativeURL::fromURL(*URL::fromString(text), card);
    EXPECT_EQ(value ? std::optional(value->rawValue()) : std::nullopt, expected) << text;
  }
}

TEST(RelativeURL, ContainsPathsAndDebugText) {
  EXPECT_TRUE(relative("a/").contains(relative("a/b.jpg")));
  EXPECT_TRUE(relative("a/").contains(relative("a/")));
  EXPECT_FALSE(relative("a/").contains(relative("ab/c")));
  // Without a trailing slash the path stands for a file, which contains itself and nothing below
  // it. The empty path contains everything.
  EXPECT_TRUE(relative("a").contains(relative("a")));
  EXPECT_FALSE(relative("a").contains(relative("a/b")));
  EXPECT_TRUE(RelativeURL().contains(relative("x/y")));
  EXPECT_EQ(RelativeURL().debugDescription(), "(root)");
  EXPECT_EQ(relative("a/b/").debugDescription(), "a/b/");
  EXPECT_EQ(relative("a/b/").path(), "a/b");
  EXPECT_EQ(relative("My%20Photos/x.jpg").path(), "My Photos/x.jpg");
  EXPECT_EQ(relative("bad%zz").path(), "bad%zz");
  // Components stay percent-encoded, unlike path(), which decodes and also drops the final slash.
  EXPECT_EQ(relative("a/b%20c/d.jpg").pathComponents(), (std::vector<std::string>{"a", "b%20c", "d.jpg"}));
}

TEST(RootedPaths, JoiningIsStringConcatenation) {
  auto card = root("file:///Volumes/Card/");
  auto file = relative("DCIM/IMG_0001.CR3");
  EXPECT_EQ(AbsoluteURL::fromRelative(file, card).rawValue(), "file:///Volumes/Card/DCIM/IMG_0001.CR3");
  EXPECT_EQ(card.rawValue() + file.rawValue(), "file:///Volumes/Card/DCIM/IMG_0001.CR3");
  EXPECT_EQ(file.resolved(card).absoluteString(), "file:///Volumes/Card/DCIM/IMG_0001.CR3");

  // The rule holds for names that need encoding, through every constructor.
  const char* names[] = {"My Photos/IMG 1.jpg", "été/100%;#?.jpg", "a:b/c@d/e+f.jpg"};
  auto base = RootURL::fromFileSystemPath("/Volumes/Some Card");
  for (const char* name : names) {
    // Each name takes two routes, as a relative path joined to the base and as a full path encoded
    // at once. Both must give the same string, so characters such as "%", "#" and ":" have to be
    // encoded alike by every constructor.
    auto relativeName = *RelativeURL::fromPath(name);
    auto absolute = AbsoluteURL::fromFileSystemPath("/Volumes/Some Card/" + std::string(name));
    EXPECT_EQ(base.rawValue() + relativeName.rawValue(), absolute.rawValue()) << name;
    EXPECT_EQ(AbsoluteURL::fromRelative(relativeName, base), absolute) << name;
    EXPECT_EQ(RelativeURL::fromURL(absolute.fileURL(), base), relativeName) << name;
    EXPECT_EQ(AbsoluteURL::fromRawValue(absolute.rawValue()), absolute) << "canonical strings are fixed points";
  }
  auto directory = *RelativeURL::fromPath("DCIM/100CANON/");
  // The folder's own trailing slash makes the joined text a canonical root already.
  EXPECT_EQ(RootURL::fromRawValue(card.rawValue() + directory.rawValue()), card.appendingDirectory("DCIM/100CANON"));
}

TEST(RootedPaths, ValuesHashByRawValue) {
  // "/a" and "/a/" normalise to the same string, so three values leave two entries. The relative
  // set below loses "./a/" in the same way.
  std::unordered_set<RootURL> roots{root("file:///a"), root("file:///a/"), root("file:///b")};
  EXPECT_EQ(roots.size(), 2u);
  std::unordered_set<RelativeURL> relatives{relative("a/"), relative("./a/"), RelativeURL()};
  EXPECT_EQ(relatives.size(), 2u);
}

// A record with one field of each type, so a single round trip covers all three. The JSON keys
// appear in the order the macro lists the fields.
struct StoredLocation {
  RootURL root = RootURL::fromFileSystemPath("/");
  RelativeURL relative;
  std::optional<AbsoluteURL> file;
  PELORA_RECORD(StoredLocation, root, relative, file)
};

TEST(RootedPaths, JSONFormIsOneStringReadThroughTheRawValue) {
  StoredLocation value{root("file:///Volumes/Card/"), relative("DCIM/"),
                       AbsoluteURL::fromRawValue("file:///a/b.jpg")};
  std::string text = encodeJSON(value);
  EXPECT_EQ(text, R"({"root":"file:///Volumes/Card/","relative":"DCIM/","file":"file:///a/b.jpg"})");
  EXPECT_EQ(decodeJSON<StoredLocation>(text), value);
  // Reading normalises what is stored.
  auto read = decodeJSON<StoredLocation>(R"({"root":"file:///a/b","relative":"./x//y","file":"file:///c/"})");
  EXPECT_EQ(read.root.rawValue(), "file:///a/b/");
  EXPECT_EQ(read.relative.rawValue(), "x/y");
  EXPECT_EQ(read.file->rawValue(), "file:///c");
  const char* rejected[] = {
      R"({"root":"https://x/","relative":""})",
      R"({"root":"file:///","relative":"../x"})",
      R"({"root":"file:///","relative":"","file":"/a"})",
  };
  // The cases are a root of another scheme, a relative path that climbs, and an absolute file
  // without a scheme. Each is valid JSON, so it is the value's own parser that refuses it, and
  // that has to surface as corrupted data.
  for (const char* text : rejected) {
    try {
      decodeJSON<StoredLocation>(text);
      ADD_FAILURE() << text;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << text;
    }
  }
}

}  // namespace
}  // namespace pelora
