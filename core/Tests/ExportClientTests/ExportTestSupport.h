// A render service that paints small synthetic photos, the items and
// requests that name them, reading files back through ExifTool, and
// collecting a batch's stream.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Calendar/TimeZone.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolRequest.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExportClient/ExportClient.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotographyCore/ManagedImage.h"

namespace pelora::testing {

namespace fs = std::filesystem;

// 2026-04-23 12:05:09 UTC, exported in a zone two hours east.
inline const Date kExportDate = Date::fromSecondsSince1970(1776945909);

inline ImageSourceReference photoNamed(const std::string& name) {
  return ImageSourceReference::fromFileURL(URL::fileURL("/photos/" + name));
}

inline RenderConfig renderOf(const std::string& name) {
  return RenderConfig{RenderConfig::CachingMode::minimum, PipelineDescriptor::displayDomain(), photoNamed(name),
                      ImageRenderingConfig{}, EffectiveValue<Edits>(), false};
}

// The photo "/photos/<name>" with the original file name given.
inline ExportItem itemWithFileName(const std::string& name, std::optional<std::string> fileName) {
  return ExportItem{.projectItemId = 1,
                    .captureDateTime = std::nullopt,
                    .originalFileName = std::move(fileName),
                    .source = photoNamed(name),
                    .render = renderOf(name)};
}
// The same with its own name as the original file name.
inline ExportItem itemNamed(const std::string& name) { return itemWithFileName(name, name); }

// A horizontal sRGB gradient, opaque.
inline ImagePtr gradient(int width, int height) {
  Bitmap bitmap(PixelFormat::rgba8, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      row[4 * x] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
      row[4 * x + 1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
      row[4 * x + 2] = 96;
      row[4 * x + 3] = 255;
    }
  }
  return Image::make(std::move(bitmap), ColorProfile::named(NamedColorSpace::sRGB));
}

// The render service of the tests: every photo renders as a gradient of
// its size (600 × 400 unless set), or as nothing when listed as failing;
// `onRender` runs first. A photo with a source file opens as that file.
struct FakeRenderService {
  std::map<std::string, std::pair<int, int>> sizes;
  std::set<std::string> failing;
  std::map<std::string, fs::path> sourceFiles;
  std::function<void(const std::string&)> onRender;

  PhotoRenderingClient client() const {
    PhotoRenderingClient client;
    auto self = std::make_shared<FakeRenderService>(*this);
    client.renderForExport = [self](const RenderConfig& config) -> std::optional<ManagedImage> {
      const std::string name = config.source.file()->url.lastPathComponent();
      if (self->onRender) self->onRender(name);
      if (self->failing.contains(name)) return std::nullopt;
      auto size = self->sizes.contains(name) ? self->sizes.at(name) : std::pair{600, 400};
      return ManagedImage(gradient(size.first, size.second));
    };
    client.openImageSource = [self](const ImageSourceReference& source) -> std::optional<ImageSourceFileRef> {
      const std::string name = source.file()->url.lastPathComponent();
      auto found = self->sourceFiles.find(name);
      if (found == self->sourceFiles.end()) return std::nullopt;
      return ImageSourceFile::fromFileURL(URL::fileURL(found->second.string()));
    };
    return client;
  }
};

// Runs `body` with the fake render service, the export date and a zone two
// hours east of UTC.
template <class F>
decltype(auto) withExportDependencies(const FakeRenderService& renders, F&& body) {
  return withDependencies(
      [&](DependencyValues& values) {
        values.set<PhotoRenderingClient>(renders.client());
        values.set<DateGenerator>(DateGenerator::constant(kExportDate));
        values.set<TimeZoneKey>(*TimeZone::fromSecondsFromGMT(7200));
      },
      std::forward<F>(body));
}

// What a batch's stream yielded, and the error it ended with.
struct StreamResult {
  std::vector<ExportBatchStatus> statuses;
  std::exception_ptr error;

  template <class E>
  std::optional<E> errorAs() const {
    if (!error) return std::nullopt;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return e;
    } catch (...) {
      return std::nullopt;
    }
  }
};

inline StreamResult collect(AsyncStream<ExportBatchStatus> stream,
                            const std::function<bool(const ExportBatchStatus&)>& stopAfter = {}) {
  StreamResult result;
  try {
    while (auto status = stream.next()) {
      result.statuses.push_back(*status);
      if (stopAfter && stopAfter(*status)) {
        stream.cancel();
        break;
      }
    }
  } catch (...) {
    result.error = std::current_exception();
  }
  return result;
}

// The file's tags as ExifTool reads them (-n, no groups).
inline ExifToolDictionary readTags(const fs::path& file, std::vector<std::string> options = {}) {
  static const auto runner = ExifToolStayOpen::make(ExifToolScript());
  options.push_back("-n");
  options.push_back(fs::absolute(file).string());
  return readDictionary(*runner, options);
}

inline std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pelora::testing
