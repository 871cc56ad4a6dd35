// The engine's side of a frame in develop, without the window: the 24 MP
// DNG of the develop latency sitting (6000 × 4000, its writer's colour
// waves) through the live render service and its disk proxies, placed as
// the sitting shows it (900 × 600 points in the canvas beside the panels,
// centred in a display of 1600 × 981 points: 0.15 device pixels per photo
// pixel at device pixel ratio 1, 0.3 at ratio 2, both from the proxy of
// 1024 pixels on the short edge) or, as `fill`, fitting the whole display
// (from the proxy of 2560), and drawn as the display's drawer draws a new
// picture (the display image fulfilled from memory, then its resampled
// tiles rendered and placed into an RGBA8 frame).
//
// Each runs at the sitting's placement at ratios 1 and 2 (fill:0) and
// fitting the display at ratio 2 (fill:1).
//   BM_DragFrame               one step of an exposure drag: the next value
//                              (steps of 1/30 stop, back and forth), its
//                              display image and its frame.
//   BM_LookFrame/<look>        the frame of a project's default look (the
//                              base look's edit with the look's formation and
//                              graph), pressed in turn with the base look's
//                              frame, as a photographer tries looks.
//   BM_GrainLooksInTurn        two looks with grain textures of their own
//                              (Chronostasis, Solaris) pressed in turn.
//   BM_DragFrameBesideBackgroundWork
//                              the drag's frames while twice as many threads
//                              of background work as there are cores spin,
//                              lowered as an import's coders are; prints
//                              xQuiet, its time over the drag's frames of
//                              the same run. Run it confined to a few cores
//                              (taskset -c 0-3), as a laptop's.
//   BM_ProxyCopyAnchor         the anchor: a copy, spread over every core, of
//                              the bytes of the proxy a frame renders from.
// Each frame line prints xAnchor, its time over the anchor's (the copy is
// what a frame cannot do without: read its proxy once); a look's line also
// prints xBase, its time over the base look's frames of the same run.
//
//   BM_FixedSequence/ratio:<r>/looks:<0 or 1>/fill:<0 or 1>
//                              a fixed sequence on one thread, for counting
//                              instructions: 4 drag steps (looks:0), or
//                              every look pressed once with the base look
//                              after it (looks:1). Under callgrind
//                              (valgrind --tool=callgrind --instr-atstart=no)
//                              only the sequence is instrumented; one thread
//                              makes the counts independent of the scheduler
//                              and of the machine's load. Its time is one
//                              core's.
//
// The photo and its proxies are kept in the build folder between runs.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

// oneTBB names members `emit`, which Qt's keyword macro of that name would
// erase wherever a Qt header comes first (a precompiled one included).
#pragma push_macro("emit")
#undef emit
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#pragma pop_macro("emit")

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport/Iterations.h"
#include "CameraSupportClient/CameraSupportClient.h"
#include "ColorCubeClient/ColorCubeClient.h"
#include "Concurrency/Threads.h"
#include "Dependencies/Dependencies.h"
#include "DisplayImage/DisplayImage.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainClientLive/TaskLocalDecodeCache.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "ProjectStorageFeature/DefaultLooks.h"
#include "TiledDisplayView/DisplayImageTiles.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The sitting's display, in device pixels, at device pixel ratio 1 and 2.
Size displaySize(int ratio) { return ratio == 2 ? Size{3200, 1962} : Size{1600, 981}; }
// Device pixels per photo pixel where the sitting shows the photo.
double sittingScale(int ratio) { return 0.15 * ratio; }

fs::path photoFile() {
  return testing::cachedDNG(fs::path(PELORA_BENCH_CACHE) / "DisplayFrames24MP.dng", testing::colourWavesDNG(6000, 4000));
}

struct NamedLook {
  std::string name;
  ResolvedLook look;
};

// The default looks as a new project's rows hold them.
const std::vector<NamedLook>& defaultLooks() {
  static const std::vector<NamedLook> looks = [] {
    std::vector<NamedLook> all;
    for (const auto& entry : defaultLookEntries()) {
      const LookComponentFields fields = makeDefaultLook(entry.name, entry.lookupTable, 0).lookComponentFields;
      all.push_back({std::string(entry.name),
                     ResolvedLook{fields.formationType, fields.formations.value_or(EditFormations::defaultValue()),
                                  fields.graph.value_or(IntermediateGraph::defaultValue())}});
    }
    return all;
  }();
  return looks;
}

