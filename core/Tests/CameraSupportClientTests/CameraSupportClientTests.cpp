/*
 * Checks how a camera list is decoded and looked up, and how getCameraSupport sorts a file into a
 * RAW or a display image with its pipeline options. Small JSON builders supply the lists, and
 * FakeDecoders turns a few settable answers into a native-domain client. Fixture writes a
 * placeholder file on disk and runs the call with that client installed as a dependency. What the
 * tests vary is the file's extension, LibRaw's answer and the system RAW decoder's width or
 * failure. A LogCapture has to exist before the call whose lines it is asked for.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "CameraSupportClient/CameraSupportClient.h"
#include "Coding/CodingErrors.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// `version`, `cameras` and `corpora` are spliced in as raw JSON, so a caller can pass null, 3.5 or
// a quoted "3" as the version. The objects in `cameras` need their own separating commas.
std::string listJSON(const std::string& version, const std::string& cameras, const std::string& corpora = "[]") {
  return R"({"version": )" + version + R"(, "libRAWVersion": "0.20.2", "extra": 1, "cameras": [)" + cameras +
         R"(], "corpora": )" + corpora + "}";
}

// `pelora` is raw text placed after the closed adobeMatrix object, so it must start with a comma,
// as in `, "peloraMatrix": null`. Left empty, the key is absent altogether.
std::string cameraJSON(const std::string& model, const std::string& id, const std::string& type = "libraw",
                       const std::string& pelora = "") {
  return R"({"libRAWCameraName": {"make": "Canon", "model": ")" + model + R"("}, "adobeMatrix": {"id": ")" + id +
         R"(", "type": ")" + type + R"(", "values": [1, 0, 0, 0, 1, 0, 0, 0, 1.5]})" + pelora + "}";
}

// The two ids differ only in their last group. Given to two cameras of the same name, they show
// which entry a lookup returned.
constexpr const char* kID1 = "11111111-2222-3333-4444-555555555555";
constexpr const char* kID2 = "11111111-2222-3333-4444-666666666666";

TEST(CameraListTests, LoadsAndIndexesByLibRAWName) {
  // Both entries are named Canon EOS R5: the list keeps the two of them, while a lookup by name
  // can return just one. The second also carries an explicit null peloraMatrix, which must read as
  // no matrix.
  const auto service = CameraListService::fromJSON(
      listJSON("3", cameraJSON("EOS R5", kID1) + "," + cameraJSON("EOS R5", kID2, "custom", R"(, "peloraMatrix": null)")));
  EXPECT_EQ(service.cameraList().version, 3);
  EXPECT_EQ(service.cameraList().cameras.size(), 2u);
  const auto camera = service.camera({"Canon", "EOS R5"});
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->adobeMatrix.id.uuidString(), kID2);  // the later of two equal names
  EXPECT_FALSE(camera->peloraMatrix);
  // Names match exactly: a lower-case make or one trailing space is enough to miss.
  EXPECT_FALSE(service.camera({"canon", "EOS R5"}));
  EXPECT_FALSE(service.camera({"Canon", "EOS R5 "}));

  // A true first argument is enough without any name; with false, the name has to be in the list,
  // and having no name at all counts as unsupported.
  EXPECT_TRUE(service.isLibRAWSupported(true, std::nullopt));
  EXPECT_FALSE(service.isLibRAWSupported(false, std::nullopt));
  EXPECT_TRUE(service.isLibRAWSupported(false, CameraList::CameraName{"Canon", "EOS R5"}));
  EXPECT_FALSE(service.isLibRAWSupported(false, CameraList::CameraName{"Canon", "EOS R6"}));

  // A null version is accepted and read as no version, unlike the wrongly typed ones in the next
  // test, which throw.
  EXPECT_FALSE(CameraListService::fromJSON(listJSON("null", "")).cameraList().version);
  EXPECT_FALSE(CameraListService::load().cameraList().cameras.empty());
}

TEST(CameraListTests, OneBadValueFailsTheWholeList) {
  // The inputs are a fractional version, a quoted version, a matrix type that differs from
  // "libraw" only in case, an id that is no UUID, and a corpora entry with a quoted version. None
  // of them is skipped or repaired: decoding throws, and the failing JSON is printed.
  for (const auto& json : {listJSON("3.5", ""), listJSON("\"3\"", ""), listJSON("1", cameraJSON("A", kID1, "Libraw")),
                           listJSON("1", cameraJSON("A", "not-a-uuid")), listJSON("1", "", R"([{"version": "1"}])")})
    EXPECT_THROW(CameraListService::fromJSON(json), DecodingError) << json;
}

// A native-domain client whose answers each test sets, counting LibRaw asks.
struct FakeDecoders {
  // Empty means that LibRaw does not recognise the file.
  std::optional<LibRAWBasicInfo> basicInfo;
  // The widths differ so that a size in a response shows which decoder it came from. A test sets
  // the system RAW width to 0 for a decoder that gives no size.
  std::int64_t ciRAWWidth = 6000, libRAWWidth = 6016;
  bool ciRAWFails = false;
  // Held by shared pointer because the client's lambdas capture a copy of this struct: a count
  // raised in the copy is then seen through the test's own object. A plain integer there would
  // leave the test reading 0.
  std::shared_ptr<std::atomic<int>> libRAWAsks = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> libRAWMetaReads = std::make_shared<std::atomic<int>>(0);

  // Starts from the test value and replaces four calls. Capturing `*this` by value lets the client
  // outlive a temporary such as `FakeDecoders{}`; the answers are fixed at this point, so fields
  // set afterwards have no effect on it.
  NativeDomainClient client() const {
    auto c = NativeDomainClient::testValue();
    c.readLibRAWBasicInfo = [*this](const ImageSourceFileRef&) {
      ++*libRAWAsks;
      return basicInfo;
    };
    // The fractions are deliberate input: the tests expect 4032 x 3024, so sizes are cut down to
    // whole pixels. Rounding would turn 4032.7 into 4033.
    c.openCIImageMeta = [](const ImageSourceFileRef&) { return CIImageMetadata(CGSize{4032.7, 3024.2}); };
    c.openCIRAWMeta = [*this](const ImageSourceFileRef&) {
      if (ciRAWFails) throw std::runtime_error("system RAW failed");
      return CIRAWMetadata({}, {}, 1, {static_cast<double>(ciRAWWidth), 4000});
    };
    c.openLibRAWMeta = [*this](const ImageSourceFileRef&) {
      ++*libRAWMetaReads;
      LibRAWMetadata metadata;
      metadata.orientedNativeWidth = libRAWWidth;
      metadata.orientedNativeHeight = 4016;
      return metadata;
    };
    return c;
  }
};

struct Fixture {
  testing::TemporaryDirectory directory;
  // Canon EOS R5 is the only listed camera, so a file reporting any other name is unlisted.
  CameraListService list = CameraListService::fromJSON(listJSON("1", cameraJSON("EOS R5", kID1)));

  ImageSourceFileRef file(const std::string& name) const {
    const auto path = directory.path() / name;
    // The content is no image, so a test's outcome rests on the extension and the fake answers.
    // The unnamed stream closes at the end of this statement, which leaves the file complete
    // before a reference to it is made.
    std::ofstream(path) << "bytes";
    return ImageSourceFile::fromFileURL(URL::fileURL(path.string(), false), "v");
  }
  CameraSupportResponse support(const FakeDecoders& decoders, const std::string& name) const {
    return withDependencies([&](DependencyValues& values) { values.set<NativeDomainClient>(decoders.client()); },
                            [&] { return getCameraSupport(list, file(name)); });
  }
};

// An unknown extension is refused before LibRaw is asked, hence the count of 0. A known type that
// is no image, such as text, is refused only after LibRaw has had its say, hence 1.
TEST(CameraSupportClientTests, FilesThatAreNoImage) {
  Fixture fixture;
  FakeDecoders decoders;
  EXPECT_THROW(fixture.support(decoders, "photo.unknown"), UnknownContentTypeError);
  EXPECT_EQ(*decoders.libRAWAsks, 0);
  EXPECT_THROW(fixture.support(decoders, "notes.txt"), InvalidImageError);
  EXPECT_EQ(*decoders.libRAWAsks, 1);
}

TEST(CameraSupportClientTests, DisplayImages) {
  Fixture fixture;
  LogCapture capture;
  // With no LibRaw answer the HEIC file becomes a display image. It is reported through jpg() too,
  // yet keeps its own content type.
  const auto response = fixture.support(FakeDecoders{}, "photo.heic");
  ASSERT_TRUE(response.imageSupport.jpg());
  EXPECT_EQ(response.imageSupport.jpg()->jpgImageType.contentType, UTType::heic());
  EXPECT_EQ(response.pipelineOptions,
            (std::vector<PipelineOption>{{PixelSize(4032, 3024), PipelineInputType::displayDomainInput()}}));
  EXPECT_FALSE(response.camera);
  EXPECT_EQ(capture.messages("PhotoEditor", "CameraSupportClient"),
            std::vector<std::string>{"getCameraSupport \"photo.heic\" => JPG"});
}

TEST(CameraSupportClientTests, RAWFiles) {
  Fixture fixture;
  struct Case {
    const char* name;
    std::optional<LibRAWBasicInfo> info;
    std::vector<PipelineInputType> inputs;
    bool hasCamera;
    const char* log;
  };
  // LibRaw is offered for a listed camera or when it reports a DNG; the system decoder is offered
  // for the camera-RAW extensions here. So unlisted.nef gets the system decoder alone, and
  // identified.jpg gets LibRaw alone. Order counts in the comparison: LibRaw comes first when both
  // apply.
  const std::vector<Case> cases{
      {"listed.cr3", LibRAWBasicInfo{false, "Canon", "EOS R5", "v"},
       {PipelineInputType::usingLibRAW(), PipelineInputType::usingCIRAW()}, true,
       "getCameraSupport \"listed.cr3\" => RAW libRAWDNG: false libRAWCameraName: Canon EOS R5"},
      {"unlisted.dng", LibRAWBasicInfo{true, "Pelora", "Other", "v"},
       {PipelineInputType::usingLibRAW(), PipelineInputType::usingCIRAW()}, false,
       "getCameraSupport \"unlisted.dng\" => RAW libRAWDNG: true libRAWCameraName: Pelora Other"},
      {"unlisted.nef", LibRAWBasicInfo{false, "Nikon", "Z 9", "v"}, {PipelineInputType::usingCIRAW()}, false,
       "getCameraSupport \"unlisted.nef\" => RAW libRAWDNG: false libRAWCameraName: Nikon Z 9"},
      {"unknown.cr2", std::nullopt, {PipelineInputType::usingCIRAW()}, false,
       "getCameraSupport \"unknown.cr2\" => RAW libRAWDNG: false libRAWCameraName: <none>"},
      {"identified.jpg", LibRAWBasicInfo{true, std::nullopt, std::nullopt, "v"}, {PipelineInputType::usingLibRAW()},
       false, "getCameraSupport \"identified.jpg\" => RAW libRAWDNG: true libRAWCameraName: <none>"},
  };
  for (const auto& c : cases) {
    FakeDecoders decoders{.basicInfo = c.info};
    LogCapture capture;
    const auto response = fixture.support(decoders, c.name);
    ASSERT_TRUE(response.imageSupport.raw()) << c.name;
    std::vector<PipelineInputType> inputs;
    for (const auto& option : response.pipelineOptions) inputs.push_back(option.pipelineInput);
    EXPECT_EQ(inputs, c.inputs) << c.name;
    EXPECT_EQ(response.camera.has_value(), c.hasCamera) << c.name;
    EXPECT_EQ(capture.messages("PhotoEditor", "CameraSupportClient"), std::vector<std::string>{c.log});
  }
}

// LibRaw takes some images for a camera's RAW data (a 16-bit grey TIFF whose
// Make names a drone's maker). Where no RAW decoder applies, such a file is
// read as the image it is; a file of a camera-RAW type never is.
TEST(CameraSupportClientTests, AnImageThatNoRAWDecoderTakesIsReadAsAnImage) {
  Fixture fixture;
  struct Case {
    const char* name;
    LibRAWBasicInfo info;
    std::int64_t ciRAWWidth;
    std::vector<PipelineInputType> inputs;
    bool jpg;
    std::vector<std::string> log;
  };
  // frame.tif gets no RAW input even though the system decoder would report a width of 6000,
  // because its type is not a camera-RAW one. Its two log lines show the order: it is first
  // classed as RAW, then falls back to a display image.
  const std::vector<Case> cases{
      {"frame.tif", LibRAWBasicInfo{false, "Parrot", "Sequoia", "v"}, 6000, {PipelineInputType::displayDomainInput()},
       true,
       {"getCameraSupport \"frame.tif\" => RAW libRAWDNG: false libRAWCameraName: Parrot Sequoia",
        "getCameraSupport \"frame.tif\" => JPG"}},
      // LibRaw applies to a listed camera's file whatever its type.
      {"listed.tif", LibRAWBasicInfo{false, "Canon", "EOS R5", "v"}, 6000, {PipelineInputType::usingLibRAW()}, false,
       {"getCameraSupport \"listed.tif\" => RAW libRAWDNG: false libRAWCameraName: Canon EOS R5"}},
      // A camera-RAW file whose decoder gives no size stays without an input.
      {"unlisted.nef", LibRAWBasicInfo{false, "Nikon", "Z 9", "v"}, 0, {}, false,
       {"getCameraSupport \"unlisted.nef\" => RAW libRAWDNG: false libRAWCameraName: Nikon Z 9"}},
  };
  for (const auto& c : cases) {
    FakeDecoders decoders{.basicInfo = c.info, .ciRAWWidth = c.ciRAWWidth};
    LogCapture capture;
    const auto response = fixture.support(decoders, c.name);
    EXPECT_EQ(response.imageSupport.jpg() != nullptr, c.jpg) << c.name;
    std::vector<PipelineInputType> inputs;
    for (const auto& option : response.pipelineOptions) inputs.push_back(option.pipelineInput);
    EXPECT_EQ(inputs, c.inputs) << c.name;
    if (c.jpg) {
      ASSERT_TRUE(response.imageSupport.jpg()) << c.name;
      ASSERT_EQ(response.pipelineOptions.size(), 1u) << c.name;
      // The size is the one read from the image itself, not the 6000 x 4000 of the system RAW
      // decoder.
      EXPECT_EQ(response.pipelineOptions.front().orientedNativeSize, PixelSize(4032, 3024)) << c.name;
      EXPECT_EQ(response.imageSupport.jpg()->jpgImageType.contentType, UTType::tiff()) << c.name;
      EXPECT_FALSE(response.camera) << c.name;
    }
    EXPECT_EQ(capture.messages("PhotoEditor", "CameraSupportClient"), c.log) << c.name;
  }
}

TEST(CameraSupportClientTests, SizesAndFailures) {
  Fixture fixture;
  const auto listed = LibRAWBasicInfo{false, "Canon", "EOS R5", "v"};
  // A width of 0 only drops the system decoder: the option list keeps LibRaw with its own 6016 x
  // 4016, and the RAW info records no size.
  const auto response = fixture.support(FakeDecoders{.basicInfo = listed, .ciRAWWidth = 0}, "a.cr3");
  EXPECT_EQ(response.pipelineOptions,
            (std::vector<PipelineOption>{{PixelSize(6016, 4016), PipelineInputType::usingLibRAW()}}));
  EXPECT_FALSE(response.imageSupport.raw()->ciRAWImageInfo.orientedNativeSize);
  // A decoder that throws is not treated like one without a size: the error reaches the caller,
  // even though LibRaw could take this listed camera.
  EXPECT_THROW(fixture.support(FakeDecoders{.basicInfo = listed, .ciRAWFails = true}, "a.cr3"), std::runtime_error);
}

}  // namespace
}  // namespace pelora
