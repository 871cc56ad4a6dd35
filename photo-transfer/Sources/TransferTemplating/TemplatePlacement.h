// The placement of every transfer: each file goes where the transfer's path
// template names it. Capture metadata is read only when the template asks
// for it, and only from RAW and image files; a camera file's metadata is
// read from its first mebibyte, fetched through the run's content provider
// into a temporary file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CameraMetadata/MetadataReader.h"
#include "TokenTemplating/TokenTemplating.h"
#include "TransferCore/Placement.h"
#include "TransferCore/SourceContent.h"
#include "TransferTemplating/TransferPathTemplate.h"
#include "TransferTemplating/TransferTemplateProblem.h"
#include "TransferTemplating/TransferTokens.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

// Reads a file's placement inputs; used from any thread but the
// interface's: it reads on the calling thread, as a run's placers and
// workers are threads of their own.
class TemplatePlacementReading {
 public:
  virtual ~TemplatePlacementReading() = default;
  // Blocks; throws what reading the file throws.
  virtual TemplatePlacementInputs inputs(const URL& file) const = 0;
};

// Reads the capture date and offset and the camera's make and model through
// the photo metadata reader; `serial` stays none.
//
// With an in-process reader as well, a file of a kind that reader serves is
// read by it first, and its answer is taken when it
// holds the capture date, the make and the model; anything less (a field
// missing, a file it cannot open) is read again through the first reader.
// The in-process reader reads the same EXIF tags the first one asks of
// ExifTool (DateTimeOriginal and OffsetTimeOriginal of the EXIF IFD, Make and
// Model of IFD0), so a file's folder is the same either way; where ExifTool
// would take a field from elsewhere (an XMP Make), the in-process answer
// lacks it and ExifTool is asked, as it is for a make or model beyond
// ASCII, whose bytes ExifTool hands on in its own way. A JPEG holding a
// second EXIF block (an editor's after the camera's) is placed by its
// first, whose date the import records as the photo's capture date;
// ExifTool alone took the second's. It spares a card of camera photos about
// 3-4 ms of ExifTool's processor time a file, most of a transfer's work.
class TemplatePlacementMetadataReader final : public TemplatePlacementReading {
 public:
  explicit TemplatePlacementMetadataReader(MetadataReader reader) : reader_(std::move(reader)) {}
  TemplatePlacementMetadataReader(MetadataReader reader, MetadataReader inProcess)
      : reader_(std::move(reader)), inProcess_(std::move(inProcess)) {}
  // Over ExifTool's shared stay-open runner, with exiv2 in process for the
  // kinds below.
  static std::shared_ptr<const TemplatePlacementMetadataReader> makeDefault();
  // The default in-process reader: exiv2, for JPEG files only. A RAW
  // file that exiv2 does not open is named by LibRaw's identification in
  // its own words ("EOS M50" for ExifTool's "Canon EOS M50"), which would
  // move a card's photos to other folders; JPEGs have no such second path.
  static std::shared_ptr<const MetadataBackend> inProcessBackend();
  // Starts that runner's ExifTool now, unless one runs, and waits for it;
  // a start that fails is left to the first read. For a run, before it
  // starts the threads that place its files ahead of their copies: where
  // the system has few threads or processes to spare, placements waiting
  // for ExifTool would otherwise hold those its start needs, and each
  // would fail once the start had been refused for long enough.
  static void prepareDefault();
  // Throws the first reader's errors unchanged, a field its backend does
  // not serve among them; the in-process reader's are never seen.
  TemplatePlacementInputs inputs(const URL& file) const override;

 private:
  MetadataReader reader_;
  std::optional<MetadataReader> inProcess_;
};

// Made once per run; never changes.
class TemplatePlacement {
 public:
  using Inputs = TemplatePlacementInputs;

  // How much of a camera file is fetched for its metadata.
  static constexpr std::int64_t headByteLimit = 1'048'576;

  TemplatePlacement(TransferPathTemplate pathTemplate, TransferBatchContext context,
                    std::shared_ptr<const TemplatePlacementReading> reader,
                    std::shared_ptr<const SourceContentProviding> contentProvider);
  // With the default reader over ExifTool.
  TemplatePlacement(TransferPathTemplate pathTemplate, TransferBatchContext context,
                    std::shared_ptr<const SourceContentProviding> contentProvider);

  // The file's inputs; blocks while metadata is read. Nothing is read for a
  // template without capture tokens, nor for a file that is neither RAW nor
  // image. A template with problems (it does not parse, uses an unknown
  // token, or needs tags the transfer lacks) places no file: every file
  // fails with "The path template is not valid: " and the first problem.
  // Throws `PlacementError` with the file's URL (a camera file's camera
  // URL) and the failure's description.
  Inputs inputs(const SourceFile& file) const;

  // The template rendered for the file: each "/"-separated part on its own,
  // a token without value written as its key in braces ("{exif-year}"), an
  // empty token dropped with the separators beside it, empty parts left
  // out. Never fails; may be empty.
  std::string relativePath(const SourceFile& file, const SourceSurvey& survey, const Inputs& inputs) const;

  // The values its tokens are answered from.
  static TransferItemContext itemContext(const SourceFile& file, const SourceSurvey& survey);

  const TransferPathTemplate& pathTemplate() const { return template_; }
  const TransferBatchContext& context() const { return context_; }
  bool readsMetadata() const { return readsMetadata_; }

 private:
  // Fetches the head of a camera file into a temporary file and reads it.
  Inputs cameraInputs(const SourceFile& file) const;

  TransferPathTemplate template_;
  TransferBatchContext context_;
  std::shared_ptr<const TemplatePlacementReading> reader_;
  std::shared_ptr<const SourceContentProviding> contentProvider_;
  Template parsed_;
  bool readsMetadata_ = false;
  std::vector<TransferTemplateProblem> problems_;
};

static_assert(Placement<TemplatePlacement>);

}  // namespace pelora
