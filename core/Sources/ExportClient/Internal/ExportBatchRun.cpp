#include "ExportClient/Internal/ExportBatchRun.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "Coding/UUID.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportSettingsModel/ExportPathResolver.h"
#include "Logging/Logger.h"
#include "URL/FileError.h"
#include "URL/URL.h"
#include "TemporaryFolders/TemporaryFolders.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

const Logger& exportRunLog() {
  static const Logger log("ExportClient");
  return log;
}

struct Overloaded {
  template <class... F>
  struct Set : F... {
    using F::operator()...;
  };
};
template <class... F>
Overloaded::Set<F...> overloaded(F... f) {
  return {f...};
}

// The relative path's levels below the base folder; empty levels (a leading
// or doubled "/") add nothing.
fs::path below(const URL& base, const std::string& relative) {
  fs::path path = base.fileSystemPath();
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t slash = relative.find('/', start);
    const std::string level = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!level.empty()) path /= level;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return path;
}

// Anything at the path, a dangling link included.
bool existsAt(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

void createFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw FileError::fromErrno(error.value(), folder.string(), true);
}

}  // namespace

std::size_t exportConcurrency() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int available = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return static_cast<std::size_t>(std::clamp(available, 1, 4));
}

ExportBatchRequest::Prepared prepareBatch(const ExportBatchRequest& request) {
  const std::string extension = fileExtension(request.settings.format.dataFormat);
  const ExportBatchContext batch{
      .presetName = request.settings.presetName, .projectName = request.projectName, .date = request.date};
  auto result = ExportPathResolver::resolve(
      request.settings.pathTemplate.rawValue, batch, request.settings.collisionStrategy, request.items,
      [&](const ExportItem& item, std::int64_t position) {
        return ExportItemContext{.filename = item.originalFileName
                                                 ? std::optional(deletingPathExtension(*item.originalFileName))
                                                 : std::nullopt,
                                 .ext = extension,
                                 .position = position,
                                 .captureDateTime = item.captureDateTime};
      },
      [&](const std::string& relative) { return existsAt(below(request.baseUrl, relative)); });
  if (const auto* error = std::get_if<ExportPathResolver::Error>(&result)) ExportPathResolver::throwError(*error);
  const auto& outcomes = std::get<std::vector<ExportPathResolver::Outcome>>(result);
  ExportBatchRequest::Prepared prepared;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto& outcome = outcomes[i];
    const URL url = URL::fileURL(below(request.baseUrl, outcome.path).string(), DirectoryHint::notDirectory);
    if (outcome.kind == ExportPathResolver::Outcome::Kind::skipped) {
      prepared.skipped.push_back(url);
      continue;
    }
    prepared.items.push_back(PreparedItem{
        .render = request.items[i].render,
        .format = request.settings.format,
        .destination = {url},
        .replacesExisting = outcome.kind == ExportPathResolver::Outcome::Kind::replaced,
    });
  }
  return prepared;
}

