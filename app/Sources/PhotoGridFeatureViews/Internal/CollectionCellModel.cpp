/*
 * Carries one photo's state from the grid's store to its cell, and the cell's clicks back to the
 * store. updateFromStore copies the photo's entry and selection out of the state, and apply
 * spreads the entry over the observable values and starts a render when there is a photo. In the
 * other direction, the metadata band's callbacks and the double-click go through sendCell. A model
 * has to come from make, which supplies the metadata model that apply relies on.
 */
#include "PhotoGridFeatureViews/Internal/CollectionCellModel.h"

#include <algorithm>

#include "ImageThumbnailClient/ImageThumbnailClient.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"

namespace pelora {

std::shared_ptr<CollectionCellModel> CollectionCellModel::make(PhotoGridStore store, std::int64_t id,
                                                               std::shared_ptr<ResolvedGridLayout> resolvedGridLayout) {
  std::shared_ptr<CollectionCellModel> model(
      new CollectionCellModel(std::move(store), id, std::move(resolvedGridLayout)));
  // The band's actions hold the model weakly: a star clicked after the
  // model is gone sends nothing.
  std::weak_ptr<CollectionCellModel> weak = model;
  // Set after construction because the callbacks need a weak pointer, which exists only once a
  // shared pointer owns the model.
  model->metadataModel.set(std::make_shared<PhotoGridMetadataModel>(
      [weak](std::optional<Rating> rating) {
        if (auto held = weak.lock()) held->sendRating(rating);
      },
      [weak](const SourceFileSelection& selection) {
        if (auto held = weak.lock()) held->sendSourceFile(selection);
      },
      MetadataDetail::loading, std::vector<SourceImage>()));
  return model;
}

// Members are initialised in the order the class declares them, whatever the order here. store_
// must be declared before renderService_, and renderService_ before unreadablePhotos_, since each
// initialiser reads the member before it.
CollectionCellModel::CollectionCellModel(PhotoGridStore store, std::int64_t id,
                                         std::shared_ptr<ResolvedGridLayout> resolvedGridLayout)
    : id(id),
      store_(std::move(store)),
      resolvedGridLayout_(std::move(resolvedGridLayout)),
      audition_(sharedAudition()),
      renderService_(store_.state().dependencies.continuation),
      // Where the cell's renders note their outcome.
      unreadablePhotos_(withDependencies(renderService_.dependencies, [] { return sharedUnreadablePhotos(); })) {}

std::optional<std::string> CollectionCellModel::unreadableSentence() const {
  const auto& photo = resolvedPhoto.get();
  // A photo whose import status is not processed, or that is unavailable, gets no sentence, even
  // if an unreadable render was noted for its source.
  if (!photo || photo->importItemStatus != ImportItemStatus::processed || photo->isUnavailable()) return std::nullopt;
  const auto source = photo->imageSourceReference();
  if (!source) return std::nullopt;
  return unreadablePhotos_.read([&](const UnreadablePhotos& photos) { return photos.sentence(*source); });
}

void CollectionCellModel::updateFromStore() {
  const PhotoGridFeature::State* state = store_.currentState();
  if (!state) return;
  updatingFromStore_ = true;
  // Its destructor ends the batch on every way out, exceptions included. The flag falls before the
  // counter rises, so whoever reacts to storeUpdates finds the batch over and the values in place.
  struct EndBatch {
    CollectionCellModel& model;
    ~EndBatch() {
      model.updatingFromStore_ = false;
      model.storeUpdates.set(model.storeUpdates.get() + 1);
    }
  } endBatch{*this};
  // Only this cell's entry is copied out of the rows near the viewport.
  const auto item = state->itemsData.read(
      [this](const CollectionItemsDataRequest::Value& data) -> std::optional<CollectionItemsDataRequest::Item> {
        auto found = data.items.find(id);
        if (found == data.items.end()) return std::nullopt;
        return found->second;
      });
  // An id without an entry passes three empty values, which apply ignores: the cell keeps what it
  // last showed.
  if (item) apply(item->metadataItem, item->editableItem, item->sourceImages);
  else apply(std::nullopt, std::nullopt, std::nullopt);
  const WorkingSetSelectionValue selected = state->workingSetSelection.get();
  // Tested first, so an id that is both primary and among the selected ids shows as primary.
  if (selected.primaryId == id) {
    selection.set(PhotoGridSelection::primary);
  } else if (std::find(selected.selectedIds.begin(), selected.selectedIds.end(), id) != selected.selectedIds.end()) {
    selection.set(PhotoGridSelection::selected);
  } else {
    selection.set(std::nullopt);
  }
}

// Each part is applied on its own, and an absent one leaves the earlier value alone.
void CollectionCellModel::apply(const std::optional<CellSelection>& item, const std::optional<ResolvedPhoto>& photo,
                                const std::optional<std::vector<SourceImage>>& images) {
  if (item) {
    metadataItem.set(item);
    metadataModel.get()->metadata.set(makeMetadataDetail());
  }
  if (photo) {
    // Must be stored before requestRender, which reads the photo from here and not from an
    // argument.
    resolvedPhoto.set(photo);
    metadataModel.get()->metadata.set(makeMetadataDetail());
    requestRender(isGlobalAudition());
  }
  // An empty list counts as absent, so images set earlier stay.
  if (images && !images->empty()) {
    sourceImages.set(*images);
    metadataModel.get()->sourceImages.set(*images);
  }
}

MetadataDetail CollectionCellModel::makeMetadataDetail() const {
  const auto& item = metadataItem.get();
  // No item means still loading. An item without extracted metadata counts as loaded with empty
  // image metadata, and one without a pipeline document reports that part as unavailable.
  if (!item) return MetadataDetail::loading;
  return MetadataDetail{
      .imageMetadata = RequiredMetadata<ImageMetadata>::loaded(
          item->extractedMetadata ? item->extractedMetadata->imageMetadata : ImageMetadata{}),
      .pipelineDocument = item->pipelineDocument
                              ? OptionalMetadata<PipelineDocument>::loaded(*item->pipelineDocument)
                              : OptionalMetadata<PipelineDocument>::unavailable(),
      .rating = RequiredMetadata<XMPRating>::loaded(item->rating),
  };
}

bool CollectionCellModel::isAuditionTarget() const {
  const PhotoGridFeature::State* state = store_.currentState();
  if (!state) return false;
  const WorkingSetIds selected = state->workingSetSelection.get().selectedIds;
  // With nothing selected each cell is a target; otherwise only those among the selected ids are.
  return selected.empty() || std::find(selected.begin(), selected.end(), id) != selected.end();
}

void CollectionCellModel::requestRender(bool isGlobalAudition) {
  const auto& photo = resolvedPhoto.get();
  if (!photo) return;
  const auto size = photo->outputSize();
  if (!size) return;
  const auto& current = displayImage.get();
  // An image of the same native size is kept and only gets a new generator below. A missing one,
  // or one of another size, is first replaced by a placeholder that has the new size and no
  // picture.
  if (!current || current->orientedNativeSize.width != size->width ||
      current->orientedNativeSize.height != size->height) {
    displayImage.set(PassivePhotoDisplayImage{std::nullopt, *size});
  }
  // The configuration must be in place before generator() is called, so that the generator handed
  // to the display image belongs to this photo.
  renderService_.config = makeRenderConfig(RenderConfig::CachingMode::minimum, *photo, true, isGlobalAudition);
  if (auto image = displayImage.get()) {
    image->generator = renderService_.generator();
    displayImage.setNotifying(std::move(image));
  }
}

std::optional<ImageSourceReference> CollectionCellModel::thumbnailSource() const {
  const auto& photo = resolvedPhoto.get();
  if (!photo) return std::nullopt;
  return photo->imageSourceReference();
}

std::optional<Bitmap> CollectionCellModel::thumbnailImage(const std::optional<ImageSourceReference>& source) {
  if (!source) return std::nullopt;
  return dependency<ImageThumbnailClient>().fetchThumbnailImage(*source);
}

void CollectionCellModel::sendCell(PhotoGridFeature::CellAction action) const {
  // Without an available store the action is dropped silently. The rating, source file and
  // double-click sends all pass through here, each carrying the photo's id.
  if (!store_.isAvailable()) return;
  store_.send(PhotoGridFeature::collection{
      PhotoGridFeature::CollectionAction{PhotoGridFeature::CollectionAction::cell{std::move(action)}}});
}

void CollectionCellModel::sendRating(std::optional<Rating> rating) const {
  sendCell({PhotoGridFeature::CellAction::ratingButtonTapped{id, rating}});
}

void CollectionCellModel::sendSourceFile(const SourceFileSelection& selection) const {
  sendCell({PhotoGridFeature::CellAction::sourceFileSelected{id, selection}});
}

void CollectionCellModel::sendDoubleClick() const { sendCell({PhotoGridFeature::CellAction::cellDidDoubleClick{id}}); }

}  // namespace pelora
