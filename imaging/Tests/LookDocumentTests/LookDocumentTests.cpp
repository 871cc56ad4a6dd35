/*
 * Pins down how a look turns into JSON and back, whether it travels as a string, a file on disk, a
 * file wrapper or an exported transfer file. Most tests build a document, push it through one of
 * those routes and compare the result with the original by value. The failure tests separate three
 * errors: DecodingError for contents that are no look, FileError for a file that cannot be read as
 * one, and EncodingError for values JSON cannot hold. Tests that touch the disk share a fixture
 * that owns a temporary directory.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fstream>

#include <fstream>

#include "Coding/JSON.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "LookDocument/LookDocument.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

// The literal must stay a well-formed UUID, because the parse result is dereferenced without a
// test. Its letters are upper case, matching the form the encoder writes.
const UUID kID = *UUID::fromString("5C2D4A8E-1F3B-4C6D-9E7F-0A1B2C3D4E5F");

// The node id is fixed at 9 rather than random, so graphs from separate calls can be compared for
// equality.
IntermediateGraph sharpenGraph() {
  return IntermediateGraph(
      {IntermediateNode(UUID::fromInteger(9), IntermediateNode::defaultTool(IntermediateNode::Kind::sharpen))});
}

// Sets the name, formation type, formations and graph, so a round trip through this document
// covers the optional members too.
LookDocument fullDocument() {
  ResolvedLook look{PipelineFormationType::using2499(), EditFormations::defaultValue(), sharpenGraph()};
  return LookDocument(kID, "Warm", look);
}

// GoogleTest builds a new fixture object for each test, so files written by one test are not in
// the directory of another.
class LookDocumentFileTests : public ::testing::Test {
 protected:
  // Writes the contents unchanged in binary mode and returns a file URL for them.
  URL write(const std::string& name, const std::string& contents) const {
    const auto path = directory.path() / name;
    // The stream is a temporary, destroyed at the end of this statement, so the data is flushed
    // and the file closed before a test reads it.
    std::ofstream(path, std::ios::binary) << contents;
    return URL::fileURL(path.string(), false);
  }
  testing::TemporaryDirectory directory;
};

TEST(LookDocumentTests, MadeFromAResolvedLook) {
  const LookDocument withoutType(kID, std::nullopt, ResolvedLook::defaultValue());
  EXPECT_TRUE(withoutType.formations);
  EXPECT_TRUE(withoutType.graph);
  EXPECT_FALSE(withoutType.formationType);
  EXPECT_EQ(withoutType.version(), LookDocument::DataVersion::v0);
  const Json json = Json::parse(withoutType.encode());
  // Absent optional members are left out of the JSON, not written as null.
  EXPECT_FALSE(json.contains("formationType"));
  EXPECT_FALSE(json.contains("name"));
  EXPECT_EQ(json["id"], "5C2D4A8E-1F3B-4C6D-9E7F-0A1B2C3D4E5F");
  EXPECT_EQ(json["version"], 0);
  EXPECT_EQ(LookDocument::decode(withoutType.encode()), withoutType);
  EXPECT_EQ(withoutType.resolvedLook(), ResolvedLook::defaultValue());

  const LookDocument full = fullDocument();
  EXPECT_EQ(Json::parse(full.encode())["formationType"], Json::parse(R"({"openDomain":"using2499"})"));
  EXPECT_EQ(LookDocument::decode(full.encode()), full);
  EXPECT_EQ(full.resolvedLook().graph, sharpenGraph());
  EXPECT_NE(full, withoutType);
}

// Byte order puts upper case before lower case: after the shared "formation", the T of
// formationType (0x54) sorts before the s of formations (0x73). An order that ignores case would
// reverse the two and fail here.
TEST(LookDocumentTests, WritingIsStable) {
  const LookDocument document = fullDocument();
  const std::string first = document.encode();
  EXPECT_EQ(first, LookDocument::decode(first).encode());
  EXPECT_EQ(first, document.encode());
  // Keys sorted by byte order at every level, pretty-printed.
  EXPECT_LT(first.find("\"formationType\""), first.find("\"formations\""));
  EXPECT_LT(first.find("\"graph\""), first.find("\"id\""));
  EXPECT_LT(first.find("\"name\""), first.find("\"version\""));
  EXPECT_NE(first.find("\n  \"formationType\""), std::string::npos);
  // Transfers use the compact form of the same document.
  EXPECT_EQ(document.transferData().find('\n'), std::string::npos);
  EXPECT_EQ(LookDocument::fromTransferData(document.transferData()), document);
}

TEST(LookDocumentTests, Reading) {
  struct Case {
    const char* name;
    std::string json;
    bool reads;
  };
  // The same UUID as kID in lower case, so the id comparison below also shows that reading ignores
  // letter case.
  const std::string id = R"("id":"5c2d4a8e-1f3b-4c6d-9e7f-0a1b2c3d4e5f")";
  const Case cases[] = {
      {"only id and version", "{" + id + R"(,"version":0})", true},
      {"other order, spaces, unknown members, null name",
       "{\n  \"version\" : 0, \"extra\": [1], \"name\": null,\n" + id + "\n}", true},
      {"later version", "{" + id + R"(,"version":1})", false},
      {"no version", "{" + id + "}", false},
      {"version not an integer", "{" + id + R"(,"version":"0"})", false},
      {"id not a UUID", R"({"id":"look-1","version":0})", false},
      {"no id", R"({"version":0})", false},
      {"bad formation type", "{" + id + R"(,"version":0,"formationType":{"openDomain":"usingMagic"}})", false},
      {"not an object", "[]", false},
      {"not JSON", "peloralook", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that must fail ends here, since there is no document to inspect.
    if (!c.reads) {
      EXPECT_THROW(LookDocument::decode(c.json), DecodingError);
      continue;
    }
    const LookDocument document = LookDocument::decode(c.json);
    EXPECT_EQ(document.id(), kID);
    EXPECT_FALSE(document.name);
    EXPECT_FALSE(document.formationType);
    EXPECT_FALSE(document.formations);
    EXPECT_FALSE(document.graph);
    // Resolving fills the missing formations and graph with defaults, but a missing formation type
    // stays empty.
    const ResolvedLook resolved = document.resolvedLook();
    EXPECT_FALSE(resolved.formationType);
    EXPECT_EQ(resolved.formations, EditFormations::defaultValue());
    EXPECT_EQ(resolved.graph, IntermediateGraph::defaultValue());
  }
  // A number that is not finite does not encode.
  LookDocument document = fullDocument();
  document.graph = IntermediateGraph({IntermediateNode(UUID::fromInteger(1), Sharpen{})});
  // std::get needs the node to hold a Sharpen, which the line above ensures. JSON has no number
  // for infinity, so encoding has to throw.
  std::get<Sharpen>(document.graph->nodes[0].tool).amount.value.amount = std::numeric_limits<double>::infinity();
  EXPECT_THROW(document.encode(), EncodingError);
}

TEST_F(LookDocumentFileTests, ReadsFiles) {
  const LookDocument document = fullDocument();
  EXPECT_EQ(LookDocument::read(write("a.peloralook", document.encode())), document);
  // EXPECT_THROW checks only the type, so a try block is used where the error code matters too.
  // ADD_FAILURE catches a read that wrongly succeeds.
  try {
    LookDocument::read(URL::fileURL((directory.path() / "missing.peloralook").string(), false));
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_EQ(e.code, FileError::Code::fileNoSuchFile);
  }
  EXPECT_THROW(LookDocument::read(URL::fileURL(directory.path().string(), true)), FileError);
  // An empty object is valid JSON but lacks the id and version, so the file reads and the decoding
  // fails.
  EXPECT_THROW(LookDocument::read(write("b.peloralook", "{}")), DecodingError);
}

// The sentence an alert shows under the file's name, for what the file is
// and for contents that are no look.
TEST_F(LookDocumentFileTests, SaysWhatIsWrongWithAFileItCannotRead) {
  // Returns "read" when nothing is thrown, so an unexpected success shows up as a mismatch with
  // the expected sentence.
  const auto problem = [](const URL& file) {
    try {
      LookDocument::read(file);
    } catch (const std::exception& error) {
      return LookDocument::readProblem(error);
    }
    return std::string("read");
  };
  std::filesystem::create_directory(directory.path() / "folder.peloralook");
  EXPECT_EQ(problem(URL::fileURL((directory.path() / "folder.peloralook").string(), true)), "It is a folder, not a file.");
  EXPECT_EQ(problem(write("notes.peloralook", "not a look")),
            "It is not a look document. The given data was not valid JSON.");
  // rfind with position 0 can match only at the start, so this is a prefix test. The detail after
  // the prefix is left open.
  EXPECT_EQ(problem(write("list.peloralook", "[[[[[]]]]]")).rfind("It is not a look document. ", 0), 0u);
  // An error of another kind passes through with its own message.
  EXPECT_EQ(LookDocument::readProblem(std::runtime_error("disk on fire")), "disk on fire");
}

// A look file that is no regular file, or larger than any look, fails at
// once with the file error, without waiting on a FIFO or reading a device.
TEST_F(LookDocumentFileTests, WhatIsNoLookFileFailsAtOnce) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // plain open would hang the test.
  const std::filesystem::path fifo = directory.path() / "fifo.peloralook";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path zero = directory.path() / "zero.peloralook";
  // Reading /dev/zero never reaches an end. The symlink means the kind of file has to be judged by
  // the link's target.
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::filesystem::path huge = directory.path() / "huge.peloralook";
  // One byte over 16 MiB: 16 × 1,048,576 + 1 = 16,777,217 bytes.
  std::ofstream(huge) << std::string((std::size_t(16) << 20) + 1, ' ');
  const std::filesystem::path socketPath = directory.path() / "socket.peloralook";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The size must be strictly smaller than sun_path to leave room for the terminating null, as a
  // truncated path would bind a different name.
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  // Binding creates the socket's entry in the file system, which gives the loop below a path to
  // read.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  for (const auto& path : {fifo, zero, huge, socketPath}) {
    try {
      LookDocument::read(URL::fileURL(path.string(), false));
      ADD_FAILURE() << path;
    } catch (const FileError& e) {
      EXPECT_EQ(e.code, FileError::Code::fileReadUnknown) << path;
      // The error carries the path that was asked for, so for the symlink it names the link and
      // not /dev/zero.
      EXPECT_EQ(e.path, path.string());
    }
  }
  ::close(listener);
}

TEST(LookDocumentTests, FileWrappers) {
  EXPECT_EQ(LookDocument::readableContentTypes(), std::vector<UTType>{UTType("co.sorvanel.pelora.look")});
  EXPECT_EQ(LookDocument::writableContentTypes(), LookDocument::readableContentTypes());
  EXPECT_EQ(LookDocument::contentType().preferredFilenameExtension(), "peloralook");
  EXPECT_TRUE(LookDocument::contentType().conforms(UTType::data()));

  const LookDocument document = fullDocument();
  EXPECT_EQ(LookDocument::read(document.fileWrapper()), document);
  try {
    // A directory wrapper has no file contents to decode, and the failure is reported as a corrupt
    // file.
    LookDocument::read(FileWrapper::directory());
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_EQ(e.code, FileError::Code::fileReadCorruptFile);
  }
}

// Each export gets a new UUID as its file name, not the document's own id, so exporting one
// document twice into a folder yields two files.
TEST_F(LookDocumentFileTests, TransferFiles) {
  const LookDocument document = fullDocument();
  const URL first = document.exportTransferFile(directory.path());
  const URL second = document.exportTransferFile(directory.path());
  EXPECT_NE(first, second);
  for (const URL& url : {first, second}) {
    EXPECT_EQ(url.pathExtension(), "peloralook");
    EXPECT_TRUE(UUID::fromString(url.deletingPathExtension().lastPathComponent()));
    EXPECT_NE(url.lastPathComponent(), kID.uuidString() + ".peloralook");
    EXPECT_EQ(url.deletingLastPathComponent().fileSystemPath(), directory.path().string());
    EXPECT_EQ(LookDocument::importTransferFile(url), document);
  }
  EXPECT_THROW(document.exportTransferFile(directory.path() / "missing"), FileError);

  // In the system's temporary folder, under a name no earlier run left behind.
  withDependencies([](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::constant(UUID::random())); },
                   [&] {
                     const URL exported = document.exportTransferFileInBackground().value();
                     EXPECT_EQ(LookDocument::importTransferFileInBackground(exported).value(), document);
                     // This export lies outside the fixture's directory, so the test removes it
                     // itself.
                     std::filesystem::remove(exported.fileSystemPath());
                   });
}

}  // namespace
}  // namespace pelora
