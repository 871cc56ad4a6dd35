// The encoder and decoder that every JSON form of the system is written with.
// They hide the JSON library: a type's coding is written against these two
// classes only (see Coding.h), and just the .cpp files of this module see
// nlohmann. Both carry the coding path, which errors report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/CodingErrors.h"

namespace pelora {

using Json = nlohmann::ordered_json;

// How dates are written and read.
enum class DateCodingStrategy {
  text,                   // "yyyy-MM-dd HH:mm:ss.SSS" UTC (reads without the fraction too)
  iso8601,                // "2025-03-01T09:30:00Z"
  secondsSinceReference,  // a number of seconds since 2001-01-01 00:00:00 UTC
  millisecondsSince1970,  // a number of milliseconds since 1970-01-01 00:00:00 UTC
};

struct CodingOptions {
  DateCodingStrategy dates = DateCodingStrategy::text;
};

// One step of a coding path: an object key or an array index.
struct CodingPathStep {
  const CodingPathStep* parent = nullptr;
  std::string_view key;
  std::size_t index = 0;
  bool isIndex = false;
};
std::string formatCodingPath(const CodingPathStep* last);

class Encoder {
 public:
  Encoder(Json& target, const CodingOptions& options, const CodingPathStep* path = nullptr);

  void encodeNull();
  void encode(bool value);
  void encode(double value);  // non-finite values throw EncodingError
  void encode(std::int64_t value);
  void encode(std::uint64_t value);
  void encode(std::string_view value);
  void encodeEmptyObject();
  void encodeEmptyArray();

  // Makes the target an object (if it is not one) and runs `body` with an
  // encoder for the value of `key`, appended in call order.
  template <class Body>
  void field(std::string_view key, Body&& body) {
    CodingPathStep step{path_, key};
    Encoder child(objectSlot(key), options_, &step);
    body(child);
  }
  // Makes the target an array (if it is not one) and runs `body` with an
  // encoder for a new last element.
  template <class Body>
  void element(Body&& body) {
    std::size_t index;
    Json& slot = arraySlot(index);
    CodingPathStep step{path_, {}, index, true};
    Encoder child(slot, options_, &step);
    body(child);
  }

  const CodingOptions& options() const { return options_; }
  std::string codingPath() const { return formatCodingPath(path_); }
  [[noreturn]] void fail(std::string description) const;
  Json& json() { return target_; }

 private:
  Json& objectSlot(std::string_view key);
  Json& arraySlot(std::size_t& index);

  Json& target_;
  const CodingOptions& options_;
  const CodingPathStep* path_;
};

class Decoder {
 public:
  enum class Kind { null, boolean, number, string, array, object };

  Decoder(const Json& source, const CodingOptions& options, const CodingPathStep* path = nullptr);

  Kind kind() const;
  bool isNull() const;
  bool decodeBool() const;
  double decodeDouble() const;
  // Integers are read only from integral JSON numbers within range.
  std::int64_t decodeInt64() const;
  std::uint64_t decodeUInt64() const;
  std::string decodeString() const;

  // Object access. `contains` is true for a present key, even when null.
  bool contains(std::string_view key) const;
  std::vector<std::string_view> keys() const;
  // Runs `body` with a decoder of the key's value; throws keyNotFound when
  // the key is absent. Returns what body returns.
  template <class Body>
  decltype(auto) field(std::string_view key, Body&& body) const {
    CodingPathStep step{path_, key};
    Decoder child(requireKey(key), options_, &step);
    return body(child);
  }
  // As `field`, but returns false without calling body when the key is
  // absent or null.
  template <class Body>
  bool fieldIfPresent(std::string_view key, Body&& body) const {
    const Json* value = findKey(key);
    if (!value || isNullJson(*value)) return false;
    CodingPathStep step{path_, key};
    Decoder child(*value, options_, &step);
    body(child);
    return true;
  }

  // Array access.
  std::size_t count() const;
  template <class Body>
  decltype(auto) element(std::size_t index, Body&& body) const {
    CodingPathStep step{path_, {}, index, true};
    Decoder child(elementAt(index), options_, &step);
    return body(child);
  }

  const CodingOptions& options() const { return options_; }
  std::string codingPath() const { return formatCodingPath(path_); }
  [[noreturn]] void fail(DecodingError::Kind kind, std::string description) const;
  [[noreturn]] void typeMismatch(std::string_view expected) const;
  const Json& json() const { return source_; }

 private:
  const Json& requireKey(std::string_view key) const;
  const Json* findKey(std::string_view key) const;
  const Json& elementAt(std::size_t index) const;
  static bool isNullJson(const Json& value);
  void requireObject() const;

  const Json& source_;
  const CodingOptions& options_;
  const CodingPathStep* path_;
};

}  // namespace pelora
