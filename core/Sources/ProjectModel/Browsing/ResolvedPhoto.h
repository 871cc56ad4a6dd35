// One photo of the open project as every display and editor sees it: the
// project item, its primary image's import state, whereabouts and
// reachability, the rendering facts stored at import, and its current edit
// split into components together with the project look the edit points to.
// One statement over eight tables gives a whole photo per row, the edit
// components decoded inside SQLite; what displays and renderers derive from
// it (look, edit document, render request, colour transform) is computed on
// each call from the record alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "BaseModel/ContentType.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "EditingComponents/EditComponents.h"
#include "EditingComponents/EditingComponents.h"
#include "EditingComponents/LookComponent.h"
#include "EditsModel/EffectiveValue.h"
#include "Geometry/Geometry.h"
#include "ImageSource/ImageSource.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/StoredValues.h"
#include "ProjectModel/Tables/ImportItemLocation.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsDatabase.h"

namespace pelora {

class Connection;
struct LookListItem;

// Why a photo's file cannot be reached now: the volume holding its import
// folder is offline (with the volume's name when known), or the file is gone.
struct ItemUnavailability {
  struct VolumeOffline {
    std::optional<std::string> volume;
    bool operator==(const VolumeOffline&) const = default;
  };
  struct FileMissing {
    bool operator==(const FileMissing&) const = default;
  };

  std::variant<VolumeOffline, FileMissing> value;

  static ItemUnavailability volumeOffline(std::optional<std::string> volume) {
    return {VolumeOffline{std::move(volume)}};
  }
  static ItemUnavailability fileMissing() { return {FileMissing{}}; }

  bool operator==(const ItemUnavailability&) const = default;
};

// A row is 26 columns wide: one per field, the location taking the four
// location columns of `importItems` (folder id, relative URL, asset local and
// cloud identifiers). Columns are bound to fields by position. NULL in the
// item id, status, the two availability flags, the content type or the
// balance, geometry and intermediate components fails the row with the
// missing-column error; JSON that does not decode fails it with its decoding
// error.
struct ResolvedPhoto {
  std::int64_t projectItemId = 0;
  ImportItemStatus importItemStatus = ImportItemStatus::notStarted;
  bool isVolumeOffline = false;
  bool isFileMissing = false;
  std::optional<std::string> offlineVolumeName;
  // Root of the import folder holding the file.
  std::optional<RootURL> rootUrl;
  std::optional<ImportItemLocation> location;
  std::optional<std::string> originalFileName;
  ContentType contentType{UTType::image()};
  std::optional<PipelineDocument> pipelineDocument;
  std::optional<ImageRenderingMetadata> pipelineImageMetadata;
  std::optional<AvailableColorMatrices> availableColorMatrices;
  // The image's current edit row and its stamp.
  std::optional<std::int64_t> projectEditId;
  std::optional<EditVersion> projectEditVersion;
  std::optional<InputComponent> inputComponent;
  // The edit's own formation; its reference names the look it came from.
  std::optional<FormationComponent> formationComponent;
  BalanceComponent balanceComponent;
  GeometryComponent geometryComponent;
  IntermediateComponent intermediateComponent;
  // The project look the edit points to, with its name and stamp.
  std::optional<ReferencedLookComponent> referencedLookComponent;
  std::optional<std::string> referencedLookName;
  std::optional<EditVersion> referencedLookVersion;
  // Why the import item's processing failed, as it was stored; none while
  // it has not failed.
  std::optional<std::string> importItemStatusError;

  // Copied, moved and compared wherever a photo is shown: compiled once, in
  // the record's own source, rather than in every unit that holds one.
  ResolvedPhoto();
  ResolvedPhoto(const ResolvedPhoto&);
  ResolvedPhoto(ResolvedPhoto&&) noexcept;
  ResolvedPhoto& operator=(const ResolvedPhoto&);
  ResolvedPhoto& operator=(ResolvedPhoto&&) noexcept;
  ~ResolvedPhoto();

  std::int64_t id() const { return projectItemId; }

  // A template, so that only the units that read rows build the
  // descriptors.
  template <class R = ResolvedPhoto>
  static constexpr auto tableColumns() {
    return std::tuple{column("projectItemId", &R::projectItemId),
                      column("importItemStatus", &R::importItemStatus),
                      column("isVolumeOffline", &R::isVolumeOffline),
                      column("isFileMissing", &R::isFileMissing),
                      column("offlineVolumeName", &R::offlineVolumeName),
                      column("rootUrl", &R::rootUrl),
                      enumerationGroup("location", &R::location),
                      column("originalFileName", &R::originalFileName),
                      column("contentType", &R::contentType),
                      column("pipelineDocument", &R::pipelineDocument).json(),
                      column("pipelineImageMetadata", &R::pipelineImageMetadata).json(),
                      column("availableColorMatrices", &R::availableColorMatrices).json(),
                      column("projectEditId", &R::projectEditId),
                      column("projectEditVersion", &R::projectEditVersion),
                      column("inputComponent", &R::inputComponent).json(),
                      column("formationComponent", &R::formationComponent).json(),
                      column("balanceComponent", &R::balanceComponent).json(),
                      column("geometryComponent", &R::geometryComponent).json(),
                      column("intermediateComponent", &R::intermediateComponent).json(),
                      column("referencedLookComponent", &R::referencedLookComponent).json(),
                      column("referencedLookName", &R::referencedLookName),
                      column("referencedLookVersion", &R::referencedLookVersion),
                      column("importItemStatusError", &R::importItemStatusError)};
  }

