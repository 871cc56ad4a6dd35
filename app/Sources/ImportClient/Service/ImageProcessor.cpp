#include "ImportClient/Service/ImageProcessor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <exception>

#include "Clocks/Clock.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "ExifTool/ExifToolError.h"
#include "DatabaseTables/SQLFragment.h"
#include "LensCorrectionsModel/LensCorrectionsSupport.h"
#include "Logging/Logger.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/Tables/CompiledRecords.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"
#include "ImportClient/Internal/WholeImageFiles.h"
#include "ImportClient/Service/ImportErrorText.h"
#include "ImageSourceReader/ImageSourceReader.h"

namespace pelora {

namespace {

constexpr const char* noSource = "no source";
constexpr const char* notInApplePhotos = "The image is not in the photo library.";
constexpr const char* noPipelineInput = "no pipeline input";

std::string processorErrorText(const std::exception_ptr& error) { return importErrorText(error); }

const Logger& processorLog() {
  static const Logger instance("Importing");
  return instance;
}

Clock& stillClock() {
  static const auto clock = ContinuousClock::make();
  return *clock;
}

using Footprint = FileFootprint;

std::optional<Footprint> footprintOf(const std::optional<URL>& file) {
  if (!file) return std::nullopt;
  return fileFootprint(file->path());
}

// Whether the metadata stored with the item may come from another version
// of its file than the one `now` is of.
bool storedMetadataMayDiffer(const ImageProcessor::Input& input, const std::optional<Footprint>& now) {
  if (!input.storedMetadata || !now) return false;
  return !input.storedMetadata->footprint || *input.storedMetadata->footprint != *now;
}

// Whether the file was changed within `window` of now. Judged by the
// status-change time, which the kernel sets on every write and no copy can
// date back or ahead (a card's modification times can lie hours ahead); a
// time further ahead than the window (the clock was set back) tells nothing.
bool changedWithin(const Footprint& footprint, std::chrono::nanoseconds window) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t age = now - footprint.changedNanoseconds;
  return age < window.count() && -age < window.count();
}

// Waits until the file keeps one footprint over a look and its last change
// lies `settling.stillFor` back, and gives that footprint; none when it has
// not by `deadline`, or is gone. Real time on purpose: the file system's
// times are real ones.
std::optional<Footprint> waitUntilStill(const std::optional<URL>& file, Footprint last,
                                        const ImageProcessor::Settling& settling, Clock::Instant deadline) {
  while (stillClock().now() < deadline) {
    stillClock().sleep(settling.interval);
    const auto now = footprintOf(file);
    if (!now) return std::nullopt;
    if (*now == last && !changedWithin(*now, settling.stillFor)) return now;
    last = *now;
  }
  return std::nullopt;
}

}  // namespace

bool ImageProcessor::Input::isSourceUnavailable() const {
  if (!location) return true;
  if (std::holds_alternative<ImportItemPhotosAsset>(*location)) return false;
  auto fileURL = url(*this);
  if (!fileURL) return true;
  return ::access(fileURL->path().c_str(), R_OK) != 0;
}

ImageProcessor::Outcome ImageProcessor::outcome(const Input& input) const {
  auto reference = imageSourceReference(input);
  if (!reference) return Outcome::failed(noSource);
  const bool isAsset = std::holds_alternative<ImportItemPhotosAsset>(*input.location);

  std::optional<ImageMetadata> assetMetadata;
  if (isAsset && !input.hasExtractedMetadata) {
    auto source = photoRenderingClient.openImageSource(*reference);
    if (!source || !*source) return Outcome::failed(notInApplePhotos);
    assetMetadata = imageInfoClient.readMetadata(**source);
  }

  auto info = photoRenderingClient.performImport(*reference);
  if (!info) return isAsset ? Outcome::failed(notInApplePhotos) : Outcome::deferred();
  if (!info->pipelineDocument.current) return Outcome::failed(noPipelineInput);
  const PipelineDescriptor descriptor = *info->pipelineDocument.current;
  const auto transform = info->availableColorMatrices.resolvedTransform(std::nullopt);
  const auto config = info->metadata.renderingConfig(transform);
  auto balanceContext = BalanceContext::make(descriptor.inputType(), config);
  return Outcome::processed(Pipeline{.assetMetadata = std::move(assetMetadata),
                                     .info = std::move(*info),
                                     .descriptor = descriptor,
                                     .balanceContext = std::move(balanceContext)});
}

