/*
 * Rewrites stored photo and import rows for three schema migrations. Each step first reads the
 * rows it needs into memory and then writes, so no table is changed while a query over it is still
 * open. The pipeline step turns first-layout documents into current ones through small private
 * record types, the adjustment step copies a photo's documents into a new version row, and the
 * folder step derives folders from file URLs. Unusable values mostly skip a row, while a document
 * that does not decode ends the step.
 */
#include "ProjectModel/DataMigrations/SchemaDataSteps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/JSONDocument.h"
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

namespace {

// ---------------------------------------------------------------------------
// The first layout of a pipeline document

enum class V1InputType { openDomainFromCIRAW, openDomainFromLibRAW, displayDomain };
PELORA_ENUM_TEXTS(V1InputType, {openDomainFromCIRAW, "openDomainFromCIRAW"},
                  {openDomainFromLibRAW, "openDomainFromLibRAW"}, {displayDomain, "displayDomain"})

enum class V1FormationType { using2499, usingLUT, nothing };
PELORA_ENUM_TEXTS(V1FormationType, {using2499, "using2499"}, {usingLUT, "usingLUT"}, {nothing, "nothing"})

struct V1Descriptor {
  V1InputType input = V1InputType::displayDomain;
  V1FormationType formation = V1FormationType::nothing;
  PELORA_RECORD(V1Descriptor, input, formation)
};

struct PipelineDocumentV1 {
  std::optional<V1Descriptor> currentPipelineDescriptor;
  std::optional<std::vector<V1Descriptor>> supportedPipelineDescriptors;
  PELORA_RECORD(PipelineDocumentV1, currentPipelineDescriptor, supportedPipelineDescriptors)
};

// The display domain leaves the switch and shares the final return, which also gives the function
// a result for a value outside the enum.
PipelineInputType currentInput(V1InputType input) {
  switch (input) {
    case V1InputType::openDomainFromCIRAW:
      return PipelineInputType::usingCIRAW();
    case V1InputType::openDomainFromLibRAW:
      return PipelineInputType::usingLibRAW();
    case V1InputType::displayDomain:
      break;
  }
  return PipelineInputType::displayDomainInput();
}

// The five pairs that exist today; an open-domain input without formation,
// or the display domain with one, has no current equivalent.
std::optional<PipelineDescriptor> currentDescriptor(const V1Descriptor& descriptor) {
  // An open-domain input needs a formation and the display domain must have none, so each case
  // tests the input before building a descriptor. For example, LibRaw with a LUT is kept, while
  // the display domain with a LUT gives nothing.
  bool display = descriptor.input == V1InputType::displayDomain;
  switch (descriptor.formation) {
    case V1FormationType::nothing:
      if (display) return PipelineDescriptor::make(PipelineInputType::displayDomainInput(), std::nullopt);
      return std::nullopt;
    case V1FormationType::using2499:
      if (display) return std::nullopt;
      return PipelineDescriptor::make(currentInput(descriptor.input), PipelineFormationType::using2499());
    case V1FormationType::usingLUT:
      if (display) return std::nullopt;
      return PipelineDescriptor::make(currentInput(descriptor.input), PipelineFormationType::usingLUT());
  }
  return std::nullopt;
}

// Truncated toward zero; nothing unless both are positive whole numbers
// within range (a NaN or an infinity gives nothing).
std::optional<PixelSize> truncatedSize(double width, double height) {
  // Just below 2^63 (about 9.22e18), so the casts to a 64-bit integer stay in range; converting a
  // larger double would be undefined behaviour.
  constexpr double limit = 9.2e18;
  // Stated as a negated conjunction because comparisons with NaN are false, which makes the whole
  // test reject it. A size of 4000.7 by 3000.2 becomes 4000 by 3000, while 0.9 by 3000 gives
  // nothing, since 0.9 would truncate to zero.
  if (!(width >= 1 && width < limit && height >= 1 && height < limit)) return std::nullopt;
  return PixelSize{static_cast<std::int64_t>(std::trunc(width)), static_cast<std::int64_t>(std::trunc(height))};
}

// The stored size of a photo: the JSON array [width, height], as TEXT or as
// a BLOB of its bytes. Anything else reads as no size.
std::optional<std::pair<double, double>> storedSize(const DatabaseValue& value) {
  // The view borrows the bytes of the value passed in, so decoding has to finish before this
  // function returns.
  std::string_view bytes;
  if (const auto* text = value.text()) {
    bytes = *text;
  } else if (const auto* blob = value.blob()) {
    bytes = std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size());
  } else {
    return std::nullopt;
  }
  try {
    auto numbers = decodeJSON<std::vector<double>>(bytes);
    // An array of one or three numbers is valid JSON but no size. The sign and range of the two
    // numbers are not checked here; truncatedSize does that later.
    if (numbers.size() != 2) return std::nullopt;
    return std::pair{numbers[0], numbers[1]};
  } catch (const DecodingError&) {
    return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// Photos at the layout before adjustment versions

struct PipelineDocumentV6 {
  // Both parts are optional, so that createFirstAdjustmentVersions can tell a document without an
  // option list from one that only lacks a current pipeline; the two are treated differently.
  std::optional<PipelineDescriptor> current;
  std::optional<std::vector<PipelineOption>> options;
  PELORA_RECORD(PipelineDocumentV6, current, options)
};

// One photo row held between the read and the write. The inputs, image and look documents stay
// generic JSON because they are only carried over, and just the look document may be absent.
struct ProjectItemV6 {
  std::int64_t id = 0;
  std::optional<std::int64_t> lookId;
  std::int64_t editVersion = 0;
  std::optional<PipelineDocumentV6> pipelineDocument;
  JSONDocument pipelineInputsDocument;
  JSONDocument pipelineImageDocument;
  std::optional<JSONDocument> pipelineLookDocument;
};

}  // namespace

PipelineDocument upgradeV1PipelineDocument(std::span<const std::uint8_t> text, double orientedWidth,
                                           double orientedHeight) {
  std::string_view json(reinterpret_cast<const char*>(text.data()), text.size());
  try {
    // The current form is tried first, so a document that is already current comes back without
    // its size being looked at.
    return decodeJSON<PipelineDocument>(json);
  } catch (const DecodingError&) {
    // Not the current form: the first layout, whose error is the one to
    // report.
  }
  auto legacy = decodeJSON<PipelineDocumentV1>(json);
  if (!legacy.currentPipelineDescriptor) return PipelineDocument::empty();
  auto current = currentDescriptor(*legacy.currentPipelineDescriptor);
  if (!current) return PipelineDocument::empty();
  auto size = truncatedSize(orientedWidth, orientedHeight);
  if (!size) return PipelineDocument::empty();

  // The current input goes in first, so it gets an option even when the supported list is absent
  // or does not name it.
  std::vector<PipelineInputType> inputs{current->inputType()};
  for (const auto& supported : legacy.supportedPipelineDescriptors.value_or(std::vector<V1Descriptor>{})) {
    inputs.push_back(currentInput(supported.input));
  }
  std::vector<PipelineOption> options;
  // Walking the known inputs instead of the collected ones removes duplicates and fixes the order:
  // CIRAW, LibRAW and CIRAW again yield one option for each of the two.
  for (const auto& input : PipelineInputType::allValues()) {
    if (std::find(inputs.begin(), inputs.end(), input) != inputs.end()) {
      options.push_back(PipelineOption{*size, input});
    }
  }
  return PipelineDocument(current, std::move(options));
}

void upgradePipelineDocuments(Connection& connection) {
  struct Row {
    std::int64_t id;
    std::string document;
    std::pair<double, double> size;
  };
  std::vector<Row> rows;
  connection.forEachRow("SELECT id, pipelineDocument, orientedPixelSize FROM projectItems", [&](RowReader& row) {
    auto [id, document, size] =
        row.read<std::optional<std::int64_t>, std::optional<std::string>, DatabaseValue>();
    auto readSize = storedSize(size);
    // A row with an unreadable size is dropped before its document is decoded, so a bad document
    // in such a row raises no error.
    if (!id || !document || !readSize) return;
    rows.push_back({*id, std::move(*document), *readSize});
  });
  for (const auto& row : rows) {
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(row.document.data()), row.document.size());
    // A document in neither layout throws here and ends the whole step, rather than skipping the
    // one row.
    auto document = upgradeV1PipelineDocument(bytes, row.size.first, row.size.second);
    connection.execute("update projectItems set pipelineDocument = ? where id = ?", encodeJSON(document), row.id);
  }
}

