// Copying 40 files of 25 MiB of seeded random bytes to one destination on
// the build disk (never a tmpfs, where flushing costs nothing), through the
// file copier without verification and with each copy read back. The
// anchor, measured in the same run, is what a user would otherwise run: `cp`
// of the files into a fresh folder, `sync` of the copies, then `sha256sum`
// of the copies, as child processes. Before each of the three the sources'
// pages are dropped from the cache, so each reads them from the device as
// from a card; the anchor's `sha256sum` may still read its copies from the
// cache, while the copier's read-back goes to the device. Goals: at most
// 1.25 × the anchor without verification, 2 × with it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "AnchorCommands.h"
#include "TransferCore/FileCopier.h"

namespace {

using namespace pelora;
namespace fs = std::filesystem;

constexpr int kFiles = 40;
constexpr std::size_t kFileSize = 25u << 20;
constexpr long kTmpfsMagic = 0x01021994;

// The sources, written once into a folder of the build tree and removed at
// exit with their copies.
struct Sources {
  fs::path folder;
  std::vector<fs::path> files;
  std::string problem;

  Sources() {
    folder = fs::path(PELORA_BINARY_DIR) / "bench-data" / ("transfer-copy-" + std::to_string(::getpid()));
    fs::create_directories(folder / "sources");
    struct statfs volume {};
    if (::statfs(folder.c_str(), &volume) == 0 && volume.f_type == kTmpfsMagic) {
      problem = "the build folder is on a tmpfs";
      return;
    }
    std::mt19937_64 random(20260821);
    std::vector<std::uint64_t> words(kFileSize / sizeof(std::uint64_t));
    for (int i = 0; i < kFiles; ++i) {
      for (auto& word : words) word = random();
      fs::path file = folder / "sources" / ("DSC_" + std::to_string(1000 + i) + ".NEF");
      int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (descriptor < 0 || ::write(descriptor, words.data(), kFileSize) != static_cast<ssize_t>(kFileSize) ||
          ::fsync(descriptor) != 0) {
        problem = "could not write " + file.string();
        if (descriptor >= 0) ::close(descriptor);
        return;
      }
      ::close(descriptor);
      files.push_back(file);
    }
  }
  ~Sources() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  // A new, empty destination folder.
  fs::path freshDestination(const std::string& name) const {
    fs::path destination = folder / name;
    fs::remove_all(destination);
    fs::create_directories(destination);
    return destination;
  }
  // Drops the sources' pages from the cache (they were flushed when written).
  void evict() const {
    for (const auto& file : files) {
      int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (descriptor < 0) continue;
      ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
      ::close(descriptor);
    }
  }
};

const Sources& sources() {
  static const Sources made;
  return made;
}

using bench::runCommand;
using bench::secondsOf;

struct AnchorSeconds {
  double copyAndSync = 0;
  double total = 0;
};

// `sync` is given the copies, so it flushes them alone (as the copier
// flushes each copy) and not whatever else this shared machine has written.
AnchorSeconds secondsOfAnchor() {
  const Sources& s = sources();
  fs::path destination = s.freshDestination("anchor");
  s.evict();
  std::vector<std::string> cp{"cp"}, sync{"sync"}, sha{"sha256sum"};
  for (const auto& file : s.files) {
    cp.push_back(file.string());
    sync.push_back((destination / file.filename()).string());
  }
  cp.push_back(destination.string() + "/");
  sha.insert(sha.end(), sync.begin() + 1, sync.end());
  AnchorSeconds anchor;
  anchor.copyAndSync = secondsOf([&] {
    runCommand(cp);
    runCommand(sync);
  });
  anchor.total = anchor.copyAndSync + secondsOf([&] { runCommand(sha); });
  return anchor;
}

double secondsOfCopier(CopiedFilePolicy policy) {
  const Sources& s = sources();
  fs::path destination = s.freshDestination("copier");
  s.evict();
  FileCopier copier{policy, ExistingFilePolicy::verifyBySize, 1 << 20, makeSHA256Hasher()};
  return secondsOf([&] {
    for (const auto& file : s.files) {
      auto result = copier.copy(URL::fileURL(file.string()), {URL::fileURL((destination / file.filename()).string())},
                                std::nullopt, nullptr);
      if (result.createdURLs().size() != 1) throw std::runtime_error("a copy was not created");
      benchmark::DoNotOptimize(result);
    }
  });
}

void BM_CopyFortyFilesToOneDestination(benchmark::State& state) {
  if (!sources().problem.empty()) {
    state.SkipWithError(sources().problem.c_str());
    return;
  }
  double anchor = 0, anchorCopy = 0, skipping = 0, verifying = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const AnchorSeconds measured = secondsOfAnchor();
    anchor += measured.total;
    anchorCopy += measured.copyAndSync;
    state.ResumeTiming();
    const double skip = secondsOfCopier(CopiedFilePolicy::skipVerification);
    state.SetIterationTime(skip);
    skipping += skip;
    state.PauseTiming();
    verifying += secondsOfCopier(CopiedFilePolicy::verifyDestination);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["anchorSeconds"] = anchor / n;
  // Of which `cp` and `sync`; the rest is `sha256sum`.
  state.counters["anchorCopySeconds"] = anchorCopy / n;
  state.counters["skipVerificationSeconds"] = skipping / n;
  state.counters["verifyDestinationSeconds"] = verifying / n;
  state.counters["skipVerificationRatio"] = skipping / anchor;
  state.counters["verifyDestinationRatio"] = verifying / anchor;
}
BENCHMARK(BM_CopyFortyFilesToOneDestination)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
