/*
 * Hosts the image views of the two photo displays in Qt layouts without margins. Both widgets
 * attach their feature's task, which starts the following of the photo. The active one has its
 * image view from the start, while the passive one creates, updates or deletes its own as the
 * observed display image changes.
 */
#include "PhotoDisplayFeature/PhotoDisplayViews.h"

#include <QVBoxLayout>

#include "FeatureStoreQt/ViewTask.h"
#include "InteractiveImageView/InteractiveImageView.h"

namespace pelora {

// imageView_ is built from store_, not from the moved parameter, which works because store_ is
// declared before it.
ActivePhotoDisplayView::ActivePhotoDisplayView(Store store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), imageView_(new InteractiveImageView(store_.state().image, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(imageView_);
  attachTask(this, store_, ActivePhotoDisplayFeature::Action(ActivePhotoDisplayFeature::task{}));
}

void ActivePhotoDisplayView::setSafeAreaInsets(const QMargins& insets) { imageView_->setSafeAreaInsets(insets); }

PassivePhotoDisplayView::PassivePhotoDisplayView(Store store, Placeholder placeholder, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), placeholder_(std::move(placeholder)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  observation_ = store_.observe([](const PassivePhotoDisplayFeature::State& s) { return s.displayImage; },
                                [this](const std::optional<PassiveDisplayImage<PassivePhotoGenerator>>& image) {
                                  show(image);
                                });
  attachTask(this, store_, PassivePhotoDisplayFeature::Action(PassivePhotoDisplayFeature::task{}));
}

void PassivePhotoDisplayView::show(const std::optional<PassiveDisplayImage<PassivePhotoGenerator>>& displayImage) {
  if (!displayImage) {
    // Deleting the child also takes it out of the layout, and the null pointer makes the next
    // display image build a new view.
    delete imageView_;
    imageView_ = nullptr;
    return;
  }
  if (imageView_) {
    imageView_->setDisplayImage(*displayImage);
    return;
  }
  imageView_ = new StaticImageView<PassivePhotoGenerator>(*displayImage, std::nullopt, placeholder_, this);
  layout()->addWidget(imageView_);
}

}  // namespace pelora
