/*
 * Converts between values and JSON text through an encoder, which fills one Json node, and a
 * decoder, which reads one. Both carry the coding options and a linked chain of path steps, so
 * that an error can name the place of the value it concerns. `writeJSON` lets a body fill a root
 * node, then sorts, dumps and escapes it as the options ask; `readJSON` parses the text first and
 * then gives the body a decoder on the root. The UUID, Date and Data coders at the end build on
 * the same primitive calls.
 */
#include "Coding/Coder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Coding/Coding.h"
#include "Coding/JSON.h"

namespace pelora {

// The base is initialised first, so the message is built from `path` and `description` before the
// members move them away.
DecodingError::DecodingError(Kind kind, std::string path, std::string description)
    : std::runtime_error(std::string(toString(kind)) + " at '" + path + "': " + description),
      kind_(kind),
      path_(std::move(path)),
      description_(std::move(description)) {}

const char* toString(DecodingError::Kind kind) {
  switch (kind) {
    case DecodingError::Kind::keyNotFound: return "keyNotFound";
    case DecodingError::Kind::typeMismatch: return "typeMismatch";
    case DecodingError::Kind::valueNotFound: return "valueNotFound";
    case DecodingError::Kind::dataCorrupted: return "dataCorrupted";
  }
  return "dataCorrupted";
}

EncodingError::EncodingError(std::string path, std::string description)
    : std::runtime_error("invalidValue at '" + path + "': " + description),
      path_(std::move(path)),
      description_(std::move(description)) {}

// The chain links each step to its parent, so the steps are collected from the innermost outwards
// and written in reverse. The key `items`, the index 2 and the key `name` give `items[2].name`: an
// index takes no dot before it, and a key takes one unless it comes first. A null `last`, the
// root, gives an empty string.
std::string formatCodingPath(const CodingPathStep* last) {
  std::vector<const CodingPathStep*> steps;
  for (auto* step = last; step; step = step->parent) steps.push_back(step);
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if ((*it)->isIndex) {
      out += "[" + std::to_string((*it)->index) + "]";
    } else {
      if (!out.empty()) out += ".";
      out += (*it)->key;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Encoder

Encoder::Encoder(Json& target, const CodingOptions& options, const CodingPathStep* path)
    : target_(target), options_(options), path_(path) {}

void Encoder::encodeNull() { target_ = nullptr; }
void Encoder::encode(bool value) { target_ = value; }
void Encoder::encode(double value) {
  // JSON has no form for NaN or the infinities, so they end in an EncodingError and the node keeps
  // what it held.
  if (!std::isfinite(value)) fail("Unable to encode " + std::to_string(value) + " directly in JSON.");
  target_ = value;
}
void Encoder::encode(std::int64_t value) { target_ = value; }
void Encoder::encode(std::uint64_t value) { target_ = value; }
// Copies the text, so a view of a temporary string need last only for the call.
void Encoder::encode(std::string_view value) { target_ = std::string(value); }
// Members already written are kept, so `objectSlot` can call this for each key; a node of another
// kind is replaced by an empty object.
void Encoder::encodeEmptyObject() {
  if (!target_.is_object()) target_ = Json::object();
}
void Encoder::encodeEmptyArray() {
  if (!target_.is_array()) target_ = Json::array();
}

Json& Encoder::objectSlot(std::string_view key) {
  encodeEmptyObject();
  // A new key starts as null. A repeated key gives the node already there, so a scalar replaces
  // the old value, while an object written into it adds to the old members.
  return target_[std::string(key)];
}

// The returned reference holds only until the next element is added, since a growing array can
// move its elements.
Json& Encoder::arraySlot(std::size_t& index) {
  encodeEmptyArray();
  // The size before the append is the new element's position, 0 for the first.
  index = target_.size();
  // An element whose encoding writes nothing stays in the array as null, so later positions do not
  // shift.
  target_.push_back(nullptr);
  return target_.back();
}

void Encoder::fail(std::string description) const { throw EncodingError(codingPath(), std::move(description)); }

// ---------------------------------------------------------------------------
// Decoder

namespace {
const char* kindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a Boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "a keyed object";
    default: return "an unsupported value";
  }
}
}  // namespace

Decoder::Decoder(const Json& source, const CodingOptions& options, const CodingPathStep* path)
    : source_(source), options_(options), path_(path) {}

Decoder::Kind Decoder::kind() const {
  switch (source_.type()) {
    case Json::value_t::boolean: return Kind::boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return Kind::number;
    case Json::value_t::string: return Kind::string;
    case Json::value_t::array: return Kind::array;
    case Json::value_t::object: return Kind::object;
    // Takes in null itself and the library's types that JSON text cannot express, such as binary.
    default: return Kind::null;
  }
}

bool Decoder::isNull() const { return source_.is_null(); }

void Decoder::fail(DecodingError::Kind kind, std::string description) const {
  throw DecodingError(kind, codingPath(), std::move(description));
}

// Null is reported as valueNotFound, any other kind as typeMismatch, so a caller can tell an empty
// value from a wrong one. Both branches throw, and the decode methods rely on that: they read the
// value right after the call without another check.
void Decoder::typeMismatch(std::string_view expected) const {
  if (source_.is_null())
    fail(DecodingError::Kind::valueNotFound, "Expected " + std::string(expected) + " but found null instead.");
  fail(DecodingError::Kind::typeMismatch,
       "Expected to decode " + std::string(expected) + " but found " + kindName(source_) + " instead.");
}

bool Decoder::decodeBool() const {
  if (!source_.is_boolean()) typeMismatch("a Boolean");
  return source_.get<bool>();
}

double Decoder::decodeDouble() const {
  if (!source_.is_number()) typeMismatch("a number");
  // Integers are taken too; beyond 2^53 they may be rounded to the nearest double.
  return source_.get<double>();
}

std::int64_t Decoder::decodeInt64() const {
  if (!source_.is_number()) typeMismatch("an integer");
  // The library stores a number as signed, unsigned or floating, and `is_number_integer` is true
  // of unsigned ones as well, hence the second test. Its parser stores non-negative integers as
  // unsigned, so those go on to the next branch.
  if (source_.is_number_integer() && !source_.is_number_unsigned()) return source_.get<std::int64_t>();
  if (source_.is_number_unsigned()) {
    auto v = source_.get<std::uint64_t>();
    // Compared before the cast, while still unsigned: 9223372036854775807 passes and
    // 9223372036854775808 is refused.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) detail::throwIntegerRange(*this);
    return static_cast<std::int64_t>(v);
  }
  double d = source_.get<double>();
  // A floating number is taken when it is whole: 1e3 gives 1000, 2.5 is refused, and so is NaN,
  // which differs from itself. The upper bound is exclusive because the largest int64 has no exact
  // double; 2^63 is the nearest, and casting it would be undefined behaviour.
  if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) detail::throwIntegerRange(*this);
  return static_cast<std::int64_t>(d);
}

