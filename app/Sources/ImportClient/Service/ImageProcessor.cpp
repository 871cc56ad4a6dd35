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
#include "ImportClient/Service/ImportErrorText.h"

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

// What a file looks like from outside: its size and modification time.
struct Footprint {
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const Footprint&) const = default;
};

std::optional<Footprint> footprintOf(const std::optional<URL>& file) {
  if (!file) return std::nullopt;
  struct stat status {};
  if (::stat(file->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return Footprint{static_cast<std::int64_t>(status.st_size),
                   static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Whether a file was changed within `window` of now by the wall clock its
// modification times are written in; a time ahead of the clock counts too.
bool changedWithin(const Footprint& footprint, std::chrono::nanoseconds window) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  return now - footprint.modifiedNanoseconds < window.count();
}

// Waits until the file has kept one footprint for a whole settle interval;
// false when it still changes after `ImageProcessor::kLongestSettleWait`, or
// is gone. Real time on purpose: the file system's times are real ones.
bool waitUntilSettled(const std::optional<URL>& file, Footprint last) {
  static const auto clock = ContinuousClock::make();
  const auto deadline = Clock::later(clock->now(), ImageProcessor::kLongestSettleWait);
  while (clock->now() < deadline) {
    clock->sleep(ImageProcessor::kSettleInterval);
    const auto now = footprintOf(file);
    if (!now) return false;
    if (*now == last && !changedWithin(*now, ImageProcessor::kSettleInterval)) return true;
    last = *now;
  }
  return false;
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
  return Outcome::processed(Pipeline{std::move(assetMetadata), std::move(*info), descriptor, std::move(balanceContext)});
}

std::optional<ImageProcessor::Output> ImageProcessor::process(const Input& input) const {
  const std::optional<URL> file =
      input.location && std::holds_alternative<ImportItemFile>(*input.location) ? url(input) : std::nullopt;
  int settleWaits = 0;
  // A file still being written (a folder copied back while its items
  // waited for it) reads as damaged: such a failure waits for the file to
  // keep still and is tried again, instead of counting a sound photo as
  // unreadable. A file that was still when it failed fails for good, one
  // written just before once it has kept still; one that will not keep
  // still waits, deferred, for its folder to change again.
  std::optional<Footprint> before;
  const auto failure = [&](Outcome failed) -> std::optional<Outcome> {
    if (!before || settleWaits >= kSettleRetries) return failed;
    const auto after = footprintOf(file);
    if (!after) return failed;
    if (*after == *before && (settleWaits > 0 || !changedWithin(*after, 2 * kSettleInterval))) return failed;
    processorLog().notice("Item %lld failed while its file was changing; it is read again once the file keeps still",
                          static_cast<long long>(input.importItemId));
    if (!waitUntilSettled(file, *after)) return Outcome::deferred();
    ++settleWaits;
    return std::nullopt;
  };
  for (int attempt = 1;; ++attempt) {
    before = footprintOf(file);
    std::exception_ptr error;
    try {
      return Output{input.importItemId, input.id, outcome(input)};
    } catch (const SystemRefusalError&) {
      throw;
    } catch (const CancellationError&) {
      if (isCancelled()) return std::nullopt;
      error = std::current_exception();
    } catch (const ExifToolError& failedRead) {
      // A read of the photo's details that timed out is asked again before
      // the photo fails for good.
      if (isWorthAskingAgain(failedRead, attempt, kExifToolAttempts) && !isCancelled()) {
        processorLog().notice("Reading the details of item %lld outlived ExifTool's time limit; asking again (%d of %d)",
                              static_cast<long long>(input.importItemId), attempt + 1, kExifToolAttempts);
        continue;
      }
      error = std::current_exception();
    } catch (...) {
      error = std::current_exception();
    }
    if (input.isSourceUnavailable()) return Output{input.importItemId, input.id, Outcome::deferred()};
    try {
      if (auto outcome = failure(Outcome::failed(processorErrorText(error))))
        return Output{input.importItemId, input.id, std::move(*outcome)};
    } catch (const CancellationError&) {
      return std::nullopt;
    }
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
