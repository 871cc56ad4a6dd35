#include "EmptyStateFeatureViews/EmptyCollectionView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelora {

namespace {

// The title and message of a sidebar item that shows nothing.
std::pair<QString, QString> noContentTexts(const SidebarItemID& item) {
  using S = SidebarItemID;
  return std::visit(
      [](const auto& c) -> std::pair<QString, QString> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, S::LastImport>) {
          return {"Nothing in Last Added", "Find the most recently added images here."};
        } else if constexpr (std::is_same_v<C, S::Starred>) {
          return {"No starred photos", "Use stars to mark photos."};
        } else if constexpr (std::is_same_v<C, S::RatingItem>) {
          return {QString::fromStdString("No photos rated " + ratingStars(c.rating)), "Use stars to mark photos."};
        } else if constexpr (std::is_same_v<C, S::Rejected>) {
          return {"No rejected photos", "Rejected photos are hidden from the rest of the project."};
        } else if constexpr (std::is_same_v<C, S::Group>) {
          return {"No photos in group", "Use groups to stay organized."};
        } else if constexpr (std::is_same_v<C, S::Folders>) {
          return {"Nothing from Folders", "Images added from folders appear here."};
        } else if constexpr (std::is_same_v<C, S::Folder>) {
          return {"No photos", "This folder does not contain any images in the project."};
        } else if constexpr (std::is_same_v<C, S::LightroomCatalog>) {
          return {"Nothing from this catalog", "Images added from this Lightroom Classic catalog appear here."};
        } else if constexpr (std::is_same_v<C, S::LightroomCollection>) {
          return {"No photos", "This collection does not contain any images in the project."};
        } else if constexpr (std::is_same_v<C, S::PhotosLibrary>) {
          return {"Nothing from Apple Photos", "Images added from Apple Photos appear here."};
        } else if constexpr (std::is_same_v<C, S::PhotosCollection>) {
          return {"No photos", "This album does not contain any images in the project."};
        } else {
          return {"No photos", QString()};
        }
      },
      item.value);
}

}  // namespace

EmptyCollectionView::Content EmptyCollectionView::content(std::int64_t projectItemsCount,
                                                           const SidebarItemID& sidebarItemId,
                                                           bool isAnyFilterActive) {
  if (projectItemsCount == 0 && sidebarItemId == SidebarItemID::allPhotos()) return Content::importEntry;
  return isAnyFilterActive ? Content::nothingMatches : Content::noContent;
}

EmptyCollectionView::EmptyCollectionView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("emptyCollection");
  title_ = new QLabel(this);
  message_ = new QLabel(this);
  for (auto* label : {title_, message_}) label->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(title_);
  layout->addWidget(message_);
  layout->addStretch();
  layout->setSpacing(10);
  bindings_.observe(store_, this, [](const EmptyStateFeature::State& s) { return s.projectItemsCount.get(); },
                    [](EmptyCollectionView* view, std::int64_t count) {
                      view->projectItemsCount_ = count;
                      view->refresh();
                    });
}

void EmptyCollectionView::setInputs(const SidebarItemID& sidebarItemId, bool isAnyFilterActive) {
  sidebarItemId_ = sidebarItemId;
  isAnyFilterActive_ = isAnyFilterActive;
  refresh();
}

QString EmptyCollectionView::title() const { return title_->text(); }
QString EmptyCollectionView::message() const { return message_->text(); }

void EmptyCollectionView::refresh() {
  shown_ = content(projectItemsCount_, sidebarItemId_, isAnyFilterActive_);
  switch (shown_) {
    case Content::importEntry:
      // The import entry's offers (sources, files, cards) are not built yet.
      title_->setText("No photos");
      message_->clear();
      break;
    case Content::nothingMatches:
      title_->setText("No Photos");
      message_->setText("Nothing matches the current filters.");
      break;
    case Content::noContent: {
      const auto [title, message] = noContentTexts(sidebarItemId_);
      title_->setText(title);
      message_->setText(message);
      break;
    }
  }
  message_->setVisible(!message_->text().isEmpty());
}

}  // namespace pelora