void createFirstAdjustmentVersions(Connection& connection) {
  std::vector<ProjectItemV6> items;
  connection.forEachRow(
      "SELECT id, lookId, editVersion, pipelineDocument, pipelineInputsDocument, pipelineImageDocument, "
      "pipelineLookDocument FROM projectItems",
      [&](RowReader& row) {
        auto [id, lookId, editVersion, document, inputs, image, look] =
            row.read<std::int64_t, std::optional<std::int64_t>, std::int64_t,
                     std::optional<JSONColumn<PipelineDocumentV6>>, JSONColumn<JSONDocument>,
                     JSONColumn<JSONDocument>, std::optional<JSONColumn<JSONDocument>>>();
        ProjectItemV6 item{id, lookId, editVersion, std::nullopt, std::move(inputs.value), std::move(image.value),
                           std::nullopt};
        if (document) item.pipelineDocument = std::move(document->value);
        if (look) item.pipelineLookDocument = std::move(look->value);
        items.push_back(std::move(item));
      });
  for (const auto& item : items) {
    // A missing option list clears the document even if it names a current pipeline, and no
    // version is created for that photo.
    if (!item.pipelineDocument || !item.pipelineDocument->options) {
      connection.execute("UPDATE projectItems SET pipelineDocument = NULL WHERE id = ?", item.id);
      continue;
    }
    // With options but no current pipeline, the photo keeps its document and gets no version.
    if (!item.pipelineDocument->current) continue;
    // Stays empty for a photo without a look document, so that NULL is stored in the new row.
    std::optional<std::string> lookDocument;
    if (item.pipelineLookDocument) lookDocument = item.pipelineLookDocument->text();
    connection.execute(
        "INSERT INTO adjustmentVersions (editVersion, name, projectItemId, status, lookId, pipelineDescriptor, "
        "pipelineInputsDocument, pipelineImageDocument, pipelineLookDocument) "
        "VALUES (?, NULL, ?, 'current', ?, ?, ?, ?, ?)",
        item.editVersion, item.id, item.lookId, encodeJSON(*item.pipelineDocument->current),
        item.pipelineInputsDocument.text(), item.pipelineImageDocument.text(), lookDocument);
  }
}

