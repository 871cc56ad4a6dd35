// An export in a process of its own, for the tests of what an export into a
// folder does to the files another export is writing there.
//
//   child-export killed <folder>
//     Exports one photo, "a.jpg", and stops in the middle of writing it:
//     once part of the file is written it prints "writing" and waits to be
//     killed, so that the staging file stays as a crash or a kill leaves it.
//   child-export held <folder> <photo>...
//     Exports the photos; its first write prints "writing <staging file>"
//     and waits until its standard input ends, then the export goes on.
//     Exits with 0 when every photo was written, else prints the error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ExportClient/Internal/ExportBatchRun.h"
#include "ExportClientTests/ExportTestSupport.h"

namespace {

using namespace pelora;
using namespace pelora::testing;

ExportBatchRequest requestFor(const char* folder, std::vector<ExportItem> items) {
  return ExportBatchRequest{.baseUrl = URL::fileURL(folder, DirectoryHint::isDirectory),
                            .settings = {.format = {.dataFormat = ExportFormat::JPGFormat{0.5}},
                                         .pathTemplate = {"{preset}/{filename}.{ext}"},
                                         .collisionStrategy = CollisionStrategy::autoSuffix,
                                         .presetName = "Archival"},
                            .items = std::move(items),
                            .projectName = std::nullopt,
                            .date = kExportDate};
}

StreamResult exportWith(const ExportBatchRequest& request, ImageWriterService::Options options) {
  FakeRenderService renders;
  return withExportDependencies(renders, [&] {
    auto client = liveExportClient(std::make_shared<const ImageWriterService>(std::move(options)));
    return collect(client.exportBatch(request));
  });
}

std::string pathOf(int descriptor) {
  char target[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

int killed(const char* folder) {
  ImageWriterService::Options options;
  options.write = [](int descriptor, const void* data, std::size_t size) -> ssize_t {
    const ssize_t written = ::write(descriptor, data, std::min<std::size_t>(size, 4096));
    std::puts("writing");
    std::fflush(stdout);
    for (;;) ::pause();
    return written;
  };
  exportWith(requestFor(folder, {itemNamed("a.jpg")}), std::move(options));
  return 1;  // never reached: the write waits to be killed
}

int held(const char* folder, std::vector<ExportItem> items) {
  auto first = std::make_shared<std::atomic<bool>>(true);
  ImageWriterService::Options options;
  options.write = [first](int descriptor, const void* data, std::size_t size) -> ssize_t {
    if (first->exchange(false)) {
      std::printf("writing %s\n", pathOf(descriptor).c_str());
      std::fflush(stdout);
      char c = 0;
      while (::read(0, &c, 1) > 0) {
      }
    }
    return ::write(descriptor, data, size);
  };
  const std::size_t count = items.size();
  const auto result = exportWith(requestFor(folder, std::move(items)), std::move(options));
  if (result.error) {
    try {
      std::rethrow_exception(result.error);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "The export failed: %s\n", error.what());
    }
    return 1;
  }
  if (result.statuses.size() != count + 3) {
    std::fprintf(stderr, "The export reported %zu statuses for %zu photos\n", result.statuses.size(), count);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "killed" && argc == 3) return killed(argv[2]);
  if (mode == "held" && argc > 3) {
    std::vector<ExportItem> items;
    for (int i = 3; i < argc; ++i) items.push_back(itemNamed(argv[i]));
    return held(argv[2], std::move(items));
  }
  return 2;
}