void runExportBatch(const ExportBatchRequest& request, const AsyncStream<ExportBatchStatus>::Continuation& continuation,
                    const ImageWriterService& writer) {
  exportRunLog().info("Preparing export of %ld items…", static_cast<long>(request.items.size()));
  continuation.yield(ExportBatchStatus::beginPrepare());
  ExportBatchRequest::Prepared prepared;
  try {
    prepared = prepareBatch(request);
  } catch (...) {
    continuation.finish(std::current_exception());
    return;
  }
  // What an export cut off in these folders left behind; the files of
  // exports still going, this process's or another's, are claimed and stay.
  std::set<fs::path> folders;
  for (const auto& item : prepared.items) folders.insert(fs::path(item.destination.url.fileSystemPath()).parent_path());
  for (const auto& folder : folders) StagedFile::removeLeftovers(folder);
  for (const auto& url : prepared.skipped) exportRunLog().info("Skipping (collision): %s", url.path().c_str());
  exportRunLog().info("Prepared export of %ld items (%ld skipped) from %ld", static_cast<long>(prepared.items.size()),
                static_cast<long>(prepared.skipped.size()), static_cast<long>(request.items.size()));
  continuation.yield(ExportBatchStatus::beginExport());

  // Photos are exported several at a time: much of a photo's cost (reading
  // its file and metadata, encoding, writing, flushing) runs on one core, so
  // one photo after the other leaves the others idle. What the user sees
  // stays as if they were exported one by one: photos are started, named and
  // counted in the batch's order, each taking its final name only after the
  // one before it, and a failed photo ends the batch with every photo before
  // it written and none after it (their temporary files are removed).
  struct Shared {
    std::mutex mutex;
    std::condition_variable_any turn;
    std::size_t next = 0;       // the next photo to start
    std::size_t committed = 0;  // the photos that took their name (or were skipped)
    std::optional<std::size_t> failed;  // the first photo that failed
    std::exception_ptr error;           // its error
    // Names this batch will still write, the photos' whose turn has not
    // come: a file that takes a new suffix must not take one of them.
    std::set<fs::path> planned;
  } shared;
  for (const auto& item : prepared.items) shared.planned.insert(item.destination.url.fileSystemPath());
  const CollisionStrategy strategy = request.settings.collisionStrategy;
  const std::size_t count = prepared.items.size();

  // Gives a photo its name; called with the lock held, on the photo's turn.
  auto place = [&](const PreparedItem& item, StagedFile& file, const fs::path& path) {
    if (item.replacesExisting) {
      file.promote(path, true);
      return;
    }
    if (file.promote(path, false)) return;
    // Another writer took the name after preparing.
    switch (strategy) {
      case CollisionStrategy::overwrite:
        file.promote(path, true);
        return;
      case CollisionStrategy::skip:
        exportRunLog().info("Skipping (collision): %s", path.c_str());
        return;
      case CollisionStrategy::autoSuffix:
        break;
    }
    for (std::int64_t n = 2; n <= ExportPathResolver::probeLimit; ++n) {
      const fs::path candidate = numberedPath(path.string(), n);
      if (shared.planned.contains(candidate) || existsAt(candidate)) continue;
      checkCancellation();
      if (file.promote(candidate, false)) return;
    }
    throw TokenProbing::ProbeExhausted(ExportPathResolver::probeLimit);
  };

  auto exportItem = [&](std::size_t k, const PreparedItem& item) {
    const fs::path destination = item.destination.url.fileSystemPath();
    try {
      createFolder(destination.parent_path());
    } catch (const FileError& error) {
      // Said of the file the user asked for, not of a folder on its way.
      throw FileError::fromErrno(error.posixError, destination.string(), true);
    }
    writer.exportImage(
        item.render, item.format, item.destination.url,
        [&](StagedFile& file, const fs::path& path) {
          checkCancellation();
          std::unique_lock lock(shared.mutex);
          const std::stop_token stop = currentStopToken();
          shared.turn.wait(lock, stop, [&] { return shared.committed == k || (shared.failed && *shared.failed < k); });
          // An earlier photo failed, or the batch was cancelled: this one
          // is not named.
          if (shared.committed != k || stop.stop_requested()) throw CancellationError();
          shared.planned.erase(item.destination.url.fileSystemPath());
          place(item, file, path);
          ++shared.committed;
          continuation.yield(
              ExportBatchStatus::exportProgress(static_cast<double>(shared.committed) / static_cast<double>(count)));
          shared.turn.notify_all();
        },
        true);
  };

  // Takes the next photo until none is left or one has failed.
  auto work = [&] {
    while (true) {
      std::size_t k = 0;
      {
        std::lock_guard lock(shared.mutex);
        if (shared.failed || shared.next == count) return;
        k = shared.next++;
        const PreparedItem& item = prepared.items[k];
        exportRunLog().info("Exporting item %ld to %s", static_cast<long>(k), item.destination.description().c_str());
        ImageWriterService::announceExport(item.destination.url);
      }
      try {
        checkCancellation();
        exportItem(k, prepared.items[k]);
      } catch (...) {
        std::lock_guard lock(shared.mutex);
        if (!shared.failed || k < *shared.failed) {
          shared.failed = k;
          shared.error = std::current_exception();
        }
        shared.turn.notify_all();
        return;
      }
    }
  };

  const std::size_t helpers = std::min(exportConcurrency(), count) - (count > 0 ? 1 : 0);
  std::vector<Task<void>> others;
  for (std::size_t i = 0; i < helpers; ++i) others.emplace_back(work);
  {
    // The batch's cancellation reaches every photo under way.
    std::stop_callback cancelOthers(currentStopToken(), [&others] {
      for (const auto& task : others) task.cancel();
    });
    work();
    for (const auto& task : others) task.wait();
  }
  if (shared.error) {
    continuation.finish(shared.error);
    return;
  }
  continuation.yield(ExportBatchStatus::success());
  continuation.finish();
}

Data exportRender(const ExportRenderRequest& request, const ImageWriterService& writer) {
  exportRunLog().info("Exporting item as to data...");
  // In a folder of its own, made afresh: a name in the shared temporary
  // folder could be another process's file (or a link planted there), which
  // the write would replace and the clean-up delete.
  std::string folder = (fs::temp_directory_path() / "pelora-export-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) throw FileError(FileError::Code::fileWriteUnknown, folder);
  noteTemporaryFolder(folder);  // for a way out of the process that runs no destructor
  const fs::path path = fs::path(folder) / dependency<UUIDGenerator>()().uuidString();
  auto remove = [&] {
    forgetTemporaryFolder(folder);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  };
  try {
    writer.exportImage(request.item.render, request.settings.format,
                       URL::fileURL(path.string(), DirectoryHint::notDirectory));
  } catch (...) {
    remove();
    throw;
  }
  std::ifstream file(path, std::ios::binary);
  Data bytes;
  if (file) bytes = Data{std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())};
  const bool failed = !file.is_open() || file.bad();
  file.close();
  remove();
  if (failed) throw FileError(FileError::Code::fileReadUnknown, path.string());
  return bytes;
}

ExportClient liveExportClient(std::shared_ptr<const ImageWriterService> writer) {
  return ExportClient{
      .createExportDirectory = [](const URL& url) { createFolder(url.fileSystemPath()); },
      .exportBatch =
          [writer](const ExportBatchRequest& request) {
            return AsyncStream<ExportBatchStatus>([&](AsyncStream<ExportBatchStatus>::Continuation continuation) {
              Task<void> run([request, continuation, writer] { runExportBatch(request, continuation, *writer); });
              continuation.onTermination([run](AsyncStreamTermination) { run.cancel(); });
            });
          },
      .exportRender = [writer](const ExportRenderRequest& request) { return exportRender(request, *writer); },
  };
}

ExportClient ExportClient::liveValue() { return liveExportClient(std::make_shared<const ImageWriterService>()); }

ExportClient ExportClient::testValue() {
  return ExportClient{
      .createExportDirectory = unimplementedThrowing<void(const URL&)>("ExportClient.createExportDirectory"),
      .exportBatch = unimplementedThrowing<AsyncStream<ExportBatchStatus>(const ExportBatchRequest&)>(
          "ExportClient.exportBatch"),
      .exportRender = unimplementedThrowing<Data(const ExportRenderRequest&)>("ExportClient.exportRender"),
  };
}

}  // namespace pelora
