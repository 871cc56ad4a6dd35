// Exports one photo, "a.jpg", into the folder given and stops in the middle
// of writing it: once part of the file is written it prints "writing" and
// waits to be killed, so that the staging file stays as a crash or a kill
// leaves it.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "ExportClient/Internal/ExportBatchRun.h"
#include "ExportClientTests/ExportTestSupport.h"

int main(int argc, char** argv) {
  using namespace pelora;
  using namespace pelora::testing;
  if (argc != 2) return 2;
  ImageWriterService::Options options;
  options.write = [](int descriptor, const void* data, std::size_t size) -> ssize_t {
    const ssize_t written = ::write(descriptor, data, std::min<std::size_t>(size, 4096));
    std::puts("writing");
    std::fflush(stdout);
    for (;;) ::pause();
    return written;
  };
  const ExportBatchRequest request{
      .baseUrl = URL::fileURL(argv[1], DirectoryHint::isDirectory),
      .settings = {.format = {.dataFormat = ExportFormat::JPGFormat{0.5}},
                   .pathTemplate = {"{preset}/{filename}.{ext}"},
                   .collisionStrategy = CollisionStrategy::autoSuffix,
                   .presetName = "Archival"},
      .items = {itemNamed("a.jpg")},
      .projectName = std::nullopt,
      .date = kExportDate};
  FakeRenderService renders;
  withExportDependencies(renders, [&] {
    auto client = liveExportClient(std::make_shared<const ImageWriterService>(std::move(options)));
    collect(client.exportBatch(request));
  });
  return 1;  // never reached: the write waits to be killed
}
