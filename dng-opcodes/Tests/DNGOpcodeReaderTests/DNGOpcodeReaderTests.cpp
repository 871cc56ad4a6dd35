/*
 * Runs the opcode reader against a canned ExifTool backend, so no installed tool is needed. Test
 * and reader share one backend: a test sets its output before a read and can inspect the recorded
 * commands afterwards. The files on disk hold a single character, so a list can come only from the
 * canned answer.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "CameraMetadata/MetadataReader.h"
#include "DNGOpcodeReader/DNGOpcodeReader.h"
#include "ExifTool/ExifToolBackend.h"
#include "OpcodeBytes.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Answers one canned output and records the command.
struct CannedExifTool : ExifToolBackend {
  std::string output;
  std::vector<std::vector<std::string>> commands;
  std::string execute(const std::vector<std::string>& arguments) override {
    commands.push_back(arguments);
    return output;
  }
};

struct DNGOpcodeReaderTest : ::testing::Test {
  testing::TemporaryDirectory folder;
  std::shared_ptr<CannedExifTool> exiftool = std::make_shared<CannedExifTool>();
  URL file(const std::string& name) {
    std::ofstream(folder.path() / name) << "x";
    return URL::fileURL((folder.path() / name).string());
  }
};

TEST_F(DNGOpcodeReaderTest, AsksForTheRawTagAndParsesItsBytes) {
  const auto bytes = encodeDNGOpcodeList({testing::opcode(3, testing::vignetteBlock({0.1, 0, 0, 0, 0}))});
  // The raw string stops inside the JSON value so that the encoded bytes can be spliced in; the
  // last piece closes the quote, the object and the array.
  exiftool->output = R"([{"SourceFile":"a.dng","OpcodeList3":"base64:)" + base64Encode(bytes.data(), bytes.size()) + "\"}]";
  const DNGOpcodeReader reader(exiftool);
  const auto list = reader.readOpcodeList(file("a.dng"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->opcodes.size(), 1u);
  EXPECT_TRUE(list->instructions()[0].get<VignetteRadialInstruction>());
  ASSERT_EQ(exiftool->commands.size(), 1u);
  // The trailing # makes ExifTool give the unconverted value of this one tag.
  EXPECT_EQ(exiftool->commands[0].front(), "-OpcodeList3#");
  EXPECT_EQ(reader.metadataReader().backend().name(), "ExifTool");
}

TEST_F(DNGOpcodeReaderTest, NoTagOrNoBytesGiveNoList) {
  const DNGOpcodeReader reader(exiftool);
  exiftool->output = R"([{"SourceFile":"a.jpg"}])";
  EXPECT_FALSE(reader.readOpcodeList(file("a.jpg")));
  // The delimiter J is needed because the text itself contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  exiftool->output = R"J([{"SourceFile":"a.dng","OpcodeList3":"(Binary data 20 bytes)"}])J";
  EXPECT_FALSE(reader.readOpcodeList(file("a.dng")));
}

TEST_F(DNGOpcodeReaderTest, FailuresOfTheReadPassOn) {
  const DNGOpcodeReader reader(exiftool);
  // This path does not go through file(), so nothing exists there; the second read has its file
  // and fails on the output instead.
  EXPECT_ANY_THROW(reader.readOpcodeList(URL::fileURL((folder.path() / "missing.dng").string())));
  exiftool->output = "not json";
  EXPECT_ANY_THROW(reader.readOpcodeList(file("a.dng")));
}

}  // namespace
}  // namespace pelora
