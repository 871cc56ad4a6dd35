#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Concurrency/Threads.h"
#include "ImageEngine/Image.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClientLive/Internal/ImageSourceService.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCategory = "ResourcesClient.PipelineInputService";

struct TempFolder {
  // Process id and object address together keep the folders of parallel test runs, and of objects
  // alive at the same time, apart. The folder belongs to this one object, whose destructor deletes
  // it with all it holds.
  fs::path path = fs::temp_directory_path() / ("i-s-s-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
  // What counts is that the file exists and what its extension is; the content is not an image.
  // The stream is closed before the URL is returned.
  URL write(const std::string& name) const {
    std::ofstream(path / name) << "bytes";
    return URL::fileURL((path / name).string());
  }
};

// The orientation is a parameter because the conversion depends on it: the tests get metadata for
// 1 and 8, and none for 0 and 9.
CIRAWMetadata ciRAWMeta(std::uint32_t orientation) {
  CIRAWMetadata m;
  m.orientation = orientation;
  m.orientedNativeWidth = 6000;
  m.orientedNativeHeight = 4000;
  m.ciRawDefaultValues.values.baselineExposure = 0.5;
  m.ciRawFeatures.isMoireReductionSupported = true;
  return m;
}

// Orientation 6 is a quarter turn, and the size is already the turned one, 4000 by 6000. A
// conversion that swapped the sides again would yield 6000 by 4000 and be caught.
LibRAWMetadata libRAWMeta() {
  LibRAWMetadata m;
  m.orientation = 6;
  m.orientedNativeWidth = 4000;
  m.orientedNativeHeight = 6000;
  m.imageInfo.asShotWhiteBalanceGains = {2, 1, 1.5, 1};
  m.libRawDefaultValues.values.exposure = 0.25;
  return m;
}

// A service whose readers count their calls and answer fixed values.
struct Fixture {
  // The counters are shared pointers so that the readers inside a built service and the test look
  // at the same numbers. Copying a Fixture shares them as well, so each case that counts needs a
  // Fixture of its own.
  std::shared_ptr<std::atomic<int>> ciImageReads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> ciRAWReads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> libRAWReads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> libRAWDecodes = std::make_shared<std::atomic<int>>(0);
  std::uint32_t ciRAWOrientation = 1;
  // By default the file is a JPEG without any pipeline options; RAW tests replace both.
  CameraSupportResponse support{{ImageSupport::JPGImage{{UTType::jpeg()}, {}}}, {}, std::nullopt};
  std::function<LensCorrectionsMetadata(const ImageSourceFile&)> lensCorrections = [](const ImageSourceFile&) {
    return LensCorrectionsMetadata{};
  };
  std::function<void()> onDecode = [] {};
  std::function<void()> onLibRAWMeta = [] {};