std::uint64_t Decoder::decodeUInt64() const {
  if (!source_.is_number()) typeMismatch("an integer");
  if (source_.is_number_unsigned()) return source_.get<std::uint64_t>();
  if (source_.is_number_integer()) {
    auto v = source_.get<std::int64_t>();
    // Signed storage does not itself mean negative, as a node may have been set from a signed
    // integer in code, so the sign is tested.
    if (v < 0) detail::throwIntegerRange(*this);
    return static_cast<std::uint64_t>(v);
  }
  double d = source_.get<double>();
  // The same rule with the range 0 up to but not including 2^64; -0.0 passes and becomes 0.
  if (std::trunc(d) != d || d < 0 || d >= 18446744073709551616.0) detail::throwIntegerRange(*this);
  return static_cast<std::uint64_t>(d);
}

std::string Decoder::decodeString() const {
  if (!source_.is_string()) typeMismatch("a string");
  return source_.get<std::string>();
}

void Decoder::requireObject() const {
  if (!source_.is_object()) typeMismatch("a keyed object");
}

// Answers false on a node that is no object, where `findKey` throws. A key whose value is null
// counts as contained.
bool Decoder::contains(std::string_view key) const {
  return source_.is_object() && source_.find(std::string(key)) != source_.end();
}

std::vector<std::string_view> Decoder::keys() const {
  requireObject();
  std::vector<std::string_view> out;
  // The views point at the keys inside the document, so they are good only while it lives
  // unchanged.
  for (auto it = source_.begin(); it != source_.end(); ++it) out.emplace_back(it.key());
  return out;
}