std::optional<ImageProcessor::Output> ImageProcessor::process(const Input& input) const {
  const std::optional<URL> file =
      input.location && std::holds_alternative<ImportItemFile>(*input.location) ? url(input) : std::nullopt;
  // A file still being written (a folder copied back while its items
  // waited, a folder handed over while it is copied) reads as damaged, or
  // as a JPEG grey where its data is still missing. A read of a file that
  // changed while it was read, or just before, waits for the file to keep
  // still: the read stands if it saw the file as it stays, else it is made
  // again. A file that does not keep still is handed back to the queue
  // (`FileStillChangingError`).
  int stillWaits = 0;
  std::optional<Footprint> before;
  std::optional<Clock::Instant> waitsEnd;
  // `whole`: the read gave the photo's picture and pipeline, from a file
  // that ends as a whole file of its kind ends (endsAsAWholeImage). Such a
  // read of a file that kept still while it was read stands at once: a copy
  // the moment before needs no wait. Any other read of a file changed just
  // before may have met a copy that paused for longer than the read (a JPEG
  // cut inside its data decodes, grey where its data is missing); it waits
  // for the file to keep still.
  const auto readStands = [&](bool whole) {
    if (!before || !settling.judgesChanges) return true;
    const auto after = footprintOf(file);
    if (!after) return true;
    if (*after == *before && (whole || !changedWithin(*after, settling.stillFor))) return true;
    if (!waitsEnd) waitsEnd = Clock::later(stillClock().now(), settling.longestWait);
    const auto still = stillWaits < settling.waits ? waitUntilStill(file, *after, settling, *waitsEnd) : std::nullopt;
    if (!still) throw FileStillChangingError("its file is still changing");
    if (*after == *before && *still == *after) return true;
    processorLog().notice("Item %lld was read while its file was changing; it is read again now that the file keeps "
                          "still",
                          static_cast<long long>(input.importItemId));
    ++stillWaits;
    return false;
  };
  for (int exifToolAttempt = 1;;) {
    before = footprintOf(file);
    std::exception_ptr error;
    try {
      auto read = outcome(input);
      auto* processed = std::get_if<Outcome::Processed>(&read.value);
      if (processed && storedMetadataMayDiffer(input, before)) {
        // The file may not be the one its stored metadata was read from (it
        // was replaced or rewritten since the scan, or it is not known which
        // one that was): its metadata is read again in this read, so that
        // the record and the picture agree.
        auto source = ImageSourceFile::fromFileURL(*file);
        processed->pipeline.fileMetadata = imageInfoClient.readMetadata(*source);
        processed->pipeline.fileRating = input.storedMetadata->fileRating;
      }
      const bool whole = processed && settling.judgesChanges && file && endsAsAWholeImage(file->path());
      if (!std::holds_alternative<Outcome::Deferred>(read.value) && !readStands(whole)) continue;
      if (processed && processed->pipeline.fileMetadata && input.storedMetadata->footprint)
        processorLog().notice("Item %lld's file changed after its metadata was read; its metadata is read again",
                              static_cast<long long>(input.importItemId));
      const bool deferred = std::holds_alternative<Outcome::Deferred>(read.value);
      return Output{input.importItemId, input.id, std::move(read), deferred ? std::nullopt : before,
                    deferred || !before ? std::nullopt : std::optional(file->path())};
    } catch (const SystemRefusalError&) {
      throw;
    } catch (const FileStillChangingError&) {
      throw;
    } catch (const CancellationError&) {
      if (isCancelled()) return std::nullopt;
      error = std::current_exception();
    } catch (const ExifToolError& failedRead) {
      // A read of the photo's details that timed out is asked again before
      // the photo fails for good.
      if (isWorthAskingAgain(failedRead, exifToolAttempt, kExifToolAttempts) && !isCancelled()) {
        ++exifToolAttempt;
        processorLog().notice("Reading the details of item %lld outlived ExifTool's time limit; asking again (%d of %d)",
                              static_cast<long long>(input.importItemId), exifToolAttempt, kExifToolAttempts);
        continue;
      }
      error = std::current_exception();
    } catch (...) {
      error = std::current_exception();
      // A disk with no room says nothing of the photo.
      if (isDiskFullError(error)) throw NoRoomError(processorErrorText(error));
    }
    if (input.isSourceUnavailable()) return Output{input.importItemId, input.id, Outcome::deferred()};
    auto failed = Outcome::failed(processorErrorText(error));
    try {
      if (!readStands(false)) continue;
    } catch (const CancellationError&) {
      return std::nullopt;
    }
    return Output{input.importItemId, input.id, std::move(failed), before,
                  before ? std::optional(file->path()) : std::nullopt};
  }
}

}  // namespace pelora