  // The lambdas capture the hooks and answers by value, so a change made to the fixture after this
  // call does not reach the service already built. The counters are the exception, being shared.
  ImageSourceService service() const {
    ImageSourceService s;
    s.cameraSupportClient.getCameraSupport = [support = support](const ImageSourceFileRef&) { return support; };
    s.lensCorrectionsClient.readLensCorrectionsMetadata = lensCorrections;
    s.nativeDomainClient.openLibRAWData = [n = libRAWDecodes, onDecode = onDecode](const LibRAWDataRequest& request) {
      // The decode has to be requested at full size.
      EXPECT_FALSE(request.isHalfSize);
      // Counting comes before the hook, so a decode whose hook throws is still counted.
      ++*n;
      onDecode();
      // The bitmap's pixels are left uninitialised: the tests ask whether a decode exists and do
      // not look at its content.
      return NativeDomainImage::openDomain(ManagedImage(
          Image::make(Bitmap::uninitialized(PixelFormat::rgba16, 2, 2), ColorProfile::named(NamedColorSpace::sRGB))));
    };
    s.nativeDomainClient.openCIImageMeta = [n = ciImageReads](const ImageSourceFileRef&) {
      ++*n;
      return CIImageMetadata(CGSize{300, 200});
    };
    s.nativeDomainClient.openCIRAWMeta = [n = ciRAWReads, o = ciRAWOrientation](const ImageSourceFileRef&) {
      ++*n;
      return ciRAWMeta(o);
    };
    s.nativeDomainClient.openLibRAWMeta = [n = libRAWReads, onMeta = onLibRAWMeta](const ImageSourceFileRef&) {
      ++*n;
      onMeta();
      return libRAWMeta();
    };
    return s;
  }
};

TEST(ImageSourceServiceTests, VanishedFileLogsOncePerResolutionAndGivesNothing) {
  TempFolder folder;
  const URL url = folder.write("gone.jpg");
  const auto reference = ImageSourceReference::fromFileURL(url);
  Fixture fixture;
  const auto service = fixture.service();
  // The file is there when the reference is made and gone before the first resolution, so the
  // cache has no earlier answer to give.
  fs::remove(url.path());
  LogCapture capture;
  EXPECT_FALSE(service.resolveImageSource(reference));
  EXPECT_FALSE(service.openImageSource(reference));
  EXPECT_FALSE(service.fetchInfo(reference));
  // rfind with position 0 tests for a prefix, which leaves the reason at the end of the message
  // open. Each of the three calls adds one line, so a call that resolved the file twice would
  // raise the count to 4.
  int missing = 0;
  for (const auto& line : capture.messages("PhotoEditor", kCategory))
    missing += line.rfind("Source is not available: " + reference.description() + ": ", 0) == 0;
  EXPECT_EQ(missing, 3);
}

TEST(ImageSourceServiceTests, ResolvedSourceIsServedFromTheCacheByEveryCopy) {
  TempFolder folder;
  const URL url = folder.write("kept.jpg");
  const auto reference = ImageSourceReference::fromFileURL(url);
  Fixture fixture;
  const auto service = fixture.service();
  const auto first = service.resolveImageSource(reference);
  ASSERT_TRUE(first);
  // With the file gone, a new resolution would find nothing, so equal answers below must come from
  // the cache. The copy reaches the same cache through its pointer.
  fs::remove(url.path());
  const ImageSourceService copy = service;
  EXPECT_EQ(copy.resolveImageSource(reference), first);
  EXPECT_EQ(service.imageSourceCache->cachedValue(reference), first);
}

TEST(ImageSourceServiceTests, OpenEventsGiveTheFileOrAnError) {
  TempFolder folder;
  const auto file = ImageSourceFile::fromFileURL(folder.write("a.jpg"));
  LogCapture capture;
  // Progress events are logged on the way to the opened file, with six decimals: 0.25 is written
  // as 0.250000.
  const auto opened = fileFromOpenEvents(
      AsyncStream<ImageSourceEvent>::of({{ImageSourceEvent::Downloading{0.25}},
                                         {ImageSourceEvent::Downloading{1.0}},
                                         {ImageSourceEvent::Opened{file}}}),
      "\"a.jpg\"");
  EXPECT_EQ(opened, file);
  EXPECT_EQ(capture.messages("PhotoEditor", kCategory),
            (std::vector<std::string>{"Downloading \"a.jpg\": 0.250000", "Downloading \"a.jpg\": 1.000000"}));

  // A stream that ends after mere progress has its own error type, so callers can tell it from a
  // read that failed.
  EXPECT_THROW(fileFromOpenEvents(AsyncStream<ImageSourceEvent>::of({{ImageSourceEvent::Downloading{0.5}}}), "x"),
               ImageSourceNotOpenedError);
  // An error that ends the stream reaches the caller as it was thrown. The stream is finished
  // before it is read, so the read has nothing to wait for.
  auto [failing, continuation] = AsyncStream<ImageSourceEvent>::makeStream();
  continuation.finish(std::make_exception_ptr(std::runtime_error("disk")));
  EXPECT_THROW(fileFromOpenEvents(std::move(failing), "x"), std::runtime_error);
}

TEST(ImageSourceServiceTests, EachInputTypeFillsItsOwnPart) {
  TempFolder folder;
  const auto raw = ImageSourceFile::fromFileURL(folder.write("photo.dng"));
  const auto jpeg = ImageSourceFile::fromFileURL(folder.write("photo.jpg"));
  const auto unknown = ImageSourceFile::fromFileURL(folder.write("photo"));
  const auto libRAW = PipelineInputType::usingLibRAW(), ciRAW = PipelineInputType::usingCIRAW(),
             display = PipelineInputType::displayDomainInput();
  // The three flags at the end say which parts of the metadata must be filled; lens corrections
  // are expected in every case and have no flag.
  struct Case {
    const char* name;
    ImageSourceFileRef file;
    std::vector<PipelineInputType> inputs;
    std::uint32_t ciRAWOrientation;
    bool ciImage, ciRAW, libRAW;
  };
  // A part is filled when the file's type and the requested inputs call for it. Orientation 9 lies
  // outside 1 to 8 and costs the CIRAW part while the LibRAW part stays. The file without an
  // extension gets the plain image part even though a RAW input was asked for.
  const Case cases[] = {
      {"RAW with both RAW inputs", raw, {libRAW, ciRAW}, 1, false, true, true},
      {"RAW with every input", raw, {libRAW, ciRAW, display}, 1, true, true, true},
      {"RAW, bad orientation", raw, {libRAW, ciRAW}, 9, false, false, true},
      {"JPEG, display only", jpeg, {display}, 1, true, false, false},
      {"no content type, RAW input", unknown, {libRAW}, 1, true, false, false},
  };
  for (const auto& c : cases) {
    Fixture fixture;
    fixture.ciRAWOrientation = c.ciRAWOrientation;
    const auto m = fixture.service().readRenderingMetadata(c.file, c.inputs);
    EXPECT_EQ(m.ciImage.has_value(), c.ciImage) << c.name;
    EXPECT_EQ(m.ciRAW.has_value(), c.ciRAW) << c.name;
    EXPECT_EQ(m.libRAW.has_value(), c.libRAW) << c.name;
    EXPECT_TRUE(m.lensCorrections) << c.name;
  }
}

TEST(ImageSourceServiceTests, ConversionsOfTheReadersMetadata) {
  // Orientation 8 becomes `left`, while the size stays 6000 by 4000: it is already the oriented
  // size and must not be turned a second time.
  const auto ciRAW = ciRAWRenderingMetadata(ciRAWMeta(8));
  ASSERT_TRUE(ciRAW);
  EXPECT_EQ(ciRAW->orientedNativeSize, *PixelSize::make(6000, 4000, ImageOrientation::up));
  EXPECT_EQ(ciRAW->orientation, ImageOrientation::left);
  EXPECT_EQ(ciRAW->baselineExposure, 0.5);
  EXPECT_TRUE(ciRAW->isMoireReductionSupported);
  EXPECT_FALSE(ciRAWRenderingMetadata(ciRAWMeta(0)));

  const auto lib = libRAWRenderingMetadata(libRAWMeta());
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->orientation, ImageOrientation::right);
  EXPECT_EQ(lib->orientedNativeSize, *PixelSize::make(4000, 6000, ImageOrientation::up));
  EXPECT_EQ(lib->exposure, 0.25);
  EXPECT_EQ(lib->asShotWhiteBalanceGains, (LibRAWRenderingMetadata::WhiteBalanceGains{2, 1, 1.5, 1}));
  // The sample metadata sets no colour matrix, and the conversion answers with the identity and no
  // alternative matrix.
  EXPECT_EQ(lib->nativeToSRGBMatrix, ColorMatrix::identity());
  EXPECT_FALSE(lib->altNativeToSRGBMatrix);
  // A zero side makes the whole conversion give nothing, here for LibRAW and below for a plain
  // image of 0 by 10.
  auto empty = libRAWMeta();
  empty.orientedNativeWidth = 0;
  EXPECT_FALSE(libRAWRenderingMetadata(empty));