// A null pointer means that the key is absent; a key holding JSON null gives a pointer to that
// null node, so the two cases stay distinct.
const Json* Decoder::findKey(std::string_view key) const {
  requireObject();
  auto it = source_.find(key);
  return it == source_.end() ? nullptr : &*it;
}

const Json& Decoder::requireKey(std::string_view key) const {
  const Json* value = findKey(key);
  if (!value) {
    // The missing key gets a step of its own, so the error names it and not just its parent:
    // `user.name` when `user` has no `name`.
    CodingPathStep step{path_, key};
    throw DecodingError(DecodingError::Kind::keyNotFound, formatCodingPath(&step),
                        "No value associated with key \"" + std::string(key) + "\".");
  }
  return *value;
}

bool Decoder::isNullJson(const Json& value) { return value.is_null(); }

std::size_t Decoder::count() const {
  if (!source_.is_array()) typeMismatch("an array");
  return source_.size();
}

const Json& Decoder::elementAt(std::size_t index) const {
  if (!source_.is_array()) typeMismatch("an array");
  if (index >= source_.size()) {
    // The path includes the position asked for: reading index 2 of a two-element `tags` reports
    // `tags[2]`.
    CodingPathStep step{path_, {}, index, true};
    throw DecodingError(DecodingError::Kind::valueNotFound, formatCodingPath(&step), "Unkeyed container is at end.");
  }
  return source_[index];
}

// ---------------------------------------------------------------------------
// Helpers used by the templates

namespace detail {

// Goes through `field` so that the error carries the key's own path. A key that is present is
// reported as null without a look at its value, so call this only when the value is null or the
// key is absent.
void throwMissingValue(const Decoder& decoder, std::string_view key) {
  if (decoder.contains(key)) {
    decoder.field(key, [](const Decoder& d) -> int {
      d.fail(DecodingError::Kind::valueNotFound, "Expected a value but found null instead.");
    });
  }
  decoder.field(key, [](const Decoder&) { return 0; });  // throws keyNotFound
  // Keeps the function from returning normally, whatever `field` does.
  throw DecodingError(DecodingError::Kind::keyNotFound, decoder.codingPath(), "missing key");
}

void throwIntegerRange(const Decoder& decoder) {
  // Fractions read as integers end here too, so 2.5 is quoted in the message like a number that is
  // too large.
  decoder.fail(DecodingError::Kind::dataCorrupted,
               "Parsed JSON number <" + decoder.json().dump() + "> does not fit in the integer type.");
}

void throwInvalidEnumValue(const Decoder& decoder, std::string_view value) {
  decoder.fail(DecodingError::Kind::dataCorrupted, "Cannot initialize from invalid value " + std::string(value));
}

}  // namespace detail

// ---------------------------------------------------------------------------
// UUID, Date, Data

