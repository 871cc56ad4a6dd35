/*
 * Looks for processed HEIF items whose stored metadata and pipeline document give the same size
 * with its sides exchanged, and has them imported again. One search for such a pipeline option
 * serves both predicates; the second also compares the stored pixel size. The query picks a
 * predicate row by row, and the entry point collects the ids in a database read before the
 * re-import starts.
 */
#include "ImportClient/Service/TurnedHEIFItems.h"

#include <exception>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "ImportClient/Service/ImageProcessing.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

const Logger& turnedLogger() {
  static const Logger instance("Importing");
  return instance;
}

}  // namespace

namespace {

// The display-domain option whose size is the metadata's shown size with the
// sides exchanged.
const PipelineOption* turnedOption(const ImageMetadata& metadata, const PipelineDocument& document) {
  // A missing size gives nothing to compare, and a square would match its own correct option,
  // since exchanging equal sides changes nothing. For a shown size of 3024x4032, an option of
  // 4032x3024 matches and one of 3024x4032 does not.
  const auto& shown = metadata.orientedPixelSize;
  if (!shown || shown->width() == shown->height()) return nullptr;
  for (const auto& option : document.options) {
    if (option.pipelineInput.isDisplayDomain() && option.orientedNativeSize.width() == shown->height() &&
        option.orientedNativeSize.height() == shown->width())
      return &option;
  }
  return nullptr;
}

}  // namespace

bool wasReadTurnedTwice(const ImageMetadata& metadata, const PipelineDocument& document) {
  return turnedOption(metadata, document) != nullptr;
}

bool wasDecodedSideways(const ImageMetadata& metadata, const PipelineDocument& document) {
  const PipelineOption* option = turnedOption(metadata, document);
  // With stored pixels of 4032x3024 shown as 3024x4032, an option of 4032x3024 answers true. Where
  // the stored pixels are 3024x4032 themselves, the same option answers false here, though
  // `wasReadTurnedTwice` is true.
  return option && metadata.pixelSize == option->orientedNativeSize;
}

std::set<std::int64_t> itemsReadTurnedTwice(Connection& connection) {
  static const UTType heif("public.heif-standard");
  std::set<std::int64_t> found;
  // Conformance to HEIF is decided by UTType and not in SQL, so the distinct types are fetched
  // first and rows only for those that conform.
  for (const auto& type : connection.fetchAll<std::string>(
           R"(SELECT DISTINCT "contentType" FROM "importItems" WHERE "status" = 'processed')")) {
    if (!UTType(type).conforms(heif)) continue;
    using Row = std::tuple<std::int64_t, bool, std::optional<std::string>, std::optional<std::string>>;
    for (const auto& [id, isFile, extracted, document] : connection.fetchAll<Row>(
             R"(SELECT "id", "importFolderId" IS NOT NULL AND "relativeUrl" IS NOT NULL, "extractedMetadata", )"
             R"("pipelineDocument" FROM "importItems" WHERE "status" = 'processed' AND "contentType" = ?)",
             type)) {
      if (!extracted || !document) continue;
      // The try is inside the row loop, so one row that does not decode is skipped and the search
      // goes on.
      try {
        const ImageMetadata metadata = decodeColumnJSON<ExtractedMetadata>(*extracted).imageMetadata;
        const PipelineDocument pipeline = decodeColumnJSON<PipelineDocument>(*document);
        if (isFile ? wasReadTurnedTwice(metadata, pipeline) : wasDecodedSideways(metadata, pipeline))
          found.insert(id);
      } catch (const std::exception&) {
        // Information that does not decode is no sign of the turn.
      }
    }
  }
  return found;
}

void readTurnedHEIFItemsAgain(const ItemReImporter& reImporter) {
  // Cancellation ends this quietly; other failures are logged and go no further.
  try {
    const auto ids = reImporter.database.read([](Connection& c) { return itemsReadTurnedTwice(c); });
    if (ids.empty()) return;
    turnedLogger().notice("%zu HEIF photos whose information was read turned twice are read again", ids.size());
    const ReImportOutcome outcome = reImporter.reImport(ids);
    if (outcome.reread != static_cast<std::int64_t>(ids.size()))
      turnedLogger().notice("%lld of them could not be read now",
                            static_cast<long long>(ids.size()) - static_cast<long long>(outcome.reread));
  } catch (const CancellationError&) {
  } catch (...) {
    turnedLogger().notice("HEIF photos whose information was read turned twice are not read again now: %s",
                          describeError(std::current_exception()).c_str());
  }
}

}  // namespace pelora