  EXPECT_FALSE(ciImageRenderingMetadata(CIImageMetadata(CGSize{0, 10})));
}

TEST(ImageSourceServiceTests, FetchInfoCombinesSupportMetadataAndMatrices) {
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.dng"));
  Fixture fixture;
  fixture.support.imageSupport.value = ImageSupport::RAWImage{{UTType::rawImage(), /*libRAWIsDNG=*/true, {}}, {}, {}};
  const auto size = *PixelSize::make(4000, 6000, ImageOrientation::up);
  // The LibRAW input is listed twice on purpose: its reader must still run once. No display input
  // is listed, so the plain image reader must not run at all.
  fixture.support.pipelineOptions = {{size, PipelineInputType::usingLibRAW()},
                                     {size, PipelineInputType::usingCIRAW()},
                                     {size, PipelineInputType::usingLibRAW()}};
  const auto info = fixture.service().fetchInfo(reference);
  ASSERT_TRUE(info);
  EXPECT_EQ(*fixture.libRAWReads, 1);
  EXPECT_EQ(*fixture.ciRAWReads, 1);
  EXPECT_EQ(*fixture.ciImageReads, 0);
  EXPECT_EQ(info->pipelineDocument, PipelineDocument(fixture.support.pipelineOptions));
  ASSERT_TRUE(info->metadata.libRAW);
  // The DNG flag set in the support answer has to reach the matrix choice; the expected options
  // are computed with the same flag.
  EXPECT_EQ(info->availableColorMatrices,
            availableColorMatrices(std::nullopt, info->metadata.libRAW, /*isDNG=*/true));

  // The default fixture has no pipeline options, which must give an empty document and no
  // matrices, not a failure.
  Fixture jpeg;
  const auto none = jpeg.service().fetchInfo(ImageSourceReference::fromFileURL(folder.write("photo.jpg")));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->availableColorMatrices.options.empty());
  EXPECT_EQ(none->pipelineDocument, PipelineDocument::empty());
}

