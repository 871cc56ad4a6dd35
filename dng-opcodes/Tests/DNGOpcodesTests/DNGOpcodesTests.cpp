/*
 * Tests reading and rendering together on files: DNGs written on the spot, shared fixtures and a
 * PNG. opcodeListBytes() and kExpected describe the same list as bytes and as instructions, so
 * they must change together. Tests that need the real ExifTool skip themselves when it is absent.
 * The others use a backend that only counts its calls, which shows when a file is handled without
 * asking ExifTool.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DNGOpcodeReader/DNGOpcodeReader.h"
#include "DNGOpcodes/DNGOpcodes.h"
#include "ExifTool/ExifToolProcess.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Looks at this one path only; with ExifTool installed elsewhere the tests that need it are
// skipped.
bool haveExifTool() { return fs::exists("/usr/bin/exiftool"); }

std::vector<std::uint8_t> be(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  // Each word becomes four bytes, highest first: be({1}) is 00 00 00 01.
  for (auto w : words)
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(w >> shift));
  return out;
}

void appendDouble(std::vector<std::uint8_t>& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// A radial vignette and an opcode the system does not apply.
std::vector<std::uint8_t> opcodeListBytes() {
  std::vector<std::uint8_t> vignette;
  // Five coefficients and the centre make seven doubles, 56 bytes, which is also the size declared
  // below.
  for (double v : {0.25, 0.0, 0.0, 0.0, 0.0, 0.5, 0.5}) appendDouble(vignette, v);
  // The second opcode's declared size of 8 has to match its two zero words.
  return encodeDNGOpcodeList({DNGOpcode{3, DNGVersion::v1_3, 1, static_cast<std::uint32_t>(vignette.size()), vignette},
                              DNGOpcode{4, DNGVersion::v1_3, 0, 8, be({0, 0})}});
}

// Opcode 4 keeps its place in the list as an unknown instruction instead of being dropped.
const std::vector<DNGOpcodeInstruction> kExpected{VignetteRadialInstruction{{0.25, 0, 0, 0, 0}, {0.5, 0.5}},
                                                  UnknownOpcodeInstruction{4}};

// Counts the commands it is asked to run, and runs none.
struct CountingExifTool : ExifToolBackend {
  int commands = 0;
  std::string execute(const std::vector<std::string>&) override {
    ++commands;
    // A well-formed answer without any tag, so a reader that falls back to ExifTool finds no list
    // and the count alone gives the fallback away.
    return "[{}]";
  }
};

struct DNGOpcodesTest : ::testing::Test {
  testing::TemporaryDirectory folder;
};

TEST_F(DNGOpcodesTest, ReadsTheInstructionsOfAWrittenDNG) {
  if (!haveExifTool()) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  testing::DNGDescription description;
  description.width = 8, description.height = 6;
  description.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
  description.opcodeList3 = opcodeListBytes();
  testing::writeDNG(folder.path() / "with.dng", description);
  // Only the list is cleared, so the two files are written from descriptions that differ in
  // nothing else.
  description.opcodeList3.clear();
  testing::writeDNG(folder.path() / "without.dng", description);

  const DNGOpcodes opcodes;
  EXPECT_EQ(opcodes.instructions(URL::fileURL((folder.path() / "with.dng").string())), kExpected);
  // A file without the tag gives an empty vector, not an error.
  EXPECT_TRUE(opcodes.instructions(URL::fileURL((folder.path() / "without.dng").string())).empty());
}

TEST_F(DNGOpcodesTest, ReadsAnOpcodeListExifToolWroteIntoARealDNG) {
  if (!haveExifTool()) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  // ExifTool rewrites the file in place, so it works on a copy and the shared fixture stays as it
  // is.
  const auto copy = folder.path() / "DNG.dng";
  fs::copy_file(fixtures / "exiftool/DNG.dng", copy);
  const auto list = folder.path() / "list.bin";
  const auto bytes = opcodeListBytes();
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // ExifTool reads them.
  std::ofstream(list, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The <= form takes the tag's value from the file's contents, and # stores it without
  // conversion. With -overwrite_original no backup file is left behind.
  ExifToolProcess().execute({"-OpcodeList3#<=" + list.string(), "-overwrite_original", copy.string()});

  const DNGOpcodes opcodes;
  EXPECT_EQ(opcodes.instructions(URL::fileURL(copy.string())), kExpected);
  EXPECT_TRUE(opcodes.instructions(URL::fileURL((fixtures / "exiftool/GPS.jpg").string())).empty());
}

// The list the reader takes from a file's own directories is the list
// ExifTool reads from the file; where the directories do not decide it, the
// reader asks ExifTool as before.
TEST_F(DNGOpcodesTest, TheListReadWithoutExifToolIsTheOneExifToolReads) {
  if (!haveExifTool()) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  testing::DNGDescription plain;
  plain.width = 8, plain.height = 6;
  plain.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
  testing::DNGDescription withList = plain;
  withList.opcodeList3 = opcodeListBytes();
  // Only the file's byte order changes; the bytes inside the opcode list stay big-endian in both
  // files.
  testing::DNGDescription motorola = withList;
  motorola.bigEndian = true;
  testing::DNGDescription withLens = withList;
  withLens.fNumber = 2.8f, withLens.focalLength = 50, withLens.lensModel = "FE 50mm F1.8";
  struct Case {
    std::string name;
    fs::path file;
    bool direct;  // read from the file's directories alone
  };
  std::vector<Case> cases;
  for (const auto& [name, description] : {std::pair{"plain", plain}, std::pair{"list", withList},
                                          std::pair{"motorola", motorola}, std::pair{"lens", withLens}}) {
    testing::writeDNG(folder.path() / (std::string(name) + ".dng"), description);
    cases.push_back({name, folder.path() / (std::string(name) + ".dng"), true});
  }
  if (const auto fixtures = testing::sharedFixturesDirectory()) {
    for (const char* name : {"exiftool/DNG.dng", "exiv2/IMG_1361.dng"})
      cases.push_back({name, *fixtures / name, true});
    // A camera's DNG (maker notes, previews, SubIFDs) to which ExifTool wrote a list.
    const auto copy = folder.path() / "camera.dng";
    fs::copy_file(*fixtures / "exiftool/DNG.dng", copy);
    const auto list = folder.path() / "list.bin";
    const auto bytes = opcodeListBytes();
    std::ofstream(list, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ExifToolProcess().execute({"-OpcodeList3#<=" + list.string(), "-overwrite_original", copy.string()});
    cases.push_back({"camera DNG with a list", copy, true});
  }
  const DNGOpcodeReader exiftool(ExifToolStayOpen::shared());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const URL url = URL::fileURL(c.file.string());
    std::optional<DNGOpcodeList> expected;
    // Fetches the tag through the metadata reader instead of readOpcodeList, so the expected list
    // does not depend on the route under test. Without the tag it stays empty, as for the plain
    // file.
    if (const auto bytes = exiftool.metadataReader().read({OpcodeList3}, url).value(OpcodeList3))
      expected = DNGOpcodeList(std::span<const std::uint8_t>(bytes->data(), bytes->size()));
    auto counting = std::make_shared<CountingExifTool>();
    // This reader's backend can supply no list, so whatever it returns comes from the file itself.
    const DNGOpcodeReader direct(counting);
    const auto read = direct.readOpcodeList(url);
    EXPECT_EQ(counting->commands == 0, c.direct);
    if (c.direct) EXPECT_EQ(read, expected);
    // With a working ExifTool behind it the reader must give the same list, whichever route it
    // takes.
    EXPECT_EQ(exiftool.readOpcodeList(url), expected);
  }
  // The four written files are there even without shared fixtures. Case 1 is the one named list,
  // and it must really give a list; otherwise the comparisons above could pass with both sides
  // empty.
  ASSERT_GE(cases.size(), 4u);
  EXPECT_TRUE(DNGOpcodeReader(std::make_shared<CountingExifTool>()).readOpcodeList(URL::fileURL(cases[1].file.string())));
}

TEST_F(DNGOpcodesTest, RenderingAFileThatIsNoImageAsksExifToolNothing) {
  // The test keeps its own pointer so that it can read the count after the reader has taken the
  // backend.
  auto exiftool = std::make_shared<CountingExifTool>();
  const DNGOpcodes opcodes{DNGOpcodeReader(exiftool), DNGOpcodeRenderer()};
  std::ofstream(folder.path() / "notes.txt") << "no image";
  // The failure to read the image has to surface before any opcodes are asked for.
  EXPECT_THROW(opcodes.render(URL::fileURL((folder.path() / "notes.txt").string())), DNGOpcodes::FailedToReadImageError);
  EXPECT_EQ(exiftool->commands, 0);
}

TEST_F(DNGOpcodesTest, RenderingAnImageWithoutOpcodesKeepsItsPixels) {
  auto exiftool = std::make_shared<CountingExifTool>();
  const DNGOpcodes opcodes{DNGOpcodeReader(exiftool), DNGOpcodeRenderer()};
  const auto file = folder.path() / "grey.png";
  // Six samples for 3 × 2 pixels, so one grey value each.
  testing::writePNG(file, {.width = 3, .height = 2, .samples = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}});
  const auto rendered = opcodes.render(URL::fileURL(file.string()));
  // A PNG cannot carry opcodes: ExifTool is not asked for them.
  EXPECT_EQ(exiftool->commands, 0);
  const auto original = readImageFile(file);
  const ImageContext context;
  // (2.5, 0.5) is the middle of a pixel in the last column, so the comparison does not fall on an
  // edge between pixels.
  EXPECT_EQ(context.readPixel(rendered, {2.5, 0.5}), context.readPixel(original, {2.5, 0.5}));
  EXPECT_EQ(rendered->extent(), original->extent());
}

}  // namespace
}  // namespace pelora
