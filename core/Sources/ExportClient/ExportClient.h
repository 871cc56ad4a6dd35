// Exporting photos: the records that cross between the export user interface
// and the export engine, and the client that writes batches of photos as
// files or one photo as encoded bytes, registered as `exportClient`.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Data.h"
#include "Coding/Date.h"
#include "Concurrency/AsyncStream.h"
#include "ExportSettingsModel/ExportSettings.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "ImageSource/ImageSource.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "URL/URL.h"

namespace pelora {

// One photo to export.
struct ExportItem {
  // The photo's row in the project; carried for the callers.
  std::int64_t projectItemId = 0;
  // Feeds the capture tokens of the path template.
  std::optional<CaptureDateTime> captureDateTime;
  // With its extension; feeds the "filename" token without it.
  std::optional<std::string> originalFileName;
  // Where the pixels come from; carried for the callers (the engine reads
  // the source of `render`).
  ImageSourceReference source;
  // The complete render request of the photo with its edit.
  RenderConfig render;
  bool operator==(const ExportItem&) const = default;
};

// One file the batch will write.
struct PreparedItem {
  struct Destination {
    URL url;
    // "File: <path>", as the log names it.
    std::string description() const { return "File: " + url.path(); }
    bool operator==(const Destination&) const = default;
  };

  RenderConfig render;
  ExportFormat format;
  Destination destination;
  // The resolver chose to replace an existing file there.
  bool replacesExisting = false;
  bool operator==(const PreparedItem&) const = default;
};

// One batch: where, how and which photos, in export order.
struct ExportBatchRequest {
  // Every resolved relative path is appended to it.
  URL baseUrl;
  ExportSettings settings;
  std::vector<ExportItem> items;
  // For the "project" token.
  std::optional<std::string> projectName;
  // When the batch was asked for: the date tokens of every item.
  Date date;

  struct Prepared {
    std::vector<PreparedItem> items;
    // The destinations left alone because a file was there.
    std::vector<URL> skipped;
    bool operator==(const Prepared&) const = default;
  };

  bool operator==(const ExportBatchRequest&) const = default;
};

// One photo encoded to bytes: the settings' format and the item's render.
struct ExportRenderRequest {
  ExportSettings settings;
  ExportItem item;
  bool operator==(const ExportRenderRequest&) const = default;
};

// One element of a batch's stream: preparing began, writing began, the
// fraction of the prepared files written (k/n after the k-th of n), done.
struct ExportBatchStatus {
  enum class Kind { beginPrepare, beginExport, exportProgress, success };
  Kind kind = Kind::beginPrepare;
  double progress = 0;  // of exportProgress

  static ExportBatchStatus beginPrepare() { return {Kind::beginPrepare, 0}; }
  static ExportBatchStatus beginExport() { return {Kind::beginExport, 0}; }
  static ExportBatchStatus exportProgress(double fraction) { return {Kind::exportProgress, fraction}; }
  static ExportBatchStatus success() { return {Kind::success, 0}; }

  friend bool operator==(const ExportBatchStatus& a, const ExportBatchStatus& b) {
    return a.kind == b.kind && (a.kind != Kind::exportProgress || a.progress == b.progress);
  }
};

// The export engine's own failures, each with a fixed text for alerts.
struct ExportError : std::exception {
  enum class Code { imageNotAvailable, destinationCreateFailed, finalizeFailed, cgImageWriteFailed };
  explicit ExportError(Code code) : code(code) {}
  Code code;
  // "The photo could not be rendered.", "The file could not be created.",
  // "The file could not be written.", "The image could not be converted."
  const char* what() const noexcept override;
  friend bool operator==(const ExportError& a, const ExportError& b) { return a.code == b.code; }
};

struct ExportClient {
  // Creates the folder and its missing parents; an existing folder is fine.
  // Throws FileError.
  std::function<void(const URL&)> createExportDirectory;
  // Starts the batch on a task of its own and returns its stream at once:
  // beginPrepare; (the resolver's error ends it here); beginExport;
  // exportProgress after each written file; success. Any failure ends the
  // stream with that error; files written before stay. When the consumer
  // stops, the run is cancelled and stops before its next file.
  std::function<AsyncStream<ExportBatchStatus>(const ExportBatchRequest&)> exportBatch;
  // The bytes of the item encoded exactly as a batch would write it.
  std::function<Data(const ExportRenderRequest&)> exportRender;

  static constexpr std::string_view dependencyName = "exportClient";
  // The batch run over one image writer, shared by every batch and render.
  static ExportClient liveValue();
  // Every operation reports "Unimplemented: 'ExportClient.<operation>'" and
  // throws.
  static ExportClient testValue();
};

}  // namespace pelora
