// The colour lookup table (a 3-D table in the .cube text format) a
// lookup-table formation uses: a table already parsed, the bytes of a .cube
// file, or the location of one. Parsing is the colour-cube client's work.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Data.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

class UTType;

// JSON: {"title": text, "cubeData": base64, "cubeDimension": integer}.
struct ParsedColorCube {
  std::string title;
  Data cubeData;                    // the entries as the parser lays them out
  std::int64_t cubeDimension = 0;   // entries along each axis

  // The title as a quoted text literal, then the dimension: "Film" (33).
  std::string description() const;

  PELORA_RECORD(ParsedColorCube, title, cubeData, cubeDimension)
};

// JSON: {"parsed" | "sourceData" | "sourceURL": {"_0": payload}}, bytes as
// base64 and a URL as its absolute text. Hashing feeds the case (0, 1, 2),
// then the payload.
struct ColorCubeSource {
  struct Parsed {
    ParsedColorCube cube;
    static constexpr std::string_view caseName = "parsed";
    static constexpr auto codingFields() { return std::make_tuple(field("_0", &Parsed::cube)); }
    bool operator==(const Parsed&) const = default;
  };
  struct SourceData {
    Data data;
    static constexpr std::string_view caseName = "sourceData";
    static constexpr auto codingFields() { return std::make_tuple(field("_0", &SourceData::data)); }
    bool operator==(const SourceData&) const = default;
  };
  struct SourceURL {
    URL url;
    static constexpr std::string_view caseName = "sourceURL";
    bool operator==(const SourceURL&) const = default;
    template <class H>
    void hashInto(H& hasher) const {
      hasher.combine(url.absoluteString());
    }
  };
  enum class Case { parsed, sourceData, sourceURL };
  static constexpr std::array<Case, 3> allCases{Case::parsed, Case::sourceData, Case::sourceURL};

  std::variant<Parsed, SourceData, SourceURL> value;

  static ColorCubeSource parsed(ParsedColorCube cube) { return {Parsed{std::move(cube)}}; }
  static ColorCubeSource sourceData(Data data) { return {SourceData{std::move(data)}}; }
  static ColorCubeSource sourceURL(URL url) { return {SourceURL{std::move(url)}}; }

  Case currentCase() const { return static_cast<Case>(value.index()); }
  const ParsedColorCube* asParsed() const;
  const Data* asSourceData() const;
  const URL* asSourceURL() const;

  // For logs: a parsed table as its own description, bytes as "(2048 bytes)",
  // a file as its quoted name.
  std::string description() const;

  PELORA_SINGLE_VALUE(ColorCubeSource, value)
};

// {"_0": "<URL>"}; written by hand since a URL has no empty value.
template <>
struct Codable<ColorCubeSource::SourceURL> {
  static void encode(Encoder& e, const ColorCubeSource::SourceURL& v);
  static ColorCubeSource::SourceURL decode(const Decoder& d);
};

// The content type of .cube files, made once.
const UTType& cubeContentType();

}  // namespace pelora