void Codable<UUID>::encode(Encoder& e, const UUID& v) { e.encode(std::string_view(v.uuidString())); }
UUID Codable<UUID>::decode(const Decoder& d) {
  std::string text = d.decodeString();
  if (auto uuid = UUID::fromString(text)) return *uuid;
  d.fail(DecodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
}

void Codable<Date>::encode(Encoder& e, const Date& v) {
  // Text must be read with the strategy it was written with. The two numeric forms are both plain
  // numbers, so reading one as the other gives a different date and no error; a numeric date that
  // is not finite is refused by `encode(double)`.
  switch (e.options().dates) {
    case DateCodingStrategy::text: e.encode(std::string_view(formatDateText(v))); break;
    case DateCodingStrategy::iso8601: e.encode(std::string_view(formatISO8601(v))); break;
    case DateCodingStrategy::secondsSinceReference: e.encode(v.secondsSinceReferenceDate); break;
    case DateCodingStrategy::millisecondsSince1970: e.encode(v.secondsSince1970() * 1000.0); break;
  }
}
Date Codable<Date>::decode(const Decoder& d) {
  switch (d.options().dates) {
    case DateCodingStrategy::text: {
      if (auto date = parseDateText(d.decodeString())) return *date;
      d.fail(DecodingError::Kind::dataCorrupted, "Date string does not match format expected by formatter.");
    }
    case DateCodingStrategy::iso8601: {
      if (auto date = parseISO8601(d.decodeString())) return *date;
      d.fail(DecodingError::Kind::dataCorrupted, "Expected date string to be ISO8601-formatted.");
    }
    case DateCodingStrategy::secondsSinceReference: return Date(d.decodeDouble());
    case DateCodingStrategy::millisecondsSince1970: return Date::fromSecondsSince1970(d.decodeDouble() / 1000.0);
  }
  // Reached only when the option holds a value outside the enumerators.
  d.fail(DecodingError::Kind::dataCorrupted, "Unknown date strategy.");
}

void Codable<Data>::encode(Encoder& e, const Data& v) { e.encode(std::string_view(base64Encode(v))); }
Data Codable<Data>::decode(const Decoder& d) {
  if (auto data = base64Decode(d.decodeString())) return *data;
  d.fail(DecodingError::Kind::dataCorrupted, "Encountered Data is not valid Base64.");
}

// ---------------------------------------------------------------------------
// Text

namespace {

// Object keys in byte order (std::string compares as unsigned char).
Json sorted(const Json& value) {
  if (value.is_object()) {
    // Pointers into `value`, so that sorting moves no members; the copies are made afterwards, one
    // level at a time.
    std::vector<std::pair<const std::string*, const Json*>> members;
    for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
    // Byte order puts capitals first: `b`, `B`, `a` become `B`, `a`, `b`.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    Json out = Json::object();
    for (const auto& [key, member] : members) out.emplace(*key, sorted(*member));
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    // Elements keep their order; only objects inside them are rearranged.
    for (const auto& element : value) out.push_back(sorted(element));
    return out;
  }
  return value;
}

void escapeSlashes(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  text.swap(out);
}

}  // namespace

std::string writeJSON(FunctionRef<void(Encoder&)> body, const JSONWriteOptions& options) {
  // Starts as null and stays so if the body writes nothing. An exception from the body passes
  // through before any text is made.
  Json root;
  Encoder encoder(root, options.coding);
  body(encoder);
  int indent = options.prettyPrinted ? 2 : -1;
  std::string text = dumpJSON(options.sortedKeys ? sorted(root) : root, indent);
  // "/" only ever appears inside strings, so a plain replacement is exact.
  if (options.escapeSlashes) escapeSlashes(text);
  return text;
}

void readJSON(std::string_view text, const CodingOptions& options, FunctionRef<void(const Decoder&)> body) {
  // A document nested too deeply throws its JSONNestingError from here.
  Json root = parseJSON(text);
  // Malformed text shows up as a discarded value, turned here into the same error type as other
  // decoding failures. Its path is empty because no value was reached.
  if (root.is_discarded())
    throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The given data was not valid JSON.");
  // The document lives only until this function returns, so the body must copy out what it needs
  // and keep neither the decoder nor views and pointers obtained from it.
  Decoder decoder(root, options);
  body(decoder);
}

}  // namespace pelora
