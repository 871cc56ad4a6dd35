/*
 * Checks the parser for .cube lookup tables and the client that puts it to use. The parser works
 * line by line and fails in two ways: a SyntaxError for a line it cannot read, and an Errors value
 * when the lines are readable but the size or the number of values does not fit. The helpers at
 * the top turn text into bytes and both failures into strings, so that the tests can be tables.
 * The client takes a table that is already parsed, raw bytes or a file URL, and logs each parse.
 */
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <locale.h>
#include <cstring>
#include <fstream>

#include "ColorCubeClient/AdobeLutParser.h"
#include "ColorCubeClient/ColorCubeClient.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"
#include "URL/URL.h"

namespace pelora {
namespace {

using AdobeLutParser::LUT;

// A view of the caller's characters without a copy, so the text has to outlive the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

LUT parse(std::string_view text) { return AdobeLutParser::parse(bytes(text)); }

// The error text a parse fails with, or "" when it succeeds.
std::string failure(std::string_view text) {
  // The prefix "syntax: " tells the two kinds of failure apart in the tests below. Other
  // exceptions, such as a file error, pass through.
  try {
    parse(text);
    return "";
  } catch (const AdobeLutParser::Errors& error) {
    EXPECT_EQ(error.recoverySuggestion(), "Check the file format and try again");
    return error.description();
  } catch (const AdobeLutParser::SyntaxError& error) {
    return std::string("syntax: ") + error.what();
  }
}

// The corners of a cube of size 2 in file order, with red changing fastest. There is no newline
// after the last row, so tests can choose how the text ends.
constexpr std::string_view kEight = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1";

// Puts the separator after every row, the last one included. The header is copied as it is and has
// to bring its own line ending.
std::string cube(std::string_view header, std::string_view separator = "\n") {
  std::string text(header);
  for (std::size_t start = 0; start < kEight.size();) {
    std::size_t end = kEight.find('\n', start);
    // The last row has no newline after it, so it runs to the end of the text. The start then
    // moves past the end and the loop stops.
    if (end == std::string_view::npos) end = kEight.size();
    text += std::string(kEight.substr(start, end - start)) + std::string(separator);
    start = end + 1;
  }
  return text;
}

TEST(AdobeLutParser, ParsesTheFormat) {
  const LUT lut = parse("# made by hand\nTITLE \"Warm \"\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\n\n" +
                        std::string(kEight) + "\n\n\n");
  EXPECT_EQ(lut.title, "Warm ");
  EXPECT_EQ(lut.size, 2);
  ASSERT_EQ(lut.values.size(), 8u);
  // The file gives three numbers per row, and the parser adds an alpha of 1.
  EXPECT_EQ(lut.values[1], (AdobeLutParser::RGBA{1, 0, 0, 1}));
  const Data data = lut.cubeData();
  ASSERT_EQ(data.size(), 8u * 16);
  float entry[4];
  // An entry is four floats, 16 bytes, so this copies entry 6, the row "0 1 1", with its alpha.
  // Copying avoids reading floats through a pointer to bytes.
  std::memcpy(entry, data.data() + 16 * 6, 16);
  EXPECT_EQ((std::vector<float>(entry, entry + 4)), (std::vector<float>{0, 1, 1, 1}));

  EXPECT_EQ(parse(cube("LUT_3D_SIZE 2\r\n", "\r\n")).values.size(), 8u) << "CRLF";
  // A title without quotes keeps its trailing spaces. The size may follow a tab and carry a plus
  // sign.
  EXPECT_EQ(parse("TITLE Plain  \nLUT_3D_SIZE\t+2\n" + std::string(kEight)).title, "Plain  ");
  // No space is needed after a keyword, so what follows it at once is its value: the title is "X"
  // and the size 2.
  EXPECT_EQ(parse("TITLEX\nLUT_3D_SIZE2\n" + std::string(kEight)).title, "X");
  // When a keyword is repeated, the last one counts. Had the size 3 stayed, eight values would be
  // too few.
  EXPECT_EQ(parse("TITLE \"Old\"\nTITLE \"New\"\nLUT_3D_SIZE 3\nLUT_3D_SIZE 2\n" + std::string(kEight)).title, "New");
  const LUT numbers = parse("LUT_3D_SIZE 1\n1e-3 .5 -0");
  EXPECT_EQ(numbers.values[0].r, 1e-3f);
  EXPECT_EQ(numbers.values[0].g, 0.5f);
  // Looks at the sign bit, since -0 compares equal to 0.
  EXPECT_TRUE(std::signbit(numbers.values[0].b));
  // The line begins with a known keyword, and the rest of it is not held against it.
  EXPECT_EQ(parse("DOMAIN_MINIMUM 1\nLUT_3D_SIZE 1\n+1 2 3").values[0].r, 1);
}

// Every spelling of a number gives the float the C library's strtof gives
// it, bit for bit, and one it refuses, or one that is not finite, fails the
// line: plain decimals, signs, exponents, long and halfway digit strings,
// values that underflow, and the forms only strtof reads (a plus sign,
// hexadecimal).
TEST(AdobeLutParser, NumbersAreTheCLibrarysFloats) {
  const char* tokens[] = {"0", "-0", "1", "0.5", ".5", "5.", "-0.25", "0.123456789012345678901234567890",
                          "1e-3", "1E+3", "-2.5e-2", "0.1", "0.7", "0.3000000119", "16777217", "33554431",
                          "1.00000005960464477539", "1.0000000596046447753906251", "3.4028235e38", "1e-40",
                          "1.4e-45", "1e-50", "00012.50", "+0.5", "0x1p-2", "-0x1.8p1", "1e", "-", ".", "e5",
                          "1.2.3", "inf", "-infinity", "nan", "1e39", "-1e39", "0.5f"};
  // A fixed "C" locale makes the reference read a point as the decimal sign whatever the locale of
  // the process is.
  locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    char* end = nullptr;
    const float expected = strtof_l(token, &end, c);
    // The whole token must be used and the result finite. For "1e" the library reads 1 and stops
    // at the e, so it is refused; 1e39 overflows to infinity and is refused; 1e-50 underflows to 0
    // and is accepted.
    const bool accepted = *end == '\0' && end != token && std::isfinite(expected);
    // The token fills all three places of the row, so the check covers the first and the last
    // number of a line.
    const std::string text = "LUT_3D_SIZE 1\n" + std::string(token) + " " + token + " " + token + "\n";
    if (!accepted) {
      EXPECT_NE(failure(text).rfind("syntax: ", 0), std::string::npos);
      continue;
    }
    const LUT lut = parse(text);
    ASSERT_EQ(lut.values.size(), 1u);
    // Compares bits, as a comparison of floats would not tell -0 from 0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(lut.values[0].r), std::bit_cast<std::uint32_t>(expected));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(lut.values[0].b), std::bit_cast<std::uint32_t>(expected));
  }
  freelocale(c);
}

TEST(AdobeLutParser, BareTitleKeepsToItsLine) {
  // White space after a keyword never runs onto the next line.
  const LUT lut = parse("TITLE\nLUT_3D_SIZE 2\n" + std::string(kEight));
  EXPECT_EQ(lut.title, "");
  EXPECT_EQ(lut.size, 2);
  // The keyword ends the input without a newline, and header lines may also come after the
  // numbers.
  EXPECT_EQ(parse("LUT_3D_SIZE 1\n0 0 0\nTITLE").title, "");
  // The size is not picked up from the next line. Only the fact of a failure is checked, not its
  // text.
  EXPECT_NE(failure("LUT_3D_SIZE\n2\n" + std::string(kEight)), "");
}

// The size is checked first, then whether there are values, then their number, so empty input
// reports the missing size. A size of 0 or below counts as not defined.
TEST(AdobeLutParser, FailuresInOrder) {
  // The cube of 3000000 is 2.7e19, more than a 64-bit integer holds, so a plain product would
  // overflow; the message still gives it exactly. For the largest 64-bit size it says only that
  // more is expected. Cutting the eight rows at the last newline leaves seven.
  const std::pair<std::string, std::string> cases[] = {
      {"", "LUT_3D_SIZE was not defined"},
      {"LUT_3D_SIZE 2\n", "No values were found"},
      {"LUT_3D_SIZE 0\n0 0 0", "LUT_3D_SIZE was not defined"},
      {"LUT_3D_SIZE -2\n", "LUT_3D_SIZE was not defined"},
      {"LUT_3D_SIZE 2\n" + std::string(kEight.substr(0, kEight.rfind('\n'))),
       "LUT_3D_SIZE = 2, expected 8 values but got 7"},
      {"LUT_1D_SIZE 2\n0 0 0\n1 1 1", "LUT_3D_SIZE was not defined"},
      {"LUT_3D_SIZE 3000000\n0 0 0", "LUT_3D_SIZE = 3000000, expected 27000000000000000000 values but got 1"},
      {"LUT_3D_SIZE 9223372036854775807\n0 0 0",
       "LUT_3D_SIZE = 9223372036854775807, expected more than 9223372036854775807 values but got 1"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(failure(text), expected) << text;
}

// A table file that is a FIFO, a link to /dev/zero, a folder or a file of
// gigabytes is refused at once with the file's error.
TEST(AdobeLutParser, ATableFileThatIsNoRegularFileOfItsSizeIsRefusedAtOnce) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "Film.cube";
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(path, kind);
    try {
      // The kind of file has to be checked before reading: opening a FIFO without a writer can
      // block and /dev/zero has no end, so a plain read would hang the test and not fail it.
      AdobeLutParser::parse(URL::fileURL(path.string()));
      ADD_FAILURE() << "parsed " << describe(kind);
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileReadUnknown) << describe(kind);
    }
  }
}

