// Photos and batches for the export feature's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ExportClient/ExportClient.h"
#include "ExportFeature/ExportItems.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

// A photo that renders: a RAW file in a folder with its pipeline and
// rendering metadata.
inline ResolvedPhoto renderable(std::int64_t id, std::string name) {
  ResolvedPhoto photo;
  photo.projectItemId = id;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath("/photos/trip");
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue(name)};
  photo.originalFileName = name;
  photo.contentType = ContentType("com.adobe.raw-image");
  photo.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(600, 400), PipelineInputType::usingLibRAW()}});
  ImageRenderingMetadata metadata;
  LibRAWRenderingMetadata raw;
  raw.orientedNativeSize = PixelSize(600, 400);
  metadata.libRAW = raw;
  photo.pipelineImageMetadata = metadata;
  photo.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  return photo;
}

// A batch of `count` photos into /exports (what they are does not matter
// to a session).
inline ExportBatchRequest batchOf(std::size_t count) {
  std::vector<ResolvedPhoto> photos;
  std::vector<std::int64_t> ids;
  for (std::size_t i = 0; i < count; ++i) {
    ids.push_back(static_cast<std::int64_t>(i + 1));
    photos.push_back(renderable(ids.back(), "DSC0" + std::to_string(i + 1) + ".dng"));
  }
  return ExportBatchRequest{.baseUrl = URL::fileURL("/exports", true),
                            .settings = {},
                            .items = makeExportItems(ids, {}, photos),
                            .projectName = std::nullopt,
                            .date = Date()};
}

}  // namespace pelora
