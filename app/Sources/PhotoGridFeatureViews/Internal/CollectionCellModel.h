// The model behind one photo cell of the grid: what the grid's store says of
// its photo (the resolved record, the band's row, the image files, whether
// it is the primary or a selected photo) and the passive display image that
// renders it. Made once per photo id by the grid and kept while the id stays
// in the grid, so a cell that scrolls away and back finds its last values.
// It does not watch the store itself: the grid runs `updateFromStore()` for
// the cells on screen. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AuditionModel/Audition.h"
#include "FeatureStore/Store.h"
#include "ImageEngine/Bitmap.h"
#include "ObservableValue/ObservableValue.h"
#include "PhotoDisplayFeature/PassiveRenderService.h"
#include "PhotoDisplayFeature/UnreadablePhotos.h"
#include "PhotoGridFeature/PhotoGridFeature.h"
#include "PhotoGridFeature/PhotoGridLayout.h"
#include "PhotoGridFeatureViews/Internal/GridMetadataWidget.h"
#include "StaticImageView/PassiveDisplayImage.h"

namespace pelora {

using PhotoGridStore = StoreView<PhotoGridFeature::State, PhotoGridFeature::Action>;
using PassivePhotoDisplayImage = PassiveDisplayImage<PassivePhotoGenerator>;

class CollectionCellModel : public std::enable_shared_from_this<CollectionCellModel> {
 public:
  static std::shared_ptr<CollectionCellModel> make(PhotoGridStore store, std::int64_t id,
                                                   std::shared_ptr<ResolvedGridLayout> resolvedGridLayout);
  CollectionCellModel(const CollectionCellModel&) = delete;
  CollectionCellModel& operator=(const CollectionCellModel&) = delete;

  const std::int64_t id;
  // The last record seen for the id; never cleared.
  ObservableValue<std::optional<ResolvedPhoto>> resolvedPhoto{std::nullopt};
  // The band's row; never cleared.
  ObservableValue<std::optional<CellSelection>> metadataItem{std::nullopt};
  ObservableValue<std::vector<SourceImage>> sourceImages{std::vector<SourceImage>()};
  ObservableValue<std::optional<PhotoGridSelection>> selection{std::nullopt};
  // Present for the whole life of the model; every write notifies.
  ObservableValue<std::shared_ptr<PhotoGridMetadataModel>> metadataModel{nullptr, ObservableNotification::onEveryWrite};
  // Made on the first render request with a known size; its generator is
  // replaced in place on every request, which always notifies.
  ObservableValue<std::optional<PassivePhotoDisplayImage>> displayImage{std::nullopt};

  const PhotoGridStore& store() const { return store_; }
  const std::shared_ptr<ResolvedGridLayout>& resolvedGridLayout() const { return resolvedGridLayout_; }
  // The process-wide audition; the cell only asks whether one runs.
  const Shared<std::optional<Audition>>& audition() const { return audition_; }
  // The photos whose file a render found unreadable, as the cell's renders
  // note them.
  const Shared<UnreadablePhotos>& unreadablePhotos() const { return unreadablePhotos_; }
  // The sentence of the photo's latest render when it could not read the
  // file as an image; none without a photo and for one not processed or
  // not reachable, which the cell shows by their own badges.
  std::optional<std::string> unreadableSentence() const;
  bool isGlobalAudition() const { return audition_.get().has_value(); }
  PassiveRenderService& renderService() { return renderService_; }

  // Takes the cell's item and the selection from the store's state. Its
  // writes form one batch: views that follow the model wait for its end
  // (isUpdatingFromStore, then storeUpdates) and redraw once.
  void updateFromStore();
  bool isUpdatingFromStore() const { return updatingFromStore_; }
  // Written after every updateFromStore(); every write notifies.
  ObservableValue<std::uint64_t> storeUpdates{0, ObservableNotification::onEveryWrite};
  // Absent arguments change nothing; an empty image list keeps the last one.
  void apply(const std::optional<CellSelection>& metadataItem, const std::optional<ResolvedPhoto>& resolvedPhoto,
             const std::optional<std::vector<SourceImage>>& sourceImages);
  MetadataDetail makeMetadataDetail() const;
  // No photo selected, or this one among the selected.
  bool isAuditionTarget() const;
  // Points the display image at the photo's render request (with its
  // adjustments off during a global audition).
  void requestRender(bool isGlobalAudition);

  // Where the photo's embedded thumbnail is read from; none without a photo
  // or an image source.
  std::optional<ImageSourceReference> thumbnailSource() const;
  // The thumbnail of `source` through the thumbnail client in effect; none
  // without a source, without asking the client. The client's errors pass.
  static std::optional<Bitmap> thumbnailImage(const std::optional<ImageSourceReference>& source);

  // The cell's actions, sent to the grid's store.
  void sendRating(std::optional<Rating> rating) const;
  void sendSourceFile(const SourceFileSelection& selection) const;
  void sendDoubleClick() const;

 private:
  CollectionCellModel(PhotoGridStore store, std::int64_t id, std::shared_ptr<ResolvedGridLayout> resolvedGridLayout);
  void sendCell(PhotoGridFeature::CellAction action) const;

  PhotoGridStore store_;
  std::shared_ptr<ResolvedGridLayout> resolvedGridLayout_;
  Shared<std::optional<Audition>> audition_;
  PassiveRenderService renderService_;
  Shared<UnreadablePhotos> unreadablePhotos_;
  bool updatingFromStore_ = false;
};

}  // namespace pelora