// The live render service over the live decoders, its proxies on disk in the
// build folder, and one display's drawer state.
class Display {
 public:
  // `fill`: the photo fills the display instead of the sitting's canvas.
  Display(int ratio, bool fill) : size_(displaySize(ratio)) {
    DependencyValues& v = values_;
    v.set<NativeDomainClient>(liveNativeDomainClient());
    v.set<NativeDomainTaskLocalCacheClient>(liveNativeDomainTaskLocalCacheClient());
    v.set<CameraSupportClient>(CameraSupportClient::liveValue());
    LensCorrectionsClient lens;
    lens.readLensCorrectionsMetadata = [](const ImageSourceFile&) { return LensCorrectionsMetadata{}; };
    v.set<LensCorrectionsClient>(lens);
    const fs::path proxies = fs::path(PELORA_BENCH_CACHE) / "DisplayFramesProxies";
    fs::create_directories(proxies);
    withDependencies(v, [&] {
      v.set<NativeDomainRenderingProxyClient>(NativeDomainRenderingProxyClient::live(URL::fileURL(proxies.string(), true)));
    });
    v.set<ColorCubeClient>(ColorCubeClient::liveValue());
    v.set<PipelineResourcesProviderClient>(PipelineResourcesProviderClient::previewValue());
    client_ = withDependencies(v, [] { return livePhotoRenderingClient(); });

    const fs::path photo = photoFile();
    withDependencies(values_, [&] {
      reference_ = ImageSourceReference::fromFileURL(URL::fileURL(photo.string()));
      const auto info = client_.fetchInfo(reference_);
      if (!info || !info->pipelineDocument.current) throw std::runtime_error("no rendering information for the photo");
      base_ = Edits::defaultValue();
      base_.inputType = info->pipelineDocument.current->inputType();
      config_ = info->metadata.renderingConfig(std::nullopt);
      native_ = Size{6000, 4000};
    });
    frame_ = Bitmap(PixelFormat::rgba8, static_cast<int>(size_.width), static_cast<int>(size_.height));
    // Centred, at the sitting's scale or fitting the display.
    placement_.outputScale =
        fill ? std::min(size_.width / native_.width, size_.height / native_.height) : sittingScale(ratio);
    placement_.outputSize = size_;
    placement_.outputOffset = Size{std::floor((size_.width - placement_.outputScale * native_.width) / 2),
                                   std::floor((size_.height - placement_.outputScale * native_.height) / 2)};
  }

  // The edit of the base look at `exposure` stops, or of `look` over it.
  Edits edits(double exposure, const ResolvedLook* look = nullptr) const {
    Edits e = base_;
    e.inputs.openDomainFromLibRAW.exposure.value.amount = exposure;
    if (look) {
      e.formationType = look->formationType;
      e.formations = look->formations;
      e.intermediates.lookGraph = look->graph;
    }
    return e;
  }

  // The display image of `edits`: from memory when the service holds all it
  // needs, else resolved (decoded, read, parsed) first.
  DisplayImage image(const Edits& edits) const {
    return withDependencies(values_, [&] {
      const auto descriptor = edits.pipelineDescriptor();
      if (!descriptor) throw std::runtime_error("no pipeline for the edit");
      const RenderConfig config{.caching = RenderConfig::CachingMode::maximum,
                                .pipelineDescriptor = *descriptor,
                                .source = reference_,
                                .config = config_,
                                .edits = EffectiveValue<Edits>(edits, true, true)};
      auto response = client_.fulfillForDisplay(placement_.outputScale, config);
      if (!response) {
        response = withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
          return client_.resolveForDisplay(placement_.outputScale, config);
        });
      }
      if (!response) throw std::runtime_error("no display render of the photo");
      return DisplayImage{response->outputScale, response->ciImage};
    });
  }

  // One frame of a new picture, as the drawer draws it.
  void draw(const DisplayImage& image) {
    tiles_.draw(image, placement_, frame_.mutableView(), displayColorSpace());
    benchmark::DoNotOptimize(frame_.data());
  }
  void frame(const Edits& edits) { draw(image(edits)); }

  // The bytes of the proxy a frame renders from.
  std::size_t proxyBytes() const {
    const DisplayImage shown = image(edits(0));
    const Rect extent = shown.ciImage->extent();
    return static_cast<std::size_t>(extent.width) * static_cast<std::size_t>(extent.height) * 8;
  }

 private:
  Size size_;
  DependencyValues values_ = DependencyValues::current();
  PhotoRenderingClient client_;
  ImageSourceReference reference_ = ImageSourceReference::fromFileURL(URL::fileURL("/"));
  Edits base_ = Edits::defaultValue();
  ImageRenderingConfig config_;
  Size native_;
  DisplayImageConfig placement_;
  Bitmap frame_;
  DisplayImageTiles tiles_{displayImageRenderContext(), std::size_t{64} << 20};
};

