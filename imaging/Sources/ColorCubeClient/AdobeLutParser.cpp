#include "ColorCubeClient/AdobeLutParser.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "URL/FileError.h"
#include "URL/URL.h"
#include "UserFiles/UserFiles.h"

namespace pelora::AdobeLutParser {

namespace {

// ------------------------------------------------------------ combinators

// A position in the input. Parsers take it by reference and advance it on
// success; `attempt` puts it back when a parser fails, which is what lets
// the alternatives of a line backtrack.
struct Cursor {
  const std::uint8_t* p;
  const std::uint8_t* end;
  bool atEnd() const { return p == end; }
  std::size_t left() const { return static_cast<std::size_t>(end - p); }
};

template <class F>
auto attempt(Cursor& c, F parser) -> decltype(parser(c)) {
  const Cursor saved = c;
  auto result = parser(c);
  if (!result) c = saved;
  return result;
}

bool literal(Cursor& c, std::string_view text) {
  if (c.left() < text.size() || std::memcmp(c.p, text.data(), text.size()) != 0) return false;
  c.p += text.size();
  return true;
}

template <class Predicate>
std::string_view prefixWhile(Cursor& c, Predicate keep) {
  const std::uint8_t* start = c.p;
  while (!c.atEnd() && keep(*c.p)) ++c.p;
  return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(c.p - start)};
}

bool isLineBreakByte(std::uint8_t b) { return b == '\n' || b == '\r'; }

std::string_view restOfLine(Cursor& c) {
  return prefixWhile(c, [](std::uint8_t b) { return !isLineBreakByte(b); });
}

// The length of the white-space character at the cursor that keeps to its
// line, or 0.
std::size_t inlineSpaceLength(const Cursor& c) {
  const std::uint8_t* p = c.p;
  const std::size_t n = c.left();
  if (n >= 1 && (p[0] == ' ' || p[0] == '\t')) return 1;
  if (n >= 2 && p[0] == 0xC2 && p[1] == 0xA0) return 2;                  // U+00A0
  if (n >= 3 && p[0] == 0xE1 && p[1] == 0x9A && p[2] == 0x80) return 3;  // U+1680
  if (n >= 3 && p[0] == 0xE2 && p[1] == 0x80 && ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xAF))
    return 3;                                                            // U+2000…200A, U+202F
  if (n >= 3 && p[0] == 0xE2 && p[1] == 0x81 && p[2] == 0x9F) return 3;  // U+205F
  if (n >= 3 && p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) return 3;  // U+3000
  return 0;
}

void inlineWhiteSpace(Cursor& c) {
  while (std::size_t n = inlineSpaceLength(c)) c.p += n;
}

bool lineEnding(Cursor& c) { return literal(c, "\n") || literal(c, "\r\n"); }

std::optional<std::int64_t> integer(Cursor& c) {
  return attempt(c, [](Cursor& c) -> std::optional<std::int64_t> {
    bool negative = false;
    if (literal(c, "+")) {
    } else if (literal(c, "-")) {
      negative = true;
    }
    const std::string_view digits = prefixWhile(c, [](std::uint8_t b) { return b >= '0' && b <= '9'; });
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char d : digits) {
      const int digit = d - '0';
      if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
      if (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value))
        return std::nullopt;
    }
    return value;
  });
}

// ------------------------------------------------------------ line parsers

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

struct LineState {
  // The last number token that failed on this line, for the syntax error.
  std::optional<std::string> rejectedToken;
};

std::optional<float> numberToken(Cursor& c, LineState& state) {
  const Cursor start = c;
  const std::string_view token = prefixWhile(c, [](std::uint8_t b) { return b != ' ' && b != '\n' && b != '\r'; });
  // A plain decimal number (digits, a point, an exponent, a leading minus),
  // the form of nearly every token, converts several times faster with
  // from_chars, which rounds correctly to the nearest float as strtof
  // does; every other spelling strtof takes (a plus sign, hexadecimal) and
  // every failure, an overflow included, go the way below.
  if (!token.empty()) {
    float value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
    if (error == std::errc() && end == token.data() + token.size() && std::isfinite(value)) return value;
  }
  // A token followed by its delimiter can be converted in place: strtof
  // stops at a space or line break, so it never reads past the token.
  if (!c.atEnd() && !token.empty() && std::strchr("\t\n\v\f\r ", token.front()) == nullptr) {
    char* end = nullptr;
    const float value = strtof_l(token.data(), &end, cLocale());
    if (end == token.data() + token.size() && std::isfinite(value)) return value;
  }
  try {
    return FastFloat::parse(token);
  } catch (const FastFloat::Errors& error) {
    state.rejectedToken = error.failed;
    c = start;
    return std::nullopt;
  }
}