// A lens-correction read that answers once the photo was decoded (or a
// bound has passed), as ExifTool's first answer comes while Perl compiles.
struct SlowLensCorrections {
  // All three flags are guarded by the mutex. `decodedWhileWaiting` records the outcome the tests
  // ask about: whether the decode ran before the lens read had answered.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool decoded = false, answered = false, decodedWhileWaiting = false;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  // Replaces both the lens and the decode hook, so it has to run before the fixture builds its
  // service. The hooks share ownership of the state, so a read on another thread keeps it alive.
  void install(Fixture& fixture, std::chrono::milliseconds bound, bool fails = false) const {
    fixture.lensCorrections = [state = state, bound, fails](const ImageSourceFile&) {
      std::unique_lock lock(state->mutex);
      // The wait gives up the mutex, which lets the decode hook take it. The predicate covers a
      // decode that came before the wait and wake-ups without cause; after the bound the read
      // answers anyway.
      state->changed.wait_for(lock, bound, [&] { return state->decoded; });
      // Set ahead of the throw, so a failing read counts as answered too.
      state->answered = true;
      if (fails) throw std::runtime_error("ExifTool did not answer");
      return LensCorrectionsMetadata{};
    };
    fixture.onDecode = [state = state] {
      {
        const std::lock_guard lock(state->mutex);
        // `answered` is read under the same lock that sets `decoded`. The waiting read can
        // therefore not slip in between and turn a decode in time into a late one.
        state->decodedWhileWaiting = !state->answered;
        state->decoded = true;
      }
      // Notifying after the lock is released spares the woken thread from blocking on the mutex at
      // once.
      state->changed.notify_all();
    };
  }
};

// The first option is the one in use. LibRAW is added behind any other input, so its metadata is
// read in every case, while an input that is LibRAW already is not listed twice.
Fixture rawFixture(PipelineInputType current) {
  Fixture fixture;
  fixture.support.imageSupport.value = ImageSupport::RAWImage{{UTType::rawImage(), /*libRAWIsDNG=*/true, {}}, {}, {}};
  const auto size = *PixelSize::make(4000, 6000, ImageOrientation::up);
  fixture.support.pipelineOptions = {{size, current}};
  if (current != PipelineInputType::usingLibRAW())
    fixture.support.pipelineOptions.push_back({size, PipelineInputType::usingLibRAW()});
  return fixture;
}

TEST(ImageSourceServiceTests, ThePhotoIsDecodedWhileItsLensCorrectionsAreAwaited) {
  using Ahead = ImageSourceService::DecodeAhead;
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.dng"));
  // `decodes` and `keepsForNextRender` are separate because a decode made within the work runs but
  // is not left in the slot.
  struct Case {
    const char* name;
    bool decodesWhileWaiting;
    Ahead ahead;
    PipelineInputType current;
    bool decodes, keepsForNextRender;
  };
  // Decoding early takes three things at once: a service set to do it, a caller that asks for it
  // and LibRAW as the current input. Each of the last three rows takes one of them away and
  // expects no decode.
  const Case cases[] = {
      {"for the next render", true, Ahead::forNextRender, PipelineInputType::usingLibRAW(), true, true},
      {"within the work", true, Ahead::withinWork, PipelineInputType::usingLibRAW(), true, false},
      {"not asked", true, Ahead::none, PipelineInputType::usingLibRAW(), false, false},
      {"a service that does not", false, Ahead::forNextRender, PipelineInputType::usingLibRAW(), false, false},
      {"a pipeline of the system's RAW reader", true, Ahead::forNextRender, PipelineInputType::usingCIRAW(), false,
       false},
  };
  for (const auto& c : cases) {
    Fixture fixture = rawFixture(c.current);
    const SlowLensCorrections lens;
    // Without a decode the read answers after its bound, long past the grace.
    lens.install(fixture, c.decodes ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(60));
    ImageSourceService service = fixture.service();
    service.decodesWhileWaiting = c.decodesWhileWaiting;
    const auto info = service.fetchInfo(reference, c.ahead);
    ASSERT_TRUE(info) << c.name;
    EXPECT_TRUE(info->metadata.libRAW) << c.name;
    EXPECT_TRUE(info->metadata.lensCorrections) << c.name;
    EXPECT_EQ(*fixture.libRAWDecodes, c.decodes ? 1 : 0) << c.name;
    EXPECT_EQ(lens.state->decodedWhileWaiting, c.decodes) << c.name;
    // The slot is keyed by the resolved source, not by the reference, so the source is looked up
    // before the slot is asked.
    const auto source = service.resolveImageSource(reference);
    ASSERT_TRUE(source);
    EXPECT_EQ(service.decodedAhead->take(*source).has_value(), c.keepsForNextRender) << c.name;
  }
}

TEST(ImageSourceServiceTests, AnAnswerThatCameWithTheMetadataIsTakenWithoutADecode) {
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.dng"));
  Fixture fixture = rawFixture(PipelineInputType::usingLibRAW());
  // The metadata read ends only once the lens-correction data has come.
  const SlowLensCorrections answered;
  // The reverse of the slow read: this one answers at once and wakes the metadata read, which
  // waits for it. The two must overlap for this to work; if the metadata were read first on its
  // own, its wait would run out with `answered` still false.
  fixture.lensCorrections = [state = answered.state](const ImageSourceFile&) {
    {
      const std::lock_guard lock(state->mutex);
      state->answered = true;
    }
    state->changed.notify_all();
    return LensCorrectionsMetadata{};
  };
  // The bound turns a missing answer into a failed expectation after five seconds instead of a
  // test that hangs.
  fixture.onLibRAWMeta = [state = answered.state] {
    std::unique_lock lock(state->mutex);
    state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->answered; });
  };
  ImageSourceService service = fixture.service();
  service.decodesWhileWaiting = true;
  ASSERT_TRUE(service.fetchInfo(reference, ImageSourceService::DecodeAhead::forNextRender));
  EXPECT_TRUE(answered.state->answered);
  // A decode was asked for and LibRAW is the current input, so the count would be 1 if the answer
  // had not already been there.
  EXPECT_EQ(*fixture.libRAWDecodes, 0);
  EXPECT_FALSE(service.decodedAhead->holdsDecode());
}