Display& display(int ratio, bool fill = false) {
  static std::unique_ptr<Display> displays[2][3];
  auto& made = displays[fill ? 1 : 0][ratio == 2 ? 2 : 1];
  if (!made) made = std::make_unique<Display>(ratio, fill);
  return *made;
}

// Anchors and base frames of this run, by ratio and placement.
double anchorSeconds[6] = {};
double baseSeconds[6] = {};
double dragSeconds[6] = {};
int slot(int ratio, bool fill) { return ratio + (fill ? 3 : 0); }

// The display of a benchmark's arguments: ratio, then 1 to fill the display.
struct Sitting {
  int ratio;
  bool fill;
  int index;
  explicit Sitting(const benchmark::State& state)
      : ratio(static_cast<int>(state.range(0))), fill(state.range(1) == 1), index(slot(ratio, fill)) {}
  Display& display() const { return pelora::display(ratio, fill); }
};

// The sitting's placements at both ratios, and the whole display at ratio 2.
void placements(benchmark::internal::Benchmark* b) {
  b->ArgNames({"ratio", "fill"})->Args({1, 0})->Args({2, 0})->Args({2, 1});
}

void BM_ProxyCopyAnchor(benchmark::State& state) {
  const Sitting sitting(state);
  const std::size_t bytes = sitting.display().proxyBytes();
  std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
  constexpr std::size_t kChunk = std::size_t{256} << 10;
  const std::size_t chunks = (bytes + kChunk - 1) / kChunk;
  anchorSeconds[sitting.index] = bench::secondsPerIteration(state, [&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks), [&](const tbb::blocked_range<std::size_t>& range) {
      for (std::size_t c = range.begin(); c != range.end(); ++c) {
        const std::size_t offset = c * kChunk;
        std::memcpy(to.data() + offset, from.data() + offset, std::min(kChunk, bytes - offset));
      }
    });
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_ProxyCopyAnchor)->Apply(placements)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragFrame(benchmark::State& state) {
  const Sitting sitting(state);
  Display& d = sitting.display();
  d.frame(d.edits(0));
  int step = 0;
  const double seconds = bench::secondsPerIteration(state, [&] {
    // 30 steps up, 30 down.
    const int at = step++ % 60;
    d.frame(d.edits((at < 30 ? at : 60 - at) / 30.0));
  });
  dragSeconds[sitting.index] = seconds;
  bench::reportRatio(state, seconds, anchorSeconds[sitting.index]);
}
BENCHMARK(BM_DragFrame)->Apply(placements)->Unit(benchmark::kMillisecond)->UseRealTime();