TEST(AdobeLutParser, SyntaxErrors) {
  // The format is strict about spacing in number lines, with exactly one space between numbers.
  // The last row fails because of the space after the closing quote, whereas a title without
  // quotes may end in spaces.
  const std::string cases[] = {
      cube("LUT_3D_SIZE 2\r", "\r"),  // bare carriage returns
      "LUT_3D_SIZE 1\n0  0 0",        // two spaces
      "LUT_3D_SIZE 1\n0\t0 0",        // a tab
      "LUT_3D_SIZE 1\n0 0 0 ",        // a trailing space
      "LUT_3D_SIZE 1\n0 0 0 0",       // a fourth number
      "LUT_3D_SIZE 1\n0 0 0 # c",     // a comment after the numbers
      "LUT_3D_SIZE 1\n1,5 0 0",       // a decimal comma
      "LUT_3D_SIZE 1\n   ",           // a line of spaces
      "LUT_3D_SIZE 1\n #c\n0 0 0",    // an indented comment
      "lut_3d_size 1\n0 0 0",         // keywords are case-sensitive
      "TITLE \"A\" \nLUT_3D_SIZE 1\n0 0 0",
  };
  // A result of 0 means the message starts with the prefix. An empty string, which stands for
  // success, would not match.
  for (const std::string& text : cases) EXPECT_EQ(failure(text).rfind("syntax: ", 0), 0u) << text;

  for (const char* token : {"nan", "inf", "-INF", "1e99"}) {
    const std::string message = failure(std::string("LUT_3D_SIZE 1\n0 ") + token + " 0");
    // The position is the start of the number line, not that of the token at column 3; the token
    // is named in the message instead.
    EXPECT_NE(message.find("line 2, column 1"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string("\"") + token + "\""), std::string::npos) << message;
  }
  // The byte E9 opens a three-byte sequence in UTF-8, but a quote follows, so the text is invalid.
  // Ten characters stand before it, which makes it column 11.
  const std::string notUTF8 = "TITLE \"caf\xE9\"\nLUT_3D_SIZE 1\n0 0 0";
  EXPECT_EQ(failure(notUTF8), "syntax: Syntax error at line 1, column 11: expected UTF-8 text");
  // A no-break space also separates a keyword from its value. The literal is split because the
  // hexadecimal escape would otherwise take the digit 1 into itself.
  EXPECT_EQ(parse("TITLE \"caf\xC3\xA9\"\nLUT_3D_SIZE\xC2\xA0" "1\n0 0 0").title, "caf\xC3\xA9");
}

