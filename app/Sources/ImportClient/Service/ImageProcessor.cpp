#include "ImportClient/Service/ImageProcessor.h"

#include <unistd.h>

#include <exception>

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
  for (int attempt = 1;; ++attempt) {
    try {
      return Output{input.importItemId, input.id, outcome(input)};
    } catch (const SystemRefusalError&) {
      throw;
    } catch (const CancellationError&) {
      if (isCancelled()) return std::nullopt;
      return Output{input.importItemId, input.id,
                    input.isSourceUnavailable() ? Outcome::deferred()
                                                : Outcome::failed(processorErrorText(std::current_exception()))};
    } catch (const ExifToolError& error) {
      // A read of the photo's details that timed out is asked again before
      // the photo fails for good.
      if (isWorthAskingAgain(error, attempt, kExifToolAttempts) && !isCancelled()) {
        processorLog().notice("Reading the details of item %lld outlived ExifTool's time limit; asking again (%d of %d)",
                              static_cast<long long>(input.importItemId), attempt + 1, kExifToolAttempts);
        continue;
      }
      return Output{input.importItemId, input.id,
                    input.isSourceUnavailable() ? Outcome::deferred()
                                                : Outcome::failed(processorErrorText(std::current_exception()))};
    } catch (...) {
      const auto error = std::current_exception();
      return Output{input.importItemId, input.id,
                    input.isSourceUnavailable() ? Outcome::deferred() : Outcome::failed(processorErrorText(error))};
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
