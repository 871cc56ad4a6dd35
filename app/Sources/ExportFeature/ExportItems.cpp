/*
 * Gathers the inputs of an export with two queries over the same project items, one for resolved
 * photos and one for import metadata, and joins them in memory by project item id. Neither result
 * is relied on for order: makeExportItems walks the requested ids and looks up both sides, which
 * restores the order asked for.
 */
#include "ExportFeature/ExportItems.h"

#include <exception>
#include <string>
#include <tuple>

#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

// Created on first use and then shared by later calls.
const Logger& logger() {
  static const Logger instance("ExportItemMetadata");
  return instance;
}

// An id listed twice still matches its row once. The column carries its table name because the
// metadata query joins other tables that also have an `id`.
SQLFragment itemsIn(const std::vector<std::int64_t>& ids) {
  std::vector<DatabaseValue> values;
  values.reserve(ids.size());
  for (std::int64_t id : ids) values.emplace_back(id);
  return inList(SQLFragment::column("projectItems", "id"), values);
}

}  // namespace

// The selected columns must stay in the order of the Row tuple in fetchAll, id first and document
// second.
SQLFragment ExportItemMetadata::query(const SQLQuery& projectItems) {
  return projectItems
      .join("projectImages", SQLFragment::column("projectItems", "primaryImageId") + " = " +
                                 SQLFragment::column("projectImages", "id"))
      .join("importItems", SQLFragment::column("projectImages", "importItemId") + " = " +
                               SQLFragment::column("importItems", "id"))
      .select({SQLFragment::column("projectItems", "id"), SQLFragment::column("importItems", "extractedMetadata")});
}

std::vector<ExportItemMetadata> ExportItemMetadata::fetchAll(Connection& connection, const SQLQuery& projectItems) {
  using Row = std::tuple<std::int64_t, std::optional<std::string>>;
  std::vector<ExportItemMetadata> rows;
  for (auto& [id, document] : pelora::fetchAll<Row>(connection, query(projectItems))) {
    ExportItemMetadata row{id, std::nullopt};
    if (document) {
      // Caught per row, so one damaged document leaves its own row without metadata while the
      // remaining rows are still decoded.
      try {
        row.extractedMetadata = decodeJSON<ExtractedMetadata>(*document);
      } catch (const std::exception& error) {
        logger().error("The extracted metadata of project item %lld does not decode: %s",
                       static_cast<long long>(id), error.what());
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

ExportInputs readExportInputs(Connection& connection, const std::vector<std::int64_t>& ids) {
  // Both queries start from this one selection, so they cover the same items.
  const SQLQuery items = SQLQuery::from("projectItems").where(itemsIn(ids));
  ExportInputs inputs;
  inputs.photos = pelora::fetchAll<ResolvedPhoto>(connection, ResolvedPhoto::query(items));
  auto rows = ExportItemMetadata::fetchAll(connection, items);
  inputs.metadata.reserve(rows.size());
  for (auto& row : rows) {
    const std::int64_t id = row.projectItemId;
    // A photo without a metadata row simply has no entry, which makeExportItems treats as no
    // capture time.
    inputs.metadata.emplace(id, std::move(row));
  }
  return inputs;
}

std::vector<ExportItem> makeExportItems(const std::vector<std::int64_t>& ids, const ExportItemMetadataMap& metadata,
                                        const std::vector<ResolvedPhoto>& photos) {
  // Holds pointers into `photos`, valid because the map does not outlive this call and the vector
  // is not changed during it.
  std::unordered_map<std::int64_t, const ResolvedPhoto*> byId;
  byId.reserve(photos.size());
  for (const auto& photo : photos) byId.emplace(photo.projectItemId, &photo);
  std::vector<ExportItem> items;
  items.reserve(ids.size());
  // With ids 7, 3, 9 and photos for 3 and 7, the result is 7 then 3. A repeated id gives a
  // repeated item, since the lookup leaves the photo untouched.
  for (std::int64_t id : ids) {
    const auto found = byId.find(id);
    if (found == byId.end()) continue;
    const ResolvedPhoto& photo = *found->second;
    auto render = photo.renderConfig();
    if (!render) continue;
    auto source = photo.imageSourceReference();
    if (!source) continue;
    std::optional<CaptureDateTime> captured;
    // The capture time stays absent both when the id has no entry and when its entry has no
    // decoded metadata; the photo is exported either way.
    if (const auto entry = metadata.find(id); entry != metadata.end() && entry->second.extractedMetadata)
      captured = entry->second.extractedMetadata->imageMetadata.captureDateTime;
    items.push_back(ExportItem{photo.projectItemId, captured, photo.originalFileName, std::move(*source),
                               std::move(*render)});
  }
  return items;
}

}  // namespace pelora
