/*
 * Tests how values become JSON text and come back, and how damaged input is refused. The records,
 * enumerations and variants declared between the tests are samples of the declaration macros, and
 * the tests pin the exact text that each form produces. Failures are checked by kind, coding path
 * and sometimes wording, since callers can see all three. Other tests cover the identified array's
 * index, hashing, shared defaults, bytes that are not UTF-8, and the nesting bound. Round trips
 * are paired with literal texts, because a round trip alone would not notice a changed format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <set>
#include <thread>
#include <unordered_set>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "Coding/IdentifiedArray.h"
#include "Coding/JSON.h"
#include "Coding/JSONDocument.h"
#include "Coding/SharedDefault.h"
#include "Coding/UTF8.h"

namespace pelora {
namespace {

// The initial value 1.0 serves construction only. It is no fallback for decoding: an object
// without "amount" is refused as keyNotFound.
struct Amount {
  double amount = 1.0;
  PELORA_RECORD(Amount, amount)
};

// Nests one record in another, which gives the error tests a path of two steps such as
// value.amount.
struct Controlled {
  Amount value;
  bool isEnabled = true;
  PELORA_RECORD(Controlled, value, isEnabled)
};

// The texts, not the enumerators, are what JSON holds, and they are matched with their letter
// case. The order here is also the order of allCases.
enum class Mode { clip, blend, rebuild };
PELORA_ENUM_TEXTS(Mode, {clip, "clip"}, {blend, "blend"}, {rebuild, "rebuild"})

struct Settings {
  std::string name;
  Controlled exposure;
  std::optional<std::string> note;
  Mode mode = Mode::clip;
  int count = 0;
  bool embedded = false;
  // Written out by hand because one field has a fallback. That fallback is true while the member
  // starts as false, so a test can tell which of the two a missing key received. The order of the
  // tuple is the order of the keys in the text.
  static auto codingFields() {
    return std::make_tuple(field("name", &Settings::name), field("exposure", &Settings::exposure),
                           field("note", &Settings::note), field("mode", &Settings::mode),
                           field("count", &Settings::count),
                           field("embedded", &Settings::embedded).withFallback(true));
  }
  bool operator==(const Settings&) const = default;
};

// The id is what the identified array looks elements up by and refuses to hold twice.
struct Node {
  UUID id;
  std::string label;
  PELORA_RECORD(Node, id, label)
};

// A case spelled out without a macro: `caseName` becomes the only key, and the payload sits below
// it under the label "_0".
struct Lensfun {
  UUID profile;
  static constexpr std::string_view caseName = "lensfun";
  static auto codingFields() { return std::make_tuple(field("_0", &Lensfun::profile)); }
  bool operator==(const Lensfun&) const = default;
};
// A case without a payload still writes an empty object, {"dng":{}}, so that each case has the
// same outer shape.
struct Dng {
  PELORA_EMPTY_CASE(Dng, "dng")
};
// Puts the value directly under the case key with no "_0" between: Amount{0.5} gives
// {"identity":{"amount":0.5}}.
struct Identity {
  Amount value;
  PELORA_VALUE_CASE(Identity, "identity", value)
};
using Source = std::variant<Dng, Lensfun, Identity>;

// Turns an expected failure into a value whose kind, path and text can be compared. If decoding
// succeeds, the test is marked as failed and a placeholder error is returned, so the caller's
// comparisons still run. Exceptions of other types pass through.
template <class T>
DecodingError decodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

TEST(Coding, RecordsEncodeEveryFieldInDeclarationOrderCompactly) {
  Settings s;
  s.name = "a/b";
  s.note = "n";
  EXPECT_EQ(encodeJSON(s),
            R"({"name":"a/b","exposure":{"value":{"amount":1.0},"isEnabled":true},"note":"n","mode":"clip",)"
            R"("count":0,"embedded":false})");
  s.note.reset();
  EXPECT_EQ(encodeJSON(s).find("note"), std::string::npos) << "empty optionals are left out";
}

TEST(Coding, WriterOptions) {
  Settings s;
  s.name = "a/b";
  // Sorting reaches nested objects too: "isEnabled" moves before "value" inside "exposure". The
  // note is empty here and so is absent.
  JSONWriteOptions sorted;
  sorted.sortedKeys = true;
  sorted.escapeSlashes = true;
  EXPECT_EQ(encodeJSON(s, sorted),
            R"({"count":0,"embedded":false,"exposure":{"isEnabled":true,"value":{"amount":1.0}},"mode":"clip",)"
            R"("name":"a\/b"})");
  // Neither the key order nor the escaped slash changes what is read.
  EXPECT_EQ(decodeJSON<Settings>(encodeJSON(s, sorted)), s);
}

TEST(Coding, RoundTripAndFallbacks) {
  Settings s;
  s.name = "x";
  s.exposure.value.amount = -0.25;
  s.exposure.isEnabled = false;
  s.mode = Mode::rebuild;
  s.count = -7;
  s.embedded = true;
  s.note = "hello";
  EXPECT_EQ(decodeJSON<Settings>(encodeJSON(s)), s);

  // Leaves out "embedded", gives the optional as null, and writes the amount as the integer 2,
  // which a floating-point field accepts.
  auto noFallbackKey = decodeJSON<Settings>(
      R"({"name":"x","exposure":{"value":{"amount":2},"isEnabled":true},"mode":"blend","count":3,"note":null})");
  EXPECT_TRUE(noFallbackKey.embedded) << "absent key takes its fallback";
  EXPECT_FALSE(noFallbackKey.note.has_value()) << "null optional reads as empty";
  EXPECT_EQ(noFallbackKey.exposure.value.amount, 2.0);
}

TEST(Coding, UnknownKeysAreIgnoredAndLostOnReencoding) {
  // Unknown keys are skipped at both levels, the inner "extra" and the outer "other". Nothing
  // keeps them, so decoding and encoding again removes them from a document.
  auto c = decodeJSON<Controlled>(R"({"value":{"amount":0.0,"extra":1},"isEnabled":true,"other":[1,2]})");
  EXPECT_EQ(encodeJSON(c), R"({"value":{"amount":0.0},"isEnabled":true})");
}

TEST(Coding, ErrorsCarryKindAndPath) {
  struct Case {
    const char* json;
    DecodingError::Kind kind;
    const char* path;
  };
  // A missing key is named as the last step of its path, although it is not in the text. An absent
  // key, a null and a value of the wrong type are three different kinds. Errors about the document
  // as a whole have an empty path.
  const Case cases[] = {
      {R"({"value":{},"isEnabled":true})", DecodingError::Kind::keyNotFound, "value.amount"},
      {R"({"value":{"amount":0.0}})", DecodingError::Kind::keyNotFound, "isEnabled"},
      {R"({"value":{"amount":"1"},"isEnabled":true})", DecodingError::Kind::typeMismatch, "value.amount"},
      {R"({"value":{"amount":null},"isEnabled":true})", DecodingError::Kind::valueNotFound, "value.amount"},
      {R"({"value":[],"isEnabled":true})", DecodingError::Kind::typeMismatch, "value"},
      {R"([1])", DecodingError::Kind::typeMismatch, ""},
      {R"({"value":)", DecodingError::Kind::dataCorrupted, ""},
  };
  for (const auto& c : cases) {
    auto error = decodeFailure<Controlled>(c.json);
    EXPECT_EQ(error.kind(), c.kind) << c.json;
    EXPECT_EQ(error.codingPath(), c.path) << c.json;
  }
}

TEST(Coding, NestedPathsThroughArrays) {
  // Only the third element is faulty. The index counts from zero and stands in brackets, followed
  // by the keys with dots between them.
  auto error = decodeFailure<std::vector<Controlled>>(
      R"([{"value":{"amount":1},"isEnabled":true},{"value":{"amount":1},"isEnabled":true},{"value":{},"isEnabled":true}])");
  EXPECT_EQ(error.codingPath(), "[2].value.amount");
}

TEST(Coding, OptionEnumerations) {
  EXPECT_EQ(encodeJSON(Mode::blend), "\"blend\"");
  EXPECT_EQ(decodeJSON<Mode>("\"rebuild\""), Mode::rebuild);
  EXPECT_EQ(decodeFailure<Mode>("\"Clip\"").kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(allCases<Mode>(), (std::vector<Mode>{Mode::clip, Mode::blend, Mode::rebuild}));
}

TEST(Coding, EnumerationsWithPayloadsHaveExactlyOneCaseKey) {
  UUID id = UUID::fromInteger(1);
  EXPECT_EQ(encodeJSON(Source{Dng{}}), R"({"dng":{}})");
  EXPECT_EQ(encodeJSON(Source{Lensfun{id}}), R"({"lensfun":{"_0":"00000000-0000-0000-0000-000000000001"}})");
  EXPECT_EQ(encodeJSON(Source{Identity{Amount{0.5}}}), R"({"identity":{"amount":0.5}})");
  for (const Source& s : {Source{Dng{}}, Source{Lensfun{id}}, Source{Identity{Amount{0.5}}}})
    EXPECT_EQ(decodeJSON<Source>(encodeJSON(s)), s);

  // Unknown keys are left out before the case keys are counted, so this object holds one case. The
  // texts below hold none, two and again none.
  EXPECT_EQ(decodeJSON<Source>(R"({"dng":{},"unknown":1})"), Source{Dng{}}) << "unknown keys are not cases";
  for (const char* bad : {R"({})", R"({"dng":{},"lensfun":{"_0":"00000000-0000-0000-0000-000000000001"}})",
                          R"({"other":{}})"}) {
    auto error = decodeFailure<Source>(bad);
    EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << bad;
    EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << bad;
  }
  // The case is recognised here, so the error speaks of the missing "_0" and not of the number of
  // keys.
  EXPECT_EQ(decodeFailure<Source>(R"({"lensfun":{}})").kind(), DecodingError::Kind::keyNotFound);
}

// The two macros serve different uses: alone the record writes its fields directly, and as an
// alternative of a variant it is wrapped in its case key and "_0".
struct Blur {
  double radius = 1.0;
  PELORA_RECORD(Blur, radius)
  PELORA_PAYLOAD_CASE("blur")
};
struct Tint {
  double amount = 0.0;
  PELORA_RECORD(Tint, amount)
  PELORA_PAYLOAD_CASE("tint")
};

TEST(Coding, RecordsCarriedAsTheUnlabelledValueOfACase) {
  using Filter = std::variant<Blur, Tint>;
  EXPECT_EQ(encodeJSON(Blur{2.0}), R"({"radius":2.0})") << "the record keeps its own form";
  EXPECT_EQ(encodeJSON(Filter{Tint{0.5}}), R"({"tint":{"_0":{"amount":0.5}}})");
  EXPECT_EQ(decodeJSON<Filter>(R"({"blur":{"_0":{"radius":3}}})"), Filter{Blur{3.0}});
  // The fields may not stand directly under the case key; without "_0" the payload counts as
  // missing.
  EXPECT_EQ(decodeFailure<Filter>(R"({"blur":{"radius":3}})").kind(), DecodingError::Kind::keyNotFound);
  // Both payloads lack their field as well, yet the number of cases is what gets reported, so that
  // is judged before a payload is read.
  EXPECT_EQ(decodeFailure<Filter>(R"({"blur":{"_0":{}},"tint":{"_0":{}}})").description(),
            "Invalid number of keys found, expected one.");
  EXPECT_EQ(decodeFailure<Filter>(R"({"blur":[]})").kind(), DecodingError::Kind::typeMismatch);
}

TEST(Coding, IdentifiedArraysRefuseRepeatedIds) {
  IdentifiedArray<Node> nodes{{UUID::fromInteger(1), "a"}, {UUID::fromInteger(2), "b"}};
  EXPECT_EQ(decodeJSON<IdentifiedArray<Node>>(encodeJSON(nodes)), nodes);
  // One id is written with a capital letter and the other with a small one, and both must read as
  // valid. The third element repeats the first, hence offset 2, counted from zero.
  std::string a = R"({"id":"00000000-0000-0000-0000-00000000000A","label":"a"})";
  std::string b = R"({"id":"00000000-0000-0000-0000-00000000000b","label":"b"})";
  auto error = decodeFailure<IdentifiedArray<Node>>("[" + a + "," + b + "," + a + "]");
  EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(error.description(), "Duplicate element at offset 2");
}

TEST(Coding, IdentifiedArrayKeepsItsIndexThroughEdits) {
  auto id = [](int n) { return UUID::fromInteger(static_cast<std::uint64_t>(n)); };
  IdentifiedArray<Node> nodes;
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(nodes.append({id(n), std::to_string(n)}));
  // A repeated id is refused by the return value and leaves the array as it was.
  EXPECT_FALSE(nodes.append({id(2), "again"}));
  EXPECT_TRUE(nodes.insert({id(9), "9"}, 1));
  // The order goes from 0 9 1 2 3 4 to 3 0 9 1 2 4, as the element at index 4 moves to the front.
  // Removing id 0 then leaves 3 9 1 2 4.
  nodes.move(4, 0);
  ASSERT_TRUE(nodes.remove(id(0)));
  std::vector<std::string> labels;
  for (const auto& node : nodes) labels.push_back(node.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"3", "9", "1", "2", "4"}));
  // Looks up each element by id and expects its present position; an index not shifted by an
  // insert, move or removal fails here.
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes.indexOf(nodes[i].id), i);
  EXPECT_FALSE(nodes.contains(id(0)));
  nodes.removeAt(0);
  // Removing the front element moves those behind it down by one, so id 4 goes from index 4 to 3.
  EXPECT_EQ(nodes.indexOf(id(4)), 3u);
}

// An id that moving empties (a string) must still leave the index when its
// element is removed; a stale entry would later point past the end.
TEST(Coding, RemovingAnElementWithAStringIdForgetsItsId) {
  // Has an id but neither equality nor coding, so the operations used below may not ask for more
  // than the id.
  struct Named {
    std::string id;
    int value = 0;
  };
  IdentifiedArray<Named> items;
  for (const char* name : {"a", "b", "c"}) items.append({name, 0});
  const auto removed = items.remove("b");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->id, "b");
  EXPECT_FALSE(items.contains("b"));
  // "c" moves from 2 to 1 when "b" goes. The new "b" is then appended behind it, at 2 and not at
  // its old place.
  EXPECT_EQ(items.indexOf("c"), 1u);
  EXPECT_TRUE(items.append({"b", 1})) << "the id can be used again";
  EXPECT_EQ(items.indexOf("b"), 2u);
}

// Strings are bytes. Bytes outside well-formed UTF-8 are written one by one
// as the lone low surrogates \udc80 ... \udcff and read back as those bytes.
TEST(Coding, TextThatIsNotUTF8KeepsItsBytesThroughJSON) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"Caf\xE9.NEF", R"("Caf\udce9.NEF")"},
      {"\xC3\xA9\xFF\xF0\x9F\x93\xB7", "\"\xC3\xA9\\udcff\xF0\x9F\x93\xB7\""},  // around good characters
      {"\xE2\x82", R"("\udce2\udc82")"},                                     // truncated sequence
      {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},                           // an encoded surrogate
      {"\xC0\xAF/\"\x01", R"("\udcc0\udcaf/\"\u0001")"},                     // escapes the library writes
  };
  for (const auto& c : cases) {
    // Both directions are compared with literals, so that an error made alike in writing and
    // reading cannot cancel itself out.
    EXPECT_EQ(encodeJSON(c.bytes), c.json);
    EXPECT_EQ(decodeJSON<std::string>(c.json), c.bytes) << c.json;
  }
  EXPECT_EQ(encodeJSON(std::string("caf\xC3\xA9")), "\"caf\xC3\xA9\"");

  // In keys, nested, and in the library's layouts.
  std::map<std::string, std::vector<std::string>> names{{"b\xE9", {"x\xFF", ""}}, {"a", {}}};
  JSONWriteOptions pretty;
  pretty.prettyPrinted = true;
  pretty.sortedKeys = true;
  pretty.escapeSlashes = true;
  // Empty arrays stay on one line even in the indented layout, and keys are escaped in the same
  // way as values.
  EXPECT_EQ(encodeJSON(names, pretty), "{\n  \"a\": [],\n  \"b\\udce9\": [\n    \"x\\udcff\",\n    \"\"\n  ]\n}");
  EXPECT_EQ(encodeJSON(names), R"({"a":[],"b\udce9":["x\udcff",""]})");
  EXPECT_EQ((decodeJSON<std::map<std::string, std::vector<std::string>>>(encodeJSON(names, pretty))), names);

  // A pair of escapes is still one character, and what is not JSON stays refused.
  EXPECT_EQ(decodeJSON<std::string>(R"("\ud83d\udc80")"), "\xF0\x9F\x92\x80");
  for (const char* bad : {R"("\udc41")", R"("\ud800")", R"("\ud800x")", "\"a\xE9\"", R"("\udcff)", R"(["\udcff",])",
                          R"("\udcfg")", "\"\x01\""}) {
    EXPECT_THROW(decodeJSON<std::string>(bad), DecodingError) << bad;
  }
  // Unread documents keep the bytes too.
  auto document = JSONDocument::fromText(R"({"name": "Caf\udce9"})");
  EXPECT_EQ(document.text(), R"({"name":"Caf\udce9"})");
  EXPECT_EQ(encodeJSON(document), document.text());
}

TEST(Coding, NumbersAndIntegers) {
  // JSON has no form for NaN or infinity, so encoding throws instead of writing text that could
  // not be read back.
  EXPECT_THROW(encodeJSON(Amount{NAN}), EncodingError);
  EXPECT_THROW(encodeJSON(Amount{INFINITY}), EncodingError);
  try {
    encodeJSON(std::vector<Amount>{{1}, {NAN}});
    FAIL();
  } catch (const EncodingError& error) {
    // Encoding errors carry a path as decoding errors do: the second element's field is named.
    EXPECT_EQ(error.codingPath(), "[1].amount");
  }
  EXPECT_EQ(decodeJSON<int>("3"), 3);
  // A whole number may be written with a decimal point. A fraction, or a value outside the target
  // type's range, is refused rather than rounded or wrapped.
  EXPECT_EQ(decodeJSON<int>("3.0"), 3);
  EXPECT_EQ(decodeFailure<int>("0.5").kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(decodeFailure<std::uint8_t>("256").kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(decodeFailure<std::uint32_t>("-1").kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(decodeJSON<double>("7"), 7.0);
  // The magnitude is 2^53 + 1, which a double cannot hold, so 64-bit integers must not pass
  // through floating point on the way.
  EXPECT_EQ(decodeJSON<std::int64_t>("-9007199254740993"), -9007199254740993LL);
}

TEST(Coding, BytesDatesAndUUIDs) {
  Data bytes{0, 1, 2, 250, 255};
  // The bytes are written as Base64: the first three give AAEC, and the last two give +v8 with one
  // = as padding. The asterisk below is outside that alphabet.
  EXPECT_EQ(encodeJSON(bytes), "\"AAEC+v8=\"");
  EXPECT_EQ(decodeJSON<Data>("\"AAEC+v8=\""), bytes);
  EXPECT_EQ(decodeFailure<Data>("\"AAE*\"").kind(), DecodingError::Kind::dataCorrupted);

  // The count starts at 2001-01-01 00:00 UTC: 8401 days are 725846400 s, and 11045 s more make
  // 03:04:05 on 2 January 2024. Milliseconds are written, but they may be missing when read.
  Date date(725857445.3);
  EXPECT_EQ(encodeJSON(date), "\"2024-01-02 03:04:05.300\"");
  EXPECT_EQ(decodeJSON<Date>("\"2024-01-02 03:04:05\""), Date(725857445.0));
  // With this strategy the same type is read from a plain number instead of from text.
  CodingOptions seconds{DateCodingStrategy::secondsSinceReference};
  EXPECT_EQ(decodeJSON<Date>("12.5", seconds), Date(12.5));

  UUID id = *UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  // Small letters are accepted on reading, and capitals are written.
  EXPECT_EQ(encodeJSON(id), "\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"");
  EXPECT_EQ(decodeJSON<UUID>("\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\""), id);
  EXPECT_EQ(decodeFailure<UUID>("\"E621E1F8-C36C-495A-93FC\"").kind(), DecodingError::Kind::dataCorrupted);
}

TEST(Coding, HashingFollowsEquality) {
  // The two zeros compare equal but differ in their bits, so hashing the raw bits would break the
  // rule that equal values have equal hashes.
  EXPECT_EQ(hashValue(Amount{0.0}), hashValue(Amount{-0.0}));
  Controlled on{Amount{0.5}, true}, off{Amount{0.5}, false};
  EXPECT_NE(on, off);
  EXPECT_NE(hashValue(on), hashValue(off));
  std::unordered_set<Source, ValueHash> sources{Source{Dng{}}, Source{Lensfun{UUID::fromInteger(3)}}};
  // Looks up a newly built value, so the hash has to depend on the case and its payload and not on
  // the object's address.
  EXPECT_TRUE(sources.contains(Source{Lensfun{UUID::fromInteger(3)}}));
  EXPECT_FALSE(sources.contains(Source{Lensfun{UUID::fromInteger(4)}}));
}

struct Expensive {
  int builds = 0;
  // The initialiser counts its own runs, so `builds` tells in which run the object was made. A
  // second run would yield 2.
  PELORA_SHARED_DEFAULT(Expensive, [] {
    static std::atomic<int> counter{0};
    return Expensive{++counter};
  }())
};

TEST(Coding, SharedDefaultsAreBuiltOnceUnderConcurrency) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes an element of its own and needs no lock.
  // The joins below make those writes visible to this thread.
  std::vector<const Expensive*> seen(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &Expensive::defaultValue(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(seen[0]->builds, 1);
}

TEST(Coding, RawJsonPassesThrough) {
  Json document = Json::parse(R"({"b":1,"a":[true,null]})");
  // The members keep the order of the text, b before a, and are not sorted.
  EXPECT_EQ(encodeJSON(document), R"({"b":1,"a":[true,null]})");
  EXPECT_EQ(fromJson<Controlled>(toJson(Controlled{})), Controlled{});
}

// The documents read are the library's own readings of the same text: the
// same values, number kinds and member order, a repeated key in its first
// place with its last value, and no value for text that is not one document.
TEST(Coding, ParsedTextReadsAsTheLibraryReadsIt) {
  // Builds 40 members with falling names, k39 down to k0, so that a reader that sorted its keys
  // would be noticed. Each member holds nested containers.
  std::string manyMembers = "{";
  for (int i = 0; i < 40; ++i)
    manyMembers += (i ? ",\"k" : "\"k") + std::to_string(39 - i) + "\":{\"v\":[" + std::to_string(i) + ",{}]}";
  manyMembers += "}";
  const std::vector<std::string> texts = {
      "{}", "[]", "null", "true", "false", "0", "-5", "18446744073709551615", "-9223372036854775808", "1.5", "1e3",
      "-0.0", R"("text")", R"("\u00e9\ud83d\ude00")", " { \"a\" : [ 1 , 2 ] } ",
      R"({"b":1,"a":[1,{"c":null,"d":[[],{}]}],"e":{"f":{"g":"h"}}})", R"([[[[]]],[{"a":[{}]}]])",
      R"({"a":1,"b":{"x":2},"a":{"y":3}})", manyMembers,
      // Not one document.
      "", "{\"a\":}", "[1,2", "{} x", "1e400", "{\"a\" 1}", "[1,]", "nul"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The last argument turns exceptions off: text that cannot be parsed gives a discarded value,
    // which can be compared with what parseJSON returns.
    const Json expected = Json::parse(text, nullptr, false);
    const Json parsed = parseJSON(text);
    ASSERT_EQ(parsed.is_discarded(), expected.is_discarded());
    if (expected.is_discarded()) continue;
    EXPECT_EQ(parsed, expected);
    // Equality treats 1 and 1.0 as the same number. The written text also shows the kind of number
    // and the order of the members.
    EXPECT_EQ(dumpJSON(parsed), dumpJSON(expected));
  }
  EXPECT_EQ(dumpJSON(parseJSON(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
}

// `levels` arrays or objects one inside the other (`open` and `close` one
// level's brackets), around `core`.
std::string nested(int levels, std::string_view open = "[", std::string_view close = "]",
                   std::string_view core = "") {
  // The core may add levels of its own: 255 objects around "{}" are 256 levels deep.
  std::string text;
  for (int i = 0; i < levels; ++i) text += open;
  text += core;
  for (int i = 0; i < levels; ++i) text += close;
  return text;
}

// Documents nested up to the bound read as before; one level more is refused
// as damaged, before any value is built, by every reader of text (a value
// nested without bound would overflow the stack of the recursive writer).
TEST(Coding, DocumentsNestedBeyondTheBoundAreRefusedAsDamaged) {
  // The level counts and the error text below are written for 256, so a changed bound stops the
  // test here instead of failing in many places.
  ASSERT_EQ(maximumJSONNesting, 256);
  struct Case {
    std::string name;
    std::string text;
    bool refused;
  };
  // Each opening bracket counts, so 129 pairs of an object and an array are 258 levels, and an
  // object around 256 arrays is 257. Depth is not a sum over neighbours: two runs of 255 side by
  // side in one array reach 256. The unclosed brackets are refused for their depth although they
  // are not valid JSON either.
  const Case cases[] = {
      {"arrays at the bound", nested(256), false},
      {"arrays beyond it", nested(257), true},
      {"objects at the bound", nested(255, R"({"a":)", "}", "{}"), false},
      {"objects beyond it", nested(256, R"({"a":)", "}", "{}"), true},
      {"arrays in objects beyond it", nested(129, R"({"k":[)", "]}"), true},
      {"a hundred thousand levels", nested(100'000), true},
      {"unclosed levels", std::string(100'000, '['), true},
      // A string holding a lone \udcff takes the reader's second path.
      {"beyond it, with a byte that is not UTF-8", nested(300, "[", "]", R"("\udcff")"), true},
      // Strings end at their closing quote only: ten brackets follow an
      // escaped quote.
      {"brackets inside strings", nested(250, "[", "]", R"("{{{{{{{{\"[[[[[[[[[[")"), false},
      {"brackets in keys", R"({"[[[[[[[[":)" + nested(256) + "}", true},
      {"levels one after another", "[" + nested(255) + "," + nested(255) + "]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check alone, the parser and the decoder are tried in turn, so that none of the three
    // ways in misses the bound.
    if (c.refused) {
      EXPECT_THROW(checkJSONNesting(c.text), JSONNestingError);
      EXPECT_THROW(parseJSON(c.text), JSONNestingError);
      try {
        // Caught by hand because the decoder's error must have the usual kind, an empty path and a
        // fixed text, and not only the right type.
        decodeJSON<JSONDocument>(c.text);
        ADD_FAILURE() << "decoded";
      } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.codingPath(), "");
        EXPECT_EQ(error.description(), "The document is nested deeper than 256 levels.");
      }
    } else {
      EXPECT_NO_THROW(checkJSONNesting(c.text));
      const Json parsed = parseJSON(c.text);
      ASSERT_FALSE(parsed.is_discarded());
      // The texts contain no spaces, so writing the parsed value must give back exactly the same
      // characters.
      EXPECT_EQ(dumpJSON(parsed), c.text);
      EXPECT_EQ(decodeJSON<JSONDocument>(c.text).text(), c.text);
    }
  }
  // Text that is not JSON is still told as such, not as too deep.
  try {
    decodeJSON<JSONDocument>("[[1,]]");
    ADD_FAILURE() << "decoded";
  } catch (const JSONNestingError&) {
    ADD_FAILURE() << "refused as too deep";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.description(), "The given data was not valid JSON.");
  }
}

TEST(Coding, SetsAreArraysReadAsSets) {
  EXPECT_EQ(encodeJSON(std::set<std::int64_t>{3, 1}), "[1,3]");
  // A repeated element is merged without an error, unlike in an identified array, where a repeated
  // id is refused. Elements are written in ascending order.
  EXPECT_EQ(decodeJSON<std::set<std::int64_t>>("[3,1,3]"), (std::set<std::int64_t>{1, 3}));
  EXPECT_THROW(decodeJSON<std::set<std::int64_t>>("[1,\"2\"]"), DecodingError);
  EXPECT_EQ(hashValue(std::set<std::string>{"a", "b"}), hashValue(std::set<std::string>{"b", "a"}));
  EXPECT_NE(hashValue(std::set<std::string>{"a"}), hashValue(std::set<std::string>{"b"}));
}

// The single-value macro encodes the struct as its member alone, so the text has no "value" key
// and looks like that of the bare variant.
struct Tagged {
  struct Plain {
    PELORA_EMPTY_CASE(Plain, "plain")
  };
  struct Count {
    std::int64_t count = 0;
    PELORA_UNLABELLED_CASE(Count, "count", count)
  };
  std::variant<Plain, Count> value;
  PELORA_SINGLE_VALUE(Tagged, value)
};

TEST(Coding, UnlabelledCasesHoldTheirValueUnderTheFirstLabel) {
  EXPECT_EQ(encodeJSON(Tagged{Tagged::Count{7}}), R"({"count":{"_0":7}})");
  EXPECT_EQ(decodeJSON<Tagged>(R"({"count":{"_0":7}})"), Tagged{Tagged::Count{7}});
  EXPECT_THROW(decodeJSON<Tagged>(R"({"count":{}})"), DecodingError);
  // The plain number directly under the case key is refused, as is the empty object before it: the
  // label "_0" is required.
  EXPECT_THROW(decodeJSON<Tagged>(R"({"count":7})"), DecodingError);
}

TEST(Coding, UnreadDocumentsAreWrittenBackUnchanged) {
  auto document = JSONDocument::fromText(R"( {"b": [1, 2.5, "x/y"], "a": null} )");
  // Only the spaces between tokens go; the order of the members, the number kinds and the slash
  // stay.
  EXPECT_EQ(document.text(), R"({"b":[1,2.5,"x/y"],"a":null})");
  EXPECT_EQ(encodeJSON(document), document.text());
  EXPECT_EQ(decodeJSON<JSONDocument>(encodeJSON(document)), document);
  // A document made without text is a JSON null, not an empty text.
  EXPECT_EQ(JSONDocument().text(), "null");
  EXPECT_THROW(JSONDocument::fromText("{"), DecodingError);
}

TEST(RepairedUTF8, ReplacesEachMaximalIllFormedSubpart) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    std::string expected;
  };
  // The number of replacements depends on how far a sequence was valid. E2 82 begins a valid
  // character and gives one mark for both bytes. ED cannot be followed by A0, nor F4 by 90, so
  // there each byte gets its own mark. The literal "a\x80" "b" is split because a hex escape would
  // take the b as a further digit.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7"},
      {"a\x80" "b", "a" + replacement + "b"},
      {"\xC0\xAF", replacement + replacement},                // overlong
      {"\xED\xA0\x80", replacement + replacement + replacement},  // surrogate
      {"\xE2\x82", replacement},                              // truncated at the end
      {"\xE2\x82x", replacement + "x"},                       // truncated in the middle
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // > U+10FFFF
      {"\xF0\x9F\x93", replacement},
      {"\xFF", replacement},
  };
  for (const auto& c : cases) EXPECT_EQ(repairedUTF8(c.input), c.expected);
}

}  // namespace
}  // namespace pelora