std::optional<RGBA> valueLine(Cursor& c, LineState& state) {
  return attempt(c, [&](Cursor& c) -> std::optional<RGBA> {
    const auto r = numberToken(c, state);
    if (!r || !literal(c, " ")) return std::nullopt;
    const auto g = numberToken(c, state);
    if (!g || !literal(c, " ")) return std::nullopt;
    const auto b = numberToken(c, state);
    if (!b) return std::nullopt;
    return RGBA{*r, *g, *b, 1.0f};
  });
}

std::optional<std::string> titleLine(Cursor& c) {
  return attempt(c, [](Cursor& c) -> std::optional<std::string> {
    if (!literal(c, "TITLE")) return std::nullopt;
    inlineWhiteSpace(c);
    if (auto quoted = attempt(c, [](Cursor& c) -> std::optional<std::string> {
          if (!literal(c, "\"")) return std::nullopt;
          const std::string_view text = prefixWhile(c, [](std::uint8_t b) { return b != '"'; });
          if (!literal(c, "\"")) return std::nullopt;
          return std::string(text);
        }))
      return quoted;
    return std::string(restOfLine(c));
  });
}

std::optional<std::int64_t> sizeLine(Cursor& c) {
  return attempt(c, [](Cursor& c) -> std::optional<std::int64_t> {
    if (!literal(c, "LUT_3D_SIZE")) return std::nullopt;
    inlineWhiteSpace(c);
    return integer(c);
  });
}

bool ignorableLine(Cursor& c) {
  for (std::string_view keyword : {"LUT_3D_INPUT_RANGE", "DOMAIN_MIN", "DOMAIN_MAX", "LUT_1D_SIZE"}) {
    if (literal(c, keyword)) {
      restOfLine(c);
      return true;
    }
  }
  return false;
}

bool commentLine(Cursor& c) {
  if (!literal(c, "#")) return false;
  restOfLine(c);
  return true;
}

Line line(Cursor& c, LineState& state) {
  if (auto value = valueLine(c, state)) return {Line::Value{*value}};
  if (auto title = titleLine(c)) return {Line::Title{std::move(*title)}};
  if (auto size = sizeLine(c)) return {Line::Size{*size}};
  if (ignorableLine(c) || commentLine(c)) return {Line::Blank{}};
  return {Line::Blank{}};
}

// ------------------------------------------------------------ positions and text

// The 1-based line and column of a byte offset.
std::pair<std::int64_t, std::int64_t> position(std::span<const std::uint8_t> data, std::size_t offset) {
  std::int64_t lineNumber = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (data[i] == '\n') lineNumber++, lineStart = i + 1;
  return {lineNumber, static_cast<std::int64_t>(offset - lineStart) + 1};
}

// The offset of the first byte that is not part of well-formed UTF-8.
std::optional<std::size_t> invalidUTF8(std::span<const std::uint8_t> data) {
  std::size_t i = 0;
  const std::size_t n = data.size();
  while (i < n) {
    const std::uint8_t b = data[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
      length = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    if (i + length > n) return i;
    if (data[i + 1] < lo || data[i + 1] > hi) return i;
    for (std::size_t k = 2; k < length; ++k)
      if (data[i + k] < 0x80 || data[i + k] > 0xBF) return i;
    i += length;
  }
  return std::nullopt;
}

std::string inQuotes(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
      out += buffer;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

// ------------------------------------------------------------ numbers

float FastFloat::parse(std::string_view token) {
  if (token.empty() || std::strchr("\t\n\v\f\r ", token.front()) != nullptr) throw Errors(std::string(token));
  // strtof needs a terminated string; tokens are short, so a stack buffer
  // nearly always serves.
  char small[64];
  std::unique_ptr<char[]> large;
  char* text = small;
  if (token.size() >= sizeof small) {
    large = std::make_unique<char[]>(token.size() + 1);
    text = large.get();
  }
  std::memcpy(text, token.data(), token.size());
  text[token.size()] = '\0';
  char* end = nullptr;
  const float value = strtof_l(text, &end, cLocale());
  // Infinities and NaNs (also "1e99", which overflows) would poison every
  // pixel the table entry touches.
  if (end != text + token.size() || !std::isfinite(value)) throw Errors(std::string(token));
  return value;
}

// ------------------------------------------------------------ errors

Errors::Errors(Case kind) : kind(kind) { text_ = description(); }

Errors Errors::valuesDoesNotMatchSize(std::int64_t size, std::int64_t actual, std::int64_t expected) {
  Errors error(Case::noValuesFound);
  error.kind = Case::valuesDoesNotMatchSize;
  error.size = size, error.actual = actual, error.expected = expected;
  error.text_ = error.description();
  return error;
}

std::string Errors::description() const {
  switch (kind) {
    case Case::valuesDoesNotMatchSize: {
      std::string expectedText = std::to_string(expected);
      if (expected == INT64_MAX) {
        // The true count does not fit 64 bits; write it out exactly when it
        // fits 128, as the user's file declared it.
        const __int128 s = size;
        if (size <= 5'000'000'000'000) {
          unsigned __int128 cube = static_cast<unsigned __int128>(s * s) * static_cast<unsigned __int128>(s);
          std::string digits;
          while (cube > 0)
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(cube % 10))), cube /= 10;
          expectedText = digits;
        } else {
          expectedText = "more than " + std::to_string(INT64_MAX);
        }
      }
      return "LUT_3D_SIZE = " + std::to_string(size) + ", expected " + expectedText + " values but got " +
             std::to_string(actual);
    }
    case Case::noValuesFound:
      return "No values were found";
    case Case::sizeIsUndefined:
      return "LUT_3D_SIZE was not defined";
  }
  return {};
}

SyntaxError::SyntaxError(std::int64_t line, std::int64_t column, std::string expected)
    : line(line), column(column), expected(std::move(expected)) {
  text_ = "Syntax error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": expected " +
          this->expected;
}

// ------------------------------------------------------------ the parse

LUT parse(std::span<const std::uint8_t> data) {
  if (const auto bad = invalidUTF8(data)) {
    const auto [l, col] = position(data, *bad);
    throw SyntaxError(l, col, "UTF-8 text");
  }
  LUT lut;
  Cursor c{data.data(), data.data() + data.size()};
  LineState state;
  for (;;) {
    state = {};
    const Line parsed = line(c, state);
    if (const auto* title = std::get_if<Line::Title>(&parsed.content)) {
      if (title->text) lut.title = *title->text;
    } else if (const auto* size = std::get_if<Line::Size>(&parsed.content)) {
      lut.size = size->value;
    } else if (const auto* value = std::get_if<Line::Value>(&parsed.content)) {
      lut.values.push_back(value->value);
    }
    if (!lineEnding(c)) break;
  }
  if (!c.atEnd()) {
    const auto [l, col] = position(data, static_cast<std::size_t>(c.p - data.data()));
    throw SyntaxError(l, col,
                      state.rejectedToken ? "a finite number instead of " + inQuotes(*state.rejectedToken)
                                          : std::string("a line ending"));
  }
  if (lut.size < 1) throw Errors::sizeIsUndefined();
  if (lut.values.empty()) throw Errors::noValuesFound();
  std::int64_t square = 0, cube = 0;
  const auto actual = static_cast<std::int64_t>(lut.values.size());
  if (__builtin_mul_overflow(lut.size, lut.size, &square) || __builtin_mul_overflow(square, lut.size, &cube))
    throw Errors::valuesDoesNotMatchSize(lut.size, actual, INT64_MAX);
  if (cube != actual) throw Errors::valuesDoesNotMatchSize(lut.size, actual, cube);
  return lut;
}

LUT parse(const URL& url) {
  // A table of 129 points a side is some 60 MB of text; a FIFO, a device, a
  // folder or a file beyond the bound is refused at once.
  constexpr std::uint64_t cubeFileByteLimit = std::uint64_t(512) << 20;
  const std::string bytes = readUserFile(url.fileSystemPath(), cubeFileByteLimit);
  return parse(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Data LUT::cubeData() const {
  static_assert(sizeof(RGBA) == 16);
  Data data(values.size() * sizeof(RGBA));
  if (!values.empty()) std::memcpy(data.data(), values.data(), data.size());
  return data;
}

}  // namespace pelora::AdobeLutParser