void assignImportFolders(Connection& connection) {
  struct Candidate {
    std::int64_t id;
    std::int64_t projectId;
    std::optional<std::string> rootUrl;
    std::optional<std::string> bookmark;
    std::optional<std::string> relativeUrl;
    std::optional<std::string> legacyUrl;
  };
  // Ordered by batch and then item. The order matters for the bookmark update below: if two
  // batches of a project share a root, the bookmark of the later batch is the one that stays.
  std::vector<Candidate> candidates;
  connection.forEachRow(
      "SELECT\n"
      "  i.id,\n"
      "  b.projectId,\n"
      "  b.rootUrl,\n"
      "  b.bookmark,\n"
      "  i.relativeUrl,\n"
      "  json_extract(i.legacyPhotoSource, '$.localFile._0.currentUrl') AS legacyUrl\n"
      "FROM importItems i\n"
      "JOIN imports b ON b.id = i.importBatchId\n"
      "WHERE i.importFolderId IS NULL\n"
      "ORDER BY b.id, i.id",
      [&](RowReader& row) {
        auto [id, projectId, rootUrl, bookmark, relativeUrl, legacyUrl] =
            row.read<std::int64_t, std::int64_t, std::optional<std::string>, std::optional<std::string>,
                     std::optional<std::string>, std::optional<std::string>>();
        candidates.push_back({id, projectId, std::move(rootUrl), std::move(bookmark), std::move(relativeUrl),
                              std::move(legacyUrl)});
      });

  for (const auto& item : candidates) {
    std::optional<URL> file;
    std::optional<RootURL> batchRoot;
    // Both the root and the relative path must parse. If either is absent or malformed, the legacy
    // URL is tried instead.
    auto root = item.rootUrl ? RootURL::fromRawValue(*item.rootUrl) : std::nullopt;
    auto relative = item.relativeUrl ? RelativeURL::fromRawValue(*item.relativeUrl) : std::nullopt;
    if (root && relative) {
      file = URL::fromString(root->rawValue() + relative->rawValue());
      batchRoot = root;
    } else if (item.legacyUrl) {
      // This route leaves the batch root empty, so only the folder holding the file is registered
      // and no bookmark is handed over.
      auto legacy = URL::fromString(*item.legacyUrl);
      if (legacy && legacy->isFileURL()) file = legacy->standardized();
    }
    if (!file) continue;

    auto folder = RootURL::fromRawValue(file->deletingLastPathComponent().absoluteString());
    if (!folder) continue;
    // A folder outside the batch root could not reach that root by climbing to its parents, so the
    // item is left unlinked.
    if (batchRoot && !folder->rawValue().starts_with(batchRoot->rawValue())) continue;
    // The stored path was relative to the batch root and now becomes relative to the file's own
    // folder. With root /photos/ and path trip/day1/a.jpg, the folder is /photos/trip/day1/ and
    // the new path is a.jpg; the loop below registers that folder, /photos/trip/ and /photos/.
    auto path = RelativeURL::fromURL(*file, *folder);
    if (!path) continue;

    // The item's folder and, for a batch item, each folder up to the root.
    std::optional<RootURL> current = folder;
    while (current) {
      // Files that share a folder or a parent repeat this insert; OR IGNORE passes over a conflict
      // with a uniqueness constraint instead of ending the step.
      connection.execute("INSERT OR IGNORE INTO importFolders (projectId, rootUrl)\nVALUES (?, ?)", item.projectId,
                         current->rawValue());
      if (!batchRoot) break;
      // Stops after the root itself has been inserted. The prefix test also ends the climb should
      // a parent fall outside the root, and an absent parent ends it through the loop condition.
      if (current->rawValue() == batchRoot->rawValue() ||
          !current->rawValue().starts_with(batchRoot->rawValue())) {
        break;
      }
      current = current->parent();
    }
    // Runs after the climb because it updates an existing row: the root's folder has to be
    // registered first.
    if (batchRoot && item.bookmark) {
      connection.execute("UPDATE importFolders SET bookmark = ?\nWHERE projectId = ? AND rootUrl = ?",
                         *item.bookmark, item.projectId, batchRoot->rawValue());
    }
    // The folder is looked up by project and URL because an ignored insert yields no new id. Path
    // and folder are written together, as the new path only makes sense relative to that folder.
    connection.execute(
        "UPDATE importItems\n"
        "SET\n"
        "  relativeUrl = ?,\n"
        "  importFolderId = (\n"
        "    SELECT id FROM importFolders\n"
        "    WHERE projectId = ? AND rootUrl = ?\n"
        "  )\n"
        "WHERE id = ?",
        path->rawValue(), item.projectId, folder->rawValue(), item.id);
  }
}

}  // namespace pelora