TEST(AdobeLutParser, SharedFixtures) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const std::pair<const char*, std::int64_t> parsing[] = {{"opencolorio/iridas_3d.cube", 2},
                                                          {"colour/iridas_cube/Colour_Correct.cube", 4},
                                                          {"colour/iridas_cube/eotf_sRGB_3D.cube", 8}};
  for (const auto& [name, size] : parsing) {
    const LUT lut = AdobeLutParser::parse(URL::fileURL((fixtures / name).string()));
    EXPECT_EQ(lut.size, size) << name;
    EXPECT_EQ(static_cast<std::int64_t>(lut.values.size()), size * size * size);
  }
  EXPECT_EQ(AdobeLutParser::parse(URL::fileURL((fixtures / "opencolorio/iridas_3d.cube").string())).title,
            "A test 3D-LUT.");
  // Every branch returns std::string so that the lambda has one return type. An unexpected success
  // gives an empty string, which fails the comparison.
  auto failing = [&](const char* name) {
    try {
      AdobeLutParser::parse(URL::fileURL((fixtures / name).string()));
      return std::string();
    } catch (const AdobeLutParser::Errors& e) {
      return e.description();
    } catch (const AdobeLutParser::SyntaxError&) {
      return std::string("syntax");
    }
  };
  EXPECT_EQ(failing("colour/iridas_cube/Demo.cube"), "LUT_3D_SIZE was not defined");
  EXPECT_EQ(failing("colour/iridas_cube/ACES_Proxy_10_to_ACES.cube"), "LUT_3D_SIZE was not defined");
  EXPECT_EQ(failing("opencolorio/iridas_1d.cube"), "syntax");
  EXPECT_EQ(failing("opencolorio/resolve_1d3d.cube"), "syntax");
}

