// Pairing a card's worth of files, and turning scanned URLs into stored
// references: the two hot paths of an import scan.
#include <benchmark/benchmark.h>

#include "ImageFiles/ImageFiles.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {
namespace {

// RAW+JPEG pairs with a sidecar each, spread over folders of 500 shots.
std::vector<ImageFileSet::File> cardFiles(int shots) {
  std::vector<ImageFileSet::File> files;
  UTType raw("com.canon.cr3-raw-image");
  for (int i = 0; i < shots; ++i) {
    // Integer division moves to a new folder number every 500 shots: shots 0 to 499 go to
    // 100CANON, shot 500 starts 101CANON.
    std::string folder = "/media/jo/EOS_DIGITAL/DCIM/" + std::to_string(100 + i / 500) + "CANON/";
    char name[16];
    // The modulo keeps the number at four digits, so the name and its terminator fit the buffer.
    // Names repeat from shot 10000 on, but in another folder (120CANON), so paths stay unique.
    std::snprintf(name, sizeof name, "IMG_%04d", i % 10000);
    files.push_back({AbsoluteURL::fromFileSystemPath(folder + name + ".CR3"), raw});
    files.push_back({AbsoluteURL::fromFileSystemPath(folder + name + ".JPG"), UTType::jpeg()});
    files.push_back({AbsoluteURL::fromFileSystemPath(folder + name + ".xmp"), UTType::xmp()});
  }
  return files;
}

void BM_PairCard(benchmark::State& state) {
  auto files = cardFiles(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ImageFileSet::sets(files));
  // Counts files, not shots: 1000 shots are 3000 items per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_PairCard)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IncrementalPairing(benchmark::State& state) {
  auto files = cardFiles(static_cast<int>(state.range(0)));
  // Leaves two files per shot, still in order, so each RAW is directly followed by its JPEG; 500
  // shots make 1000 adds.
  std::erase_if(files, [](const ImageFileSet::File& file) { return file.contentType == UTType::xmp(); });
  for (auto _ : state) {
    // A new pairer per iteration keeps files added in one pass from affecting the next; its
    // construction and destruction are timed too.
    ImageFilePairer pairer;
    for (const auto& file : files) benchmark::DoNotOptimize(pairer.add(file));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_IncrementalPairing)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_RelativeURLFromScannedURL(benchmark::State& state) {
  // Root and URL are built once, outside the loop, so only the conversion is timed.
  auto root = RootURL::fromFileSystemPath("/media/jo/EOS_DIGITAL");
  auto url = URL::fileURL("/media/jo/EOS_DIGITAL/DCIM/100CANON/IMG 0001.CR3", false);
  for (auto _ : state) benchmark::DoNotOptimize(RelativeURL::fromURL(url, root));
}
BENCHMARK(BM_RelativeURLFromScannedURL);

}  // namespace
}  // namespace pelora
