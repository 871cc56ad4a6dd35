/*
 * Checks the service that chooses proxy sizes for a photo and passes its requests on to the cache
 * and the disk client, and the helper that runs work at background priority. The service tests use
 * a small real file, because a photo's source must be resolved before a proxy can be looked up,
 * and a recording client in place of the disk. The background tests compare thread ids and
 * niceness before, during and after the work, both when a thread can be started and when the
 * system refuses one.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "Dependencies/Dependencies.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainService.h"
#include "PhotoRenderingClientLive/Internal/OwnedThread.h"
#include "Concurrency/KeptThreads.h"
#include "Concurrency/Task.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The source is resolved from a real file, but its content is never decoded, so a few bytes of
// text will do. The process id keeps test processes running side by side apart; within one process
// every Photo has the same path, so only one may live at a time.
struct Photo {
  fs::path path = fs::temp_directory_path() / ("nds-" + std::to_string(::getpid()) + ".jpg");
  Photo() { std::ofstream(path) << "bytes"; }
  ~Photo() { fs::remove(path); }
  ImageSourceReference reference() const { return ImageSourceReference::fromFileURL(URL::fileURL(path.string())); }
};

// Answers every read with a 4 by 4 image, so a resolve never misses on disk and never asks for a
// write. The writes it records therefore come from generating disk proxies. Its callbacks capture
// this, so it must outlive the service.
struct Recorder {
  std::mutex lock;
  std::vector<NativeDomainDiskProxyWriteRequest> writes;
  std::vector<NativeDomainDiskProxyReadRequest> reads;
  NativeDomainRenderingProxyClient client() {
    NativeDomainRenderingProxyClient c;
    c.writeFiles = [this](const NativeDomainDiskProxyWriteRequest& w) {
      std::lock_guard l(lock);
      writes.push_back(w);
    };
    c.readFile = [this](const NativeDomainDiskProxyReadRequest& r) -> std::optional<NativeDomainImage> {
      std::lock_guard l(lock);
      reads.push_back(r);
      return NativeDomainImage(Image::make(Bitmap(PixelFormat::rgbaf, 4, 4), ColorProfile::working()),
                               r.pipelineInputType);
    };
    return c;
  }
};

NativeDomainService makeService(Recorder& recorder) {
  return {std::make_shared<NativeDomainProxyCache>(1 << 20, 1 << 20, recorder.client()), ImageSourceService{}};
}

// The proxy size set here decides which disk proxy the service reads: the 2560 constraint becomes
// a read at shortEdge(2560).
NativeDomainProxyReadMemoryRequest memoryRequestFor(const ImageSourceReference& reference) {
  NativeDomainProxyReadMemoryRequest r{PipelineInputType::displayDomainInput(),
                                       reference,
                                       {},
                                       {},
                                       std::nullopt,
                                       {},
                                       {},
                                       {NativeDomainProxyConstraint::shortEdge2560(), {}, {}, 1}};
  r.inputs.base.denoise.isEnabled = false;
  return r;
}

// The sizes run from small to native, and native is always among the expected ones. A short edge
// of exactly 1024 gets no 1024 step, and 4000 by 3000 gets no 2560 step although its short edge is
// longer than that, so being smaller than the picture is not enough for a step.
TEST(NativeDomainServiceTests, LadderOfProxySizes) {
  const auto s1024 = ImageSize::shortEdge(1024), s2560 = ImageSize::shortEdge(2560), native = ImageSize::native();
  struct Case {
    PixelSize size;
    std::vector<ImageSize> expected;
  };
  const Case cases[] = {
      {{4000, 3000}, {s1024, native}},
      {{8000, 6000}, {s1024, s2560, native}},
      {{1500, 1024}, {native}},
      {{800, 600}, {native}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NativeDomainService::ladder(c.size), c.expected) << c.size.width() << "×" << c.size.height();
}

TEST(NativeDomainServiceTests, MemoryProxiesNeedAResolvedSource) {
  Photo photo;
  Recorder recorder;
  const auto service = makeService(recorder);
  const auto request = memoryRequestFor(photo.reference());
  // Nothing has resolved the file yet, so fulfill has no source to look up and answers empty
  // instead of resolving it.
  EXPECT_FALSE(service.fulfill(request));

  const auto resolved = service.resolve(request);
  ASSERT_TRUE(resolved);
  ASSERT_EQ(recorder.reads.size(), 1u);
  EXPECT_EQ(recorder.reads[0].size, ImageSize::shortEdge(2560));
  // The resolve left both the source and the image in memory, so the same request is now answered
  // without a second read.
  EXPECT_EQ(service.fulfill(request), resolved);

  // Another denoise setting reads the same disk proxy.
  auto denoised = request;
  denoised.inputs.base.denoise.isEnabled = true;
  // The denoise switch is part of the memory key, so the image kept for the first request does not
  // answer this one.
  EXPECT_FALSE(service.fulfill(denoised));

  const auto gone = ImageSourceReference::fromFileURL(URL::fileURL("/nonexistent/photo.jpg"));
  // A file that does not exist gives no source, so the service answers empty before it reaches the
  // disk client; the read count stays at one.
  EXPECT_FALSE(service.resolve(memoryRequestFor(gone)));
  EXPECT_EQ(recorder.reads.size(), 1u);
}

TEST(NativeDomainServiceTests, GeneratedDiskProxiesFollowTheLadder) {
  Photo photo;
  Recorder recorder;
  const auto service = makeService(recorder);
  // The recording client is also set as a dependency, so what is generated inside this scope
  // reaches the same recorder as the cache's own calls.
  withDependencies([&](DependencyValues& values) { values.set<NativeDomainRenderingProxyClient>(recorder.client()); },
                   [&] {
                     GenerateNativeDomainDiskProxiesRequest jpeg{photo.reference(),
                                                                 PipelineInputType::displayDomainInput(),
                                                                 {},
                                                                 std::nullopt,
                                                                 std::nullopt};
                     // The ladder is built from this size: a picture of 8000 by 6000 gets the
                     // steps 1024, 2560 and native.
                     jpeg.metadata.ciImage = CIImageRenderingMetadata{PixelSize(8000, 6000)};
                     service.generateDiskProxies(jpeg);

                     // A LibRaw photo without its LibRaw part writes nothing.
                     auto raw = jpeg;
                     // The copy keeps the ciImage size, but that does not stand in for the part
                     // this pipeline needs.
                     raw.pipelineInputType = PipelineInputType::usingLibRAW();
                     service.generateDiskProxies(raw);
                   });
  // One write for two calls: all three sizes go out in a single request, and the second call added
  // nothing.
  ASSERT_EQ(recorder.writes.size(), 1u);
  EXPECT_EQ(recorder.writes[0].pipelineInputType, PipelineInputType::displayDomainInput());
  EXPECT_EQ(recorder.writes[0].sizes,
            (std::vector<ImageSize>{ImageSize::shortEdge(1024), ImageSize::shortEdge(2560), ImageSize::native()}));
  // Resolving the unchanged file again gives an equal source, so the write was made for the very
  // source a later lookup will use.
  EXPECT_EQ(recorder.writes[0].source, *service.imageSourceService.resolveImageSource(photo.reference()));
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Linux keeps niceness for each thread, so passing the thread id reads the calling thread's value
// and not the whole process's. A higher number means a lower priority.
int niceness() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// The regenerator's proxies are made in the background: on a thread of its
// own at background priority, whose threads (an encoder's) inherit it,
// from a task-pool worker or any other thread; the caller's thread keeps
// its own priority, and what the work answers or throws comes back.
TEST(BackgroundWork, RunsOnAThreadOfItsOwnAtBackgroundPriorityThatItsThreadsInherit) {
  for (const bool fromTheTaskPool : {false, true}) {
    const auto run = [] {
      // Taken on the calling thread before the work, to show afterwards that its priority was not
      // lowered along the way.
      const int before = niceness();
      const auto caller = std::this_thread::get_id();
      // Outside the range of niceness, -20 to 19, so a value that was never written cannot pass
      // for a real one.
      int started = -100;
      std::thread::id where;
      const int answer = runInTheBackground([&] {
        where = std::this_thread::get_id();
        // The join makes sure started is written before the work returns and the test reads it.
        std::thread([&] { started = niceness(); }).join();
        return niceness();
      });
      EXPECT_NE(where, caller);
      // At least, not exactly: the check also holds where the thread ends up nicer than the
      // background value.
      EXPECT_GE(answer, kBackgroundThreadNiceness);
      EXPECT_EQ(started, answer);
      EXPECT_EQ(niceness(), before);
      EXPECT_THROW(runInTheBackground([]() -> int { throw std::runtime_error("no proxies"); }), std::runtime_error);
    };
    if (fromTheTaskPool) {
      // The task captures run by reference, so it has to be waited for here, before run goes out
      // of scope.
      Task<void>([&] { run(); }).value();
    } else {
      run();
    }
  }
}

// When the system refuses the thread, the work runs on the caller's thread,
// which keeps its priority: it could never raise it again. The background
// threads an earlier test kept are ended first, so that the work needs a
// thread started for it.
TEST(BackgroundWork, RefusedAThreadItRunsOnTheCallersThreadAtItsPriority) {
  const int before = niceness();
  // If the thread is already this nice, the equal values checked below would no longer show that
  // the work left the priority alone.
  if (before >= kBackgroundThreadNiceness) GTEST_SKIP() << "the tests already run at niceness " << before;
  endThreadsOfTheirOwn();
  ExpectedIssues refusal("refused");
  RefusedThreadStarts refused(1 << 30);
  const auto caller = std::this_thread::get_id();
  std::thread::id where;
  const int during = runInTheBackground([&] {
    where = std::this_thread::get_id();
    return niceness();
  });
  // Running on the caller's own thread is what makes the next two checks matter: lowering the
  // priority for the work would have lowered it for the caller too.
  EXPECT_EQ(where, caller);
  EXPECT_EQ(during, before);
  EXPECT_EQ(niceness(), before);
}

}  // namespace
}  // namespace pelora