TEST(ImageSourceServiceTests, TheFailuresOfTheLateReadsAreTheStepsOwn) {
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.dng"));
  struct Case {
    const char* name;
    bool lensFails, metadataFails;
    const char* expected;
  };
  // When both reads fail, the error of the lens corrections is the one the caller sees, whichever
  // read ended first.
  const Case cases[] = {
      {"the lens corrections, after the decode", true, false, "ExifTool did not answer"},
      {"both: the lens corrections, read first once", true, true, "ExifTool did not answer"},
      {"the metadata", false, true, "no LibRaw"},
  };
  for (const auto& c : cases) {
    Fixture fixture = rawFixture(PipelineInputType::usingLibRAW());
    const SlowLensCorrections lens;
    // Failing metadata means no decode will release the waiting lens read, so it gets 60 ms;
    // otherwise the decode ends the wait long before the 5000 ms are over.
    lens.install(fixture, std::chrono::milliseconds(c.metadataFails ? 60 : 5000), c.lensFails);
    if (c.metadataFails) fixture.onLibRAWMeta = [] { throw std::runtime_error("no LibRaw"); };
    ImageSourceService service = fixture.service();
    service.decodesWhileWaiting = true;
    try {
      service.fetchInfo(reference, ImageSourceService::DecodeAhead::forNextRender);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.expected) << c.name;
    }
    // A lens failure arrives when the decode has already run, hence 1; failed metadata stops the
    // work before any decode, hence 0.
    EXPECT_EQ(*fixture.libRAWDecodes, c.metadataFails ? 0 : 1) << c.name;
    // The photo failed: nothing waits for its render.
    EXPECT_FALSE(service.decodedAhead->holdsDecode()) << c.name;
  }
}

TEST(ImageSourceServiceTests, AFailedDecodeAheadIsLoggedAndTheInformationStands) {
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.dng"));
  Fixture fixture = rawFixture(PipelineInputType::usingLibRAW());
  const SlowLensCorrections lens;
  lens.install(fixture, std::chrono::milliseconds(5000));
  // The installed hook is copied out first, so the replacement can call it without calling itself.
  const auto release = fixture.onDecode;
  fixture.onDecode = [release] {
    // Releasing the lens read has to come before the throw, or that read would wait out its full
    // five seconds.
    release();
    throw std::runtime_error("damaged");
  };
  ImageSourceService service = fixture.service();
  service.decodesWhileWaiting = true;
  LogCapture capture;
  const auto info = service.fetchInfo(reference, ImageSourceService::DecodeAhead::forNextRender);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->metadata.libRAW);
  EXPECT_FALSE(service.decodedAhead->holdsDecode());
  EXPECT_EQ(capture.messages("PhotoEditor", kCategory).back(),
            "The decode ahead of " + service.resolveImageSource(reference)->description() + " failed: damaged");
}

TEST(ImageSourceServiceTests, ARefusedThreadReadsTheLensCorrectionsInPlace) {
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.dng"));
  Fixture fixture = rawFixture(PipelineInputType::usingLibRAW());
  const auto caller = std::this_thread::get_id();
  auto readInPlace = std::make_shared<std::atomic<bool>>(false);
  // Comparing thread ids shows where the read ran; with the one thread start refused it must be
  // the calling thread.
  fixture.lensCorrections = [caller, readInPlace](const ImageSourceFile&) {
    *readInPlace = std::this_thread::get_id() == caller;
    return LensCorrectionsMetadata{};
  };
  ImageSourceService service = fixture.service();
  service.decodesWhileWaiting = true;
  const ExpectedIssues refusal("refused to start another thread");
  // Refuses a single start and is set up right before the call, so the refusal falls on the thread
  // meant for the lens corrections.
  const RefusedThreadStarts refused(1);
  const auto info = service.fetchInfo(reference, ImageSourceService::DecodeAhead::forNextRender);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->metadata.lensCorrections);
  EXPECT_EQ(refused.refused(), 1);
  EXPECT_TRUE(*readInPlace);
  EXPECT_EQ(*fixture.libRAWDecodes, 0);  // the data was there before the metadata
  EXPECT_EQ(refusal.matched(), 1);
}