  // The statement selecting the resolved photos of the rows `projectItems`
  // selects. `projectItems` must read the table `projectItems` alone (no
  // joins of its own); its conditions, grouping and ordering are kept. Adds
  // the primary image and its import item (inner joins: an item without
  // either gives no row), the two availability tables, the import folder,
  // the image's current edit and that edit's look (left joins).
  static SQLFragment query(const SQLQuery& projectItems);

  // --- Reachability

  bool isUnavailable() const { return isVolumeOffline || isFileMissing; }
  // An offline volume wins over a missing file.
  std::optional<ItemUnavailability> unavailability() const;
  // Why the photo failed to be added, for a photo whose import failed and
  // whose file is reachable: the badge "Failed to add" says no more.
  std::optional<std::string> importFailure() const;

  // --- Where the pixels are

  // The root's text immediately followed by the file's relative text; none
  // for an asset, without a root, without a location, or when the joined
  // text is no file URL.
  std::optional<URL> url() const;
  // A file: `url()` (none when it has none). An asset: its local identifier
  // and the platform type of `contentType` (an identifier the type table
  // does not know still forms a type, conforming only to itself).
  std::optional<ImageSourceReference> imageSourceReference() const;

  // --- The edit, derived

  // The own formation when there is one, else the referenced look, else the
  // default look.
  LookComponent lookComponent() const;
  EditingComponents editingComponents() const;
  Edits edits() const;
  std::optional<PipelineDescriptor> pipelineDescriptor() const;
  ResolvedLook resolvedLook() const;
  LookEditsType lookEditsType() const;
  std::optional<SelectedLook> selectedLook() const;
  std::optional<std::int64_t> selectedLookId() const;
  // The record as "Set Look" leaves it for `look` (none: the base look),
  // before it is read again: no own formation, and the look's content and
  // name in place of the one referred to. The look's stamp is unknown here
  // and left empty.
  void takeLook(const LookListItem* look);
  // "Base" for the default look, else the referenced look's name, or
  // "Untitled" without one (an own formation from no look is "Untitled").
  std::string lookName() const;
  // The edit's stamp (0 without a current edit) and the look's.
  ResolvedEditVersion resolvedEditVersion() const;

  // --- Sizes and pipelines offered

  // The current pipeline option's oriented native size.
  std::optional<Size> orientedNativeSize() const;
  // That size after the stored geometry (crop, perspective, auto-crop and
  // orientation as stored, whatever their switches).
  std::optional<Size> outputSize() const;
  // Each input the pipeline document's options offer, once, in the canonical
  // order; empty without a document.
  std::vector<PipelineInputType> availableInputTypes() const;
  // The formations of the document's current pipeline; empty without a
  // document or a current pipeline.
  std::vector<PipelineFormationType> availableFormationTypes() const;

  // --- Rendering

  // The stored matrices, else those derived from the LibRaw metadata.
  std::optional<AvailableColorMatrices> resolvedColorMatrices() const;
  // The matrix chosen by the colour-matrix key of the effective inputs (the
  // default inputs when the edit is not in effect), falling back to the
  // LibRaw metadata's default transform when no matrix matches; none
  // without matrices and without LibRaw metadata.
  std::optional<ResolvedCameraToSRGBTransform> cameraToSRGBTransform(const EffectiveValue<Edits>& edits) const;
  // The render request of the photo with its own edit: none without a
  // pipeline, rendering metadata or image source. Built with minimal caching
  // and marked available whatever the reachability flags say.
  std::optional<RenderConfig> renderConfig() const;

  friend bool operator==(const ResolvedPhoto&, const ResolvedPhoto&);
};

// The observed request of one photo: its resolved photo, or none. Equal
// requests (by id) share one observation, which fetches again after every
// committed change to any of the eight tables the statement reads.
struct ResolvedPhotoRequest {
  using Value = std::optional<ResolvedPhoto>;
  std::int64_t id = 0;

  Value fetch(Connection& connection) const;

  bool operator==(const ResolvedPhotoRequest&) const = default;
};

// Reading whole photos decodes every edit component: compiled once, here.
extern template std::vector<ResolvedPhoto> fetchAll<ResolvedPhoto>(Connection&, const SQLFragment&);
extern template std::optional<ResolvedPhoto> fetchOne<ResolvedPhoto>(Connection&, const SQLFragment&);

}  // namespace pelora

template <>
struct std::hash<pelora::ResolvedPhotoRequest> {
  std::size_t operator()(const pelora::ResolvedPhotoRequest& request) const noexcept {
    return std::hash<std::int64_t>{}(request.id);
  }
};