namespace pelora {

bool ImageProcessor::writeProcessed(const Pipeline& pipeline, const Output& output, Connection& connection) {
  const SQLFragment item = SQLFragment::column("importItems", "id") + " = " + SQLFragment::value(output.importItemId);

  // 1. The metadata read from an asset; its date columns only with a date.
  if (pipeline.assetMetadata) {
    auto assignments = ImportItem::Updates::setExtractedMetadata(ExtractedMetadata{*pipeline.assetMetadata});
    if (!pipeline.assetMetadata->captureDateTime) assignments.resize(2);  // extractedMetadata, originalFileName
    execute(connection, updateStatement("importItems", assignments, item));
  }
  // The metadata read again from a file that changed since the scan, in
  // place of the old file's; the photo's rating with it, unless the
  // photographer changed it since the file gave it.
  if (pipeline.fileMetadata) {
    execute(connection, updateStatement("importItems",
                                        ImportItem::Updates::setExtractedMetadata(ExtractedMetadata{*pipeline.fileMetadata}),
                                        item));
    if (pipeline.fileRating) {
      XMPRating rating = XMPRating::zero;
      if (pipeline.fileMetadata->rating)
        rating = xmpRatingFromRawValue(*pipeline.fileMetadata->rating).value_or(XMPRating::zero);
      connection.execute(
          R"(UPDATE "projectItems" SET "rating" = ? WHERE "rating" = ? AND "id" = )"
          R"((SELECT "projectItemId" FROM "projectImages" WHERE "id" = ?))",
          rating, *pipeline.fileRating, output.projectImageId);
    }
  }

  // 2. Lens corrections merged into what was stored, so that an edit naming
  // a stored Lensfun record still finds it.
  ImageRenderingMetadata metadata = pipeline.info.metadata;
  if (metadata.lensCorrections) {
    if (auto stored = findByKey<ImportItem>(connection, output.importItemId);
        stored && stored->pipelineImageMetadata && stored->pipelineImageMetadata->lensCorrections)
      metadata.lensCorrections = stored->pipelineImageMetadata->lensCorrections->merging(*metadata.lensCorrections);
  }
  // 3. What the photo offers.
  const LensCorrectionsSupport support(metadata.lensCorrections);

  // 4. The rendering information.
  connection.execute(
      R"(UPDATE "importItems" SET "lensCorrectionsSupport" = ?, "pipelineDocument" = ?, "pipelineImageMetadata" = ?, )"
      R"("availableColorMatrices" = ? WHERE "id" = ?)",
      encodeColumnJSON(support), encodeColumnJSON(pipeline.info.pipelineDocument), encodeColumnJSON(metadata),
      encodeColumnJSON(pipeline.info.availableColorMatrices), output.importItemId);

  // 5. The image's current edit.
  const auto current = connection.fetchOne<std::tuple<std::int64_t, std::optional<std::string>>>(
      R"(SELECT "id", "editsLensCorrectionType" FROM "projectEdits" WHERE "projectImageId" = ? AND "status" = 'current' LIMIT 1)",
      output.projectImageId);
  if (!current) {
    // 6. The first edit.
    ProjectEdit::Draft edit{.dataVersion = ProjectEdit::DataVersion::v4,
                            .editVersion = EditVersion{0},
                            .projectImageId = output.projectImageId,
                            .status = AdjustmentVersionStatus::current};
    edit.balanceComponentFields.contextType = pipeline.balanceContext.type();
    edit.balanceComponentFields.isEnabled = true;
    edit.balanceComponentFields.defaultTemperature = pipeline.balanceContext.defaultTemperature();
    edit.balanceComponentFields.defaultTint = pipeline.balanceContext.defaultTint();
    edit.inputComponentFields = inputComponentFields(pipeline.descriptor.inputType(), support);
    insert(connection, edit);
    return true;
  }
  // 7. An edit without a lens-correction type takes the new preference.
  const auto& [editId, lensCorrectionType] = *current;
  if (!lensCorrectionType && support.preference)
    connection.execute(R"(UPDATE "projectEdits" SET "editsLensCorrectionType" = ? WHERE "id" = ?)",
                       encodeColumnJSON(*support.preference), editId);
  return false;
}

}  // namespace pelora
