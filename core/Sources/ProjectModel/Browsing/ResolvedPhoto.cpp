/*
 * Builds the one statement that reads whole photos and derives from a read record its look, edit
 * document, sizes, colour transform and render request. `query` joins the other tables to the
 * caller's item rows and selects the expressions of `selection()`; their order must match the
 * record's fields, since columns are bound by position. The two fetch functions at the end differ
 * only in the condition they put on `projectItems`. The deriving methods need no database:
 * `lookComponent` settles which look counts, `edits` builds the edit document around it, and
 * `renderConfig` joins that document with the image source, metadata and colour transform.
 */
#include "ProjectModel/Browsing/ResolvedPhoto.h"

#include "ProjectModel/Browsing/PrimaryPhoto.h"

#include "EditsModel/EditGeometry.h"
#include "ProjectModel/Editing/ComponentFields.h"
#include "ProjectModel/LooksList.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/Tables/CompiledRecords.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "URL/URL.h"

namespace pelora {

ResolvedPhoto::ResolvedPhoto() = default;
ResolvedPhoto::ResolvedPhoto(const ResolvedPhoto&) = default;
// The declaration promises `noexcept`, so a field whose move throws would end the process instead
// of passing the exception on.
ResolvedPhoto::ResolvedPhoto(ResolvedPhoto&&) noexcept = default;
ResolvedPhoto& ResolvedPhoto::operator=(const ResolvedPhoto&) = default;
ResolvedPhoto& ResolvedPhoto::operator=(ResolvedPhoto&&) noexcept = default;
ResolvedPhoto::~ResolvedPhoto() = default;
// Compares field by field, stamps included, so two photos that look alike but carry different edit
// versions are unequal. A new field joins the comparison by itself.
bool operator==(const ResolvedPhoto&, const ResolvedPhoto&) = default;

namespace {

std::string qualified(std::string_view table, std::string_view column) {
  return quoteIdentifier(table) + "." + quoteIdentifier(column);
}

// "function(table.c1, table.c2, ..., extra)": the group's columns in the
// group's own order, each qualified by its table.
template <class Group>
std::string decodingCall(std::string_view function, std::string_view table,
                         std::string_view extra = {}) {
  // The decoder receives its arguments by position, so the order of `allColumns()` is part of the
  // call's contract. With columns a and b of table t and the extra x, the call reads f(t.a, t.b,
  // x), the names quoted. `extra` is always preceded by a comma, so a group needs at least one
  // column when it is given.
  std::string call = std::string(function) + "(";
  bool first = true;
  for (const auto& column : TableColumns<Group>::allColumns()) {
    if (!first) call += ", ";
    first = false;
    call += qualified(table, column);
  }
  if (!extra.empty()) call += ", " + std::string(extra);
  return call + ")";
}

Selection<ResolvedPhoto> makeSelection() {
  // The id from the joined look row, not the edit's own `lookId`: it is NULL when the look no
  // longer exists, and both decoders that take it as their extra argument then see no look.
  const std::string lookId = qualified("projectLooks", "id");
  // One entry per field of `tableColumns()`, in the same order; the location entry holds four
  // expressions, so 23 entries make 26 columns. The availability flags test a left-joined key with
  // IS NOT NULL, which gives 0 or 1 and never NULL, as their plain `bool` fields require. Without
  // a current edit the component decoders get only NULLs from `projectEdits`, yet balance,
  // geometry and intermediate must still produce a value, because their fields are not optional.
  return Selection<ResolvedPhoto>({
      {qualified("projectItems", "id")},
      {qualified("importItems", "status")},
      {qualified("offlineImportFolders", "importFolderId") + " IS NOT NULL"},
      {qualified("missingImportItems", "importItemId") + " IS NOT NULL"},
      {qualified("offlineImportFolders", "volumeName")},
      {qualified("importFolders", "rootUrl")},
      {qualified("importItems", "importFolderId"), qualified("importItems", "relativeUrl"),
       qualified("importItems", "assetLocalIdentifier"), qualified("importItems", "assetCloudIdentifier")},
      {qualified("importItems", "originalFileName")},
      {qualified("importItems", "contentType")},
      {qualified("importItems", "pipelineDocument")},
      {qualified("importItems", "pipelineImageMetadata")},
      {qualified("importItems", "availableColorMatrices")},
      {qualified("projectEdits", "id")},
      {qualified("projectEdits", "editVersion")},
      {decodingCall<InputComponentFields>("decodeInputComponent", "projectEdits")},
      {decodingCall<FormationComponentFields>("decodeFormationComponent", "projectEdits", lookId)},
      {decodingCall<BalanceComponentFields>("decodeBalanceComponent", "projectEdits")},
      {decodingCall<GeometryComponentFields>("decodeGeometryComponent", "projectEdits")},
      {decodingCall<IntermediateComponentFields>("decodeIntermediateComponent", "projectEdits")},
      {decodingCall<LookComponentFields>("decodeReferencedLook", "projectLooks", lookId)},
      {"projectLooks.name"},
      {qualified("projectLooks", "editVersion")},
      {qualified("importItems", "statusError")},
  });
}

SQLFragment columnEquals(std::string_view tableA, std::string_view columnA, std::string_view tableB,
                         std::string_view columnB) {
  return SQLFragment::column(tableA, columnA) + " = " + SQLFragment::column(tableB, columnB);
}

// The 26 selected expressions, in field order.
const Selection<ResolvedPhoto>& selection() {
  // Built on first use and kept for the life of the process, so later queries reuse the same text.
  static const Selection<ResolvedPhoto> kSelection = makeSelection();
  return kSelection;
}

}  // namespace

// The current-edit test belongs in the join condition. In a WHERE clause it would drop every photo
// that has no edit, because the left join leaves those columns NULL. The joins also count on at
// most one match per item: a second current edit for an image would give the photo twice.
SQLFragment ResolvedPhoto::query(const SQLQuery& projectItems) {
  // The look joins through the edit, so an edit whose look was deleted reads
  // exactly like an edit without a look: every look value comes from the
  // joined row, never from `projectEdits.lookId`.
  const SQLQuery joined =
      projectItems
          .join("projectImages", columnEquals("projectItems", "primaryImageId", "projectImages", "id"))
          .join("importItems", columnEquals("projectImages", "importItemId", "importItems", "id"))
          .leftJoin("missingImportItems", columnEquals("missingImportItems", "importItemId", "importItems", "id"))
          .leftJoin("importFolders", columnEquals("importItems", "importFolderId", "importFolders", "id"))
          .leftJoin("offlineImportFolders",
                    columnEquals("importItems", "importFolderId", "offlineImportFolders", "importFolderId"))
          .leftJoin("projectEdits", columnEquals("projectEdits", "projectImageId", "projectImages", "id") +
                                        " AND " + ProjectEdit::isCurrent())
          .leftJoin("projectLooks", columnEquals("projectEdits", "lookId", "projectLooks", "id"));
  return joined.select({SQLFragment(selection().sql())});
}

std::optional<ItemUnavailability> ResolvedPhoto::unavailability() const {
  // Tested first because both flags can be set at once: a photo on an offline volume that is also
  // listed as missing reports the volume.
  if (isVolumeOffline) return ItemUnavailability::volumeOffline(offlineVolumeName);
  if (isFileMissing) return ItemUnavailability::fileMissing();
  return std::nullopt;
}

std::optional<std::string> ResolvedPhoto::importFailure() const {
  // An unreachable file hides the import error, so a photo reports either its unavailability or
  // its failure, not both. A failed item stored without an error text also gives none.
  if (importItemStatus != ImportItemStatus::processingFailed || isUnavailable()) return std::nullopt;
  return importItemStatusError;
}

std::optional<URL> ResolvedPhoto::url() const { return importItemURL(rootUrl, location); }

std::optional<ImageSourceReference> ResolvedPhoto::imageSourceReference() const {
  return importItemImageSourceReference(rootUrl, location, contentType);
}

LookComponent ResolvedPhoto::lookComponent() const {
  // The order decides which look shows. A row can carry both an own formation and a referenced
  // look, and then the own formation wins.
  if (formationComponent) return LookComponent::formation(*formationComponent);
  if (referencedLookComponent) return LookComponent::referencedLook(*referencedLookComponent);
  return LookComponent::defaultValue();
}

EditingComponents ResolvedPhoto::editingComponents() const {
  // Positional: the order must be that of the fields of `EditingComponents`. The look is the one
  // part not copied from the record but chosen at each call.
  return {balanceComponent, geometryComponent, inputComponent, intermediateComponent, lookComponent()};
}

Edits ResolvedPhoto::edits() const { return editingComponents().makeEdits(); }

std::optional<PipelineDescriptor> ResolvedPhoto::pipelineDescriptor() const { return edits().pipelineDescriptor(); }

ResolvedLook ResolvedPhoto::resolvedLook() const { return lookComponent().resolvedLook(); }

LookEditsType ResolvedPhoto::lookEditsType() const { return lookComponent().lookEditsType(); }

std::optional<SelectedLook> ResolvedPhoto::selectedLook() const { return lookComponent().selectedLook(); }

std::optional<std::int64_t> ResolvedPhoto::selectedLookId() const {
  auto selected = selectedLook();
  if (!selected) return std::nullopt;
  return selected->lookId();
}

void ResolvedPhoto::takeLook(const LookListItem* look) {
  // An own formation would win in `lookComponent`, so it has to go or the new look would not show.
  // The other components and the edit's own id and stamp stay as they are.
  formationComponent.reset();
  referencedLookVersion.reset();
  if (!look) {
    referencedLookComponent.reset();
    referencedLookName.reset();
    return;
  }
  referencedLookComponent =
      ReferencedLookComponent::make(look->document.resolvedLook(), LookReference::fromInt(look->lookId));
  referencedLookName = look->document.name;
}

std::string ResolvedPhoto::lookName() const {
  // The type comes from `lookComponent`, so the name follows the same precedence. An own formation
  // can therefore still show a look's name, when its type is `modifiedLook`.
  switch (lookEditsType()) {
    case LookEditsType::defaultLook:
      return "Base";
    case LookEditsType::customLook:
      return "Untitled";
    case LookEditsType::modifiedLook:
    case LookEditsType::referencedLook:
      return referencedLookName.value_or("Untitled");
  }
  return "Untitled";
}

ResolvedEditVersion ResolvedPhoto::resolvedEditVersion() const {
  // A photo with neither edit nor look gives {0, none}. After `takeLook` the look's half is empty
  // until the photo is read again.
  return {projectEditVersion.value_or(EditVersion{0}), referencedLookVersion};
}

std::optional<Size> ResolvedPhoto::orientedNativeSize() const {
  if (!pipelineDocument) return std::nullopt;
  auto option = pipelineDocument->currentOption();
  if (!option) return std::nullopt;
  return Size{static_cast<double>(option->orientedNativeSize.width()),
              static_cast<double>(option->orientedNativeSize.height())};
}

std::optional<Size> ResolvedPhoto::outputSize() const {
  auto size = orientedNativeSize();
  if (!size) return std::nullopt;
  const GeometryComponent& g = geometryComponent;
  const GeometryTransform transform(g.crop.settings.value, g.perspective.settings.value, g.isAutoCrop,
                                    g.orientation.settings.value);
  // Computed from the record alone, with no image read; none exactly when the native size is none.
  return transform.outputSize(*size);
}

std::vector<PipelineInputType> ResolvedPhoto::availableInputTypes() const {
  if (!pipelineDocument) return {};
  return pipelineDocument->supportedInputs();
}

std::vector<PipelineFormationType> ResolvedPhoto::availableFormationTypes() const {
  // Needs more than `availableInputTypes` does: a document without a current pipeline can offer
  // inputs but has no formations.
  if (!pipelineDocument || !pipelineDocument->current) return {};
  return PipelineFormationType::supported(pipelineDocument->current->inputType());
}

std::optional<AvailableColorMatrices> ResolvedPhoto::resolvedColorMatrices() const {
  if (availableColorMatrices) return availableColorMatrices;
  if (pipelineImageMetadata && pipelineImageMetadata->libRAW)
    return AvailableColorMatrices::fromLibRAWMetadata(*pipelineImageMetadata->libRAW);
  return std::nullopt;
}

std::optional<ResolvedCameraToSRGBTransform> ResolvedPhoto::cameraToSRGBTransform(
    const EffectiveValue<Edits>& effectiveEdits) const {
  // If the default is returned by value, binding it to this reference keeps it alive to the end of
  // the function, which `key` below relies on.
  const EditInputs& inputs = effectiveEdits.isEnabled() ? effectiveEdits.base.inputs : EditInputs::defaultValue();
  // The control's own switch is not consulted: the key is the choice made.
  const std::optional<ColorMatrixKey>& key = inputs.openDomainFromLibRAW.colorMatrix.value.selection;
  // Stored matrices hide the derived ones. If they exist but none matches the key, the next step
  // is the LibRaw default transform, not a second search among matrices derived from LibRaw.
  if (auto matrices = resolvedColorMatrices()) {
    if (auto transform = matrices->resolvedTransform(key)) return transform;
  }
  // A stored choice that matches no option falls back silently.
  if (pipelineImageMetadata && pipelineImageMetadata->libRAW)
    return ResolvedCameraToSRGBTransform::fromLibRAWMetadata(*pipelineImageMetadata->libRAW);
  return std::nullopt;
}

std::optional<RenderConfig> ResolvedPhoto::renderConfig() const {
  Edits document = edits();
  // Read before the move below, which may leave `document` emptied.
  const bool isEnabled = document.isEnabled;
  EffectiveValue<Edits> effective(std::move(document), isEnabled, true);
  auto descriptor = effective.base.pipelineDescriptor();
  if (!descriptor) return std::nullopt;
  if (!pipelineImageMetadata) return std::nullopt;
  auto source = imageSourceReference();
  if (!source) return std::nullopt;
  // Has to be computed while `effective` is still whole, as it is moved into the result below. A
  // missing transform does not stop the request: the rendering configuration is then made with
  // none.
  auto transform = cameraToSRGBTransform(effective);
  return RenderConfig{
      .caching = RenderConfig::CachingMode::minimum,
      .pipelineDescriptor = std::move(*descriptor),
      .source = std::move(*source),
      .config = pipelineImageMetadata->renderingConfig(transform),
      .edits = std::move(effective),
      .isUnavailable = false,
  };
}

ResolvedPhotoRequest::Value ResolvedPhotoRequest::fetch(Connection& connection) const {
  const SQLQuery item =
      SQLQuery::from("projectItems").where(SQLFragment::column("projectItems", "id") + " = " + SQLFragment::value(id));
  // None when no item has this id, and also when the item lacks a primary image or import item,
  // because of the inner joins in `query`.
  return fetchOne<ResolvedPhoto>(connection, ResolvedPhoto::query(item));
}

std::optional<ResolvedPhoto> fetchPrimaryPhoto(Connection& connection) {
  const SQLQuery primary =
      SQLQuery::from("projectItems").where(SQLFragment(projectItemInWorkingSetScope(WorkingSetScope::primary)));
  return fetchOne<ResolvedPhoto>(connection, ResolvedPhoto::query(primary));
}

// These match the `extern template` declarations in the header; without them, units that read
// photos would fail to link.
template std::vector<ResolvedPhoto> fetchAll<ResolvedPhoto>(Connection&, const SQLFragment&);
template std::optional<ResolvedPhoto> fetchOne<ResolvedPhoto>(Connection&, const SQLFragment&);

}  // namespace pelora