// The drag's frames beside background work that never pauses: twice as
// many lowered threads as there are cores, each spinning on arithmetic
// alone (no memory traffic), so that what the frames lose is the cores the
// scheduler gives the background threads.
void BM_DragFrameBesideBackgroundWork(benchmark::State& state) {
  const Sitting sitting(state);
  Display& d = sitting.display();
  d.frame(d.edits(0));
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::vector<std::thread> background;
  const int count = 2 * usableCores();
  for (int i = 0; i < count; ++i)
    background.emplace_back([&, i] {
      lowerThreadPriority();
      ++started;
      std::uint64_t x = static_cast<std::uint64_t>(i) + 1;
      while (!stop.load(std::memory_order_relaxed))
        for (int k = 0; k < 4096; ++k) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      benchmark::DoNotOptimize(x);
    });
  while (started.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int step = 0;
  const double seconds = bench::secondsPerIteration(state, [&] {
    const int at = step++ % 60;
    d.frame(d.edits((at < 30 ? at : 60 - at) / 30.0));
  });
  stop = true;
  for (auto& thread : background) thread.join();
  bench::reportRatio(state, seconds, dragSeconds[sitting.index], "xQuiet");
}
BENCHMARK(BM_DragFrameBesideBackgroundWork)->Apply(placements)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BaseFrame(benchmark::State& state) {
  const Sitting sitting(state);
  Display& d = sitting.display();
  const Edits first = d.edits(0), second = d.edits(1.0 / 30);
  d.frame(first);
  int press = 0;
  baseSeconds[sitting.index] = bench::secondsPerIteration(state, [&] { d.frame(press++ % 2 ? first : second); });
  bench::reportRatio(state, baseSeconds[sitting.index], anchorSeconds[sitting.index]);
}
BENCHMARK(BM_BaseFrame)->Apply(placements)->Unit(benchmark::kMillisecond)->UseRealTime();

void lookFrame(benchmark::State& state, std::size_t index) {
  const Sitting sitting(state);
  Display& d = sitting.display();
  const Edits look = d.edits(0, &defaultLooks()[index].look), base = d.edits(0);
  // Resolved once (its table read and parsed), as after its first press.
  d.frame(look);
  d.frame(base);
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    d.frame(look);
    total += secondsSince(start);
    state.PauseTiming();
    d.frame(base);
    state.ResumeTiming();
  }
  const double seconds = total / static_cast<double>(state.iterations());
  bench::reportRatio(state, seconds, anchorSeconds[sitting.index]);
  bench::reportRatio(state, seconds, baseSeconds[sitting.index], "xBase");
}

[[maybe_unused]] const int registered = [] {
  for (std::size_t i = 0; i < defaultLooks().size(); ++i) {
    benchmark::RegisterBenchmark(("BM_LookFrame/" + defaultLooks()[i].name).c_str(),
                                 [i](benchmark::State& state) { lookFrame(state, i); })
        ->Apply(placements)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return 0;
}();

// Two looks with grain of their own pressed in turn, as a photographer
// tries looks: each press finds its texture kept, or makes it again.
void BM_GrainLooksInTurn(benchmark::State& state) {
  const Sitting sitting(state);
  Display& d = sitting.display();
  std::vector<Edits> looks;
  for (const NamedLook& look : defaultLooks())
    if (look.name == "Chronostasis" || look.name == "Solaris") looks.push_back(d.edits(0, &look.look));
  if (looks.size() != 2) {
    state.SkipWithError("the project's looks hold no Chronostasis and Solaris");
    return;
  }
  for (const Edits& look : looks) d.frame(look);
  std::size_t press = 0;
  const double seconds = bench::secondsPerIteration(state, [&] { d.frame(looks[press++ % 2]); });
  bench::reportRatio(state, seconds, anchorSeconds[sitting.index]);
  bench::reportRatio(state, seconds, baseSeconds[sitting.index], "xBase");
}
BENCHMARK(BM_GrainLooksInTurn)->Apply(placements)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sequence's drag steps and look presses; its first frame is resolved
// before and left out.
constexpr int kSequenceSteps = 4;

void BM_FixedSequence(benchmark::State& state) {
  const int ratio = static_cast<int>(state.range(0));
  const bool looks = state.range(1) == 1;
  Display& d = display(ratio, state.range(2) == 1);
  const tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
  std::vector<Edits> pressed;
  if (looks)
    for (const NamedLook& look : defaultLooks()) pressed.push_back(d.edits(0, &look.look));
  // Everything the sequence reads is resolved first: the proxy and, for the
  // looks, their tables.
  d.frame(d.edits(0));
  for (const Edits& look : pressed) d.frame(look);
  d.frame(d.edits(0));
  double seconds = 0;
  for (auto _ : state) {
    CALLGRIND_START_INSTRUMENTATION;
    const auto start = Clock::now();
    if (looks) {
      for (const Edits& look : pressed) {
        d.frame(look);
        d.frame(d.edits(0));
      }
    } else {
      for (int step = 1; step <= kSequenceSteps; ++step) d.frame(d.edits(step / 30.0));
    }
    seconds = secondsSince(start);
    CALLGRIND_STOP_INSTRUMENTATION;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_FixedSequence)
    ->ArgNames({"ratio", "looks", "fill"})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({2, 0, 1})
    ->Args({1, 1, 0})
    ->Args({2, 1, 0})
    ->Args({2, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora
