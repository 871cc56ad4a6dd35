// The parser of three-dimensional lookup tables in the .cube text format,
// and the packing of a table into colour-cube data (size³ entries of four
// native-endian 32-bit floats r, g, b, a, in file order: red fastest).
//
// Grammar, over the UTF-8 bytes (keywords are case-sensitive prefixes):
//   file   = line (line-ending line)*            line-ending = LF | CR LF
//   line   = the first that matches of
//            value:  number SP number SP number  (exactly one space each)
//            title:  "TITLE" ws ( '"' any-but-quote* '"' | rest-of-line )
//            size:   "LUT_3D_SIZE" ws [+-]digits  (signed 64-bit)
//            ignored: ("LUT_3D_INPUT_RANGE" | "DOMAIN_MIN" | "DOMAIN_MAX" |
//                     "LUT_1D_SIZE") rest-of-line
//            comment: "#" rest-of-line
//            blank:  nothing
//   ws     = Unicode white space that does not break a line (tab, space,
//            no-break and typographic spaces); it never runs onto the next
//            line, so a bare "TITLE" is an empty title.
//   number = the bytes up to SP, LF, CR or the end, converted whole by
//            strtof in the C locale; infinities and NaNs are refused.
// Every line must end at a line ending or at the end of the input; anything
// else is a syntax error naming the line and column. A later title or size
// replaces an earlier one. Then: size below 1 → sizeIsUndefined; no entries
// → noValuesFound; entries ≠ size³ → valuesDoesNotMatchSize (computed
// without overflow; nothing is allocated from the declared size).
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Data.h"

namespace pelora {

class URL;

namespace AdobeLutParser {

struct RGBA {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const RGBA&) const = default;
};

struct LUT {
  std::string title;
  std::int64_t size = 0;
  std::vector<RGBA> values;

  // The colour-cube data: one 16-byte entry per value, in order.
  Data cubeData() const;
  bool operator==(const LUT&) const = default;
};

// What one line contributes.
struct Line {
  struct Title {
    std::optional<std::string> text;
  };
  struct Size {
    std::int64_t value;
  };
  struct Value {
    RGBA value;
  };
  struct Blank {};
  std::variant<Title, Size, Value, Blank> content;
};

// The semantic failures, shown to the user.
struct Errors : std::exception {
  enum class Case { valuesDoesNotMatchSize, noValuesFound, sizeIsUndefined };
  Case kind;
  std::int64_t size = 0, actual = 0;
  std::int64_t expected = 0;  // size³, or INT64_MAX when that does not fit

  static Errors valuesDoesNotMatchSize(std::int64_t size, std::int64_t actual, std::int64_t expected);
  static Errors noValuesFound() { return Errors(Case::noValuesFound); }
  static Errors sizeIsUndefined() { return Errors(Case::sizeIsUndefined); }

  std::string description() const;
  std::string recoverySuggestion() const { return "Check the file format and try again"; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  explicit Errors(Case kind);
  std::string text_;
};

// Input the grammar does not accept: where matching stopped (1-based line
// and byte column) and what was expected there.
struct SyntaxError : std::exception {
  SyntaxError(std::int64_t line, std::int64_t column, std::string expected);
  std::int64_t line, column;
  std::string expected;
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// One number token; failures carry the token.
namespace FastFloat {
struct Errors : std::exception {
  std::optional<std::string> failed;
  explicit Errors(std::optional<std::string> token) : failed(std::move(token)) {}
  const char* what() const noexcept override { return "not a number"; }
};
// The finite float that the whole token spells, or an error naming it.
float parse(std::string_view token);
}  // namespace FastFloat

LUT parse(std::span<const std::uint8_t> data);
// Reads the whole file, then parses; a read error (FileError) passes through.
LUT parse(const URL& url);

}  // namespace AdobeLutParser
}  // namespace pelora