// The lens data of an import's photo is read on a thread of lowered
// priority, as the import's own, and that of the photo a display asks for
// at the caller's: a kept thread started for the one keeps its priority
// for good and must not serve the other.
TEST(ImageSourceServiceTests, LensCorrectionsAreReadAtThePriorityOfTheirCaller) {
  // With the process already at the background niceness, a normal caller would also look lowered
  // and the test could tell nothing.
  if (const int niceness = ::getpriority(PRIO_PROCESS, 0); niceness >= kBackgroundThreadNiceness)
    GTEST_SKIP() << "the tests already run at niceness " << niceness;
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.jpg"));
  Fixture fixture;
  // The vector needs no lock, because each caller is joined before the next one starts.
  auto lowered = std::make_shared<std::vector<bool>>();
  fixture.lensCorrections = [lowered](const ImageSourceFile&) {
    lowered->push_back(threadPriorityIsLowered());
    return LensCorrectionsMetadata{};
  };
  const ImageSourceService service = fixture.service();
  // The order tests reuse in both directions: a lowered thread kept from the first round would
  // show as true in the second, and a normal one kept from the second as false in the third.
  for (const bool background : {true, false, true}) {
    // Each round has its own thread, so the lowered priority ends with it and does not stay on the
    // test's main thread.
    std::thread caller([&] {
      if (background) ASSERT_TRUE(lowerThreadPriority());
      EXPECT_TRUE(service.fetchInfo(reference));
    });
    caller.join();
  }
  EXPECT_EQ(*lowered, (std::vector<bool>{true, false, true}));
}

NativeDomainImage tinyDecode() {
  return NativeDomainImage::openDomain(ManagedImage(
      Image::make(Bitmap::uninitialized(PixelFormat::rgba16, 2, 2), ColorProfile::named(NamedColorSpace::sRGB))));
}

TEST(ImageSourceServiceTests, ADecodeAheadGoesToItsPhotosRenderOnceOrInTime) {
  TempFolder folder;
  const auto photo = ImageSource::fromFileURL(folder.write("a.dng"), "1"),
             other = ImageSource::fromFileURL(folder.write("b.dng"), "1");
  {
    // The slot holds one decode for one photo. Asking for another photo gives nothing and leaves
    // the held decode in place; a successful take empties the slot.
    DecodedAheadSlot slot;
    ASSERT_TRUE(slot.offer(photo, tinyDecode()));
    EXPECT_FALSE(slot.take(other));
    EXPECT_TRUE(slot.take(photo));
    EXPECT_FALSE(slot.take(photo));
    ASSERT_TRUE(slot.offer(other, tinyDecode()));
    ASSERT_TRUE(slot.offer(photo, tinyDecode()));  // the later photo's replaces it
    EXPECT_FALSE(slot.take(other));
    EXPECT_TRUE(slot.holdsDecode());
  }
  DecodedAheadSlot brief(std::chrono::milliseconds(20));
  ASSERT_TRUE(brief.offer(photo, tinyDecode()));
  // The loop polls `holdsDecode`, since `take` would empty the slot itself and hide whether the 20
  // ms had run out. Ten seconds is the limit for a slow machine.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (brief.holdsDecode() && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  EXPECT_FALSE(brief.holdsDecode());
  EXPECT_FALSE(brief.take(photo));
  ASSERT_TRUE(brief.offer(photo, tinyDecode()));  // a timer again, after the last one ended
  EXPECT_TRUE(brief.take(photo));

  // When no thread can be started to time the decode out, the slot declines it and stays empty, so
  // the image is not held without an end. The caller learns this from the false result.
  DecodedAheadSlot refusing;
  const ExpectedIssues refusal("refused to start another thread");
  const RefusedThreadStarts refused(1);
  EXPECT_FALSE(refusing.offer(photo, tinyDecode()));
  EXPECT_FALSE(refusing.holdsDecode());
  EXPECT_EQ(refusal.matched(), 1);
}

}  // namespace
}  // namespace pelora