TEST(ColorCubeClient, ResolvesEachSourceAndLogsParses) {
  const ColorCubeClient client = ColorCubeClient::liveValue();
  // Has to exist before the calls whose messages it is to collect.
  LogCapture capture;
  const ParsedColorCube stored{"Stored", Data(16), 1};
  // A cube that is already parsed is handed back as it is, so nothing is logged for it.
  EXPECT_EQ(client.parseColorCube(ColorCubeSource::parsed(stored)), stored);
  EXPECT_TRUE(capture.messages("PhotoEditor", "ColorCubeClient").empty());

  const std::string text = "TITLE \"Bytes\"\nLUT_3D_SIZE 1\n0.25 0.5 1";
  const ParsedColorCube fromBytes =
      client.parseColorCube(ColorCubeSource::sourceData(Data(text.begin(), text.end())));
  EXPECT_EQ(fromBytes.title, "Bytes");
  EXPECT_EQ(fromBytes.cubeDimension, 1);
  EXPECT_EQ(fromBytes.cubeData.size(), 16u);
  EXPECT_EQ(capture.messages("PhotoEditor", "ColorCubeClient"),
            (std::vector<std::string>{"Parsing LUT (" + std::to_string(text.size()) + " bytes)"}));

  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "Film.cube";
  std::ofstream(path) << text;
  // The same text must give the same cube from a file as from memory.
  EXPECT_EQ(client.parseColorCube(ColorCubeSource::sourceURL(URL::fileURL(path.string()))), fromBytes);
  EXPECT_THROW(client.parseColorCube(ColorCubeSource::sourceURL(URL::fileURL((folder.path() / "none.cube").string()))),
               FileError);
  EXPECT_THROW(client.parseColorCube(ColorCubeSource::sourceData(Data())), AdobeLutParser::Errors);
  // Two parses that succeed and two that fail: the missing file and the empty data are logged as
  // well.
  EXPECT_EQ(capture.messages("PhotoEditor", "ColorCubeClient").size(), 4u);
}

TEST(ColorCubeClient, TestValueIsUnimplemented) {
  ExpectedIssues issue("Unimplemented: 'ColorCubeClient.parseColorCube'");
  EXPECT_THROW(dependency<ColorCubeClient>().parseColorCube(ColorCubeSource::sourceData(Data())), UnimplementedError);
  EXPECT_EQ(issue.matched(), 1);
}

}  // namespace
}  // namespace pelora
