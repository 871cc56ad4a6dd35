#include "ImportClient/Sources/FileScan.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "FileEnumeration/FileEnumeration.h"
#include "TransferWatching/FolderScanner.h"

namespace pelora {

std::optional<ScanEvent> ScanEvent::classify(const URL& url, const std::set<ContentType>& contentTypes) {
  std::optional<UTType> type;
  try {
    type = resourceValues(url, {URLResourceKey::contentType}).contentType;
  } catch (const std::exception& error) {
    return ScanEvent::unreadable(url, error.what());
  }
  if (!type) return std::nullopt;
  if (!contentTypes.empty() && !accepts(contentTypes, *type)) return std::nullopt;
  auto absolute = AbsoluteURL::fromURL(url);
  if (!absolute) return ScanEvent::unreadable(url, "The file's location " + url.absoluteString() + " is not valid.");
  return ScanEvent::found(ImageFileSet::File{std::move(*absolute), std::move(*type)});
}

namespace {

AsyncStream<ScanEvent> listing(URL folder, std::set<ContentType> contentTypes) {
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  Task<void> producer([continuation, folder = std::move(folder), contentTypes = std::move(contentTypes)] {
    std::vector<FolderScanner::LandedFile> files;
    try {
      files = FolderScanner::scan(FolderScanner::Scope::subtree(folder), FolderScanner::Window::unbounded());
    } catch (...) {
      continuation.finish(std::current_exception());
      return;
    }
    for (const auto& file : files) {
      if (isCancelled()) break;
      if (auto event = ScanEvent::classify(file.url, contentTypes)) continuation.yield(std::move(*event));
    }
    continuation.finish();
  });
  continuation.onTermination([producer](AsyncStreamTermination) { producer.cancel(); });
  return std::move(stream);
}

}  // namespace

std::string_view FileScan::name() const {
  static constexpr std::string_view names[] = {"picked", "transferRun", "folder", "watchedFolder"};
  return names[value.index()];
}

AsyncStream<ScanEvent> FileScan::folderEvents(const RootURL& root, const std::set<ContentType>& contentTypes) {
  return listing(root.url(), contentTypes);
}

AsyncStream<ScanEvent> FileScan::folderEvents(std::string_view rootText, const std::set<ContentType>& contentTypes) {
  if (auto root = RootURL::fromRawValue(rootText)) return folderEvents(*root, contentTypes);
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  auto url = URL::fromString(rootText).value_or(URL::fileURL(std::string(rootText), true));
  continuation.finish(std::make_exception_ptr(FolderScanError::unreadableFolder(std::move(url))));
  return std::move(stream);
}

}  // namespace pelora
