/*
 * Builds the information strip of one photo and the item list of its context menu. The strip's
 * constructor creates the read-outs, arranges them by layout, colours them and then observes two
 * parts of the store's state: metadata detail, spread over the read-outs by one method, and source
 * images, which go straight to the file picker. Choices travel the other way, as actions sent to
 * the store. The context menu binds its items to state through a recursive conversion of entries.
 */
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

// Changes one role on a copy of the widget's current palette, so its other colours stay. Without a
// colour group, setColor covers active, inactive and disabled alike.
void setForeground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

}  // namespace

PhotoInfoView::PhotoInfoView(Store store, Layout layout, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), layout_(layout) {
  setObjectName("PhotoInfoView");
  const bool collapse = layout_ == Layout::line;
  // The callback holds its own copy of the store view instead of reaching through this; the rating
  // callback below does the same.
  sourceFile_ = new MetadataSourceFilePicker(
      [view = store_](const SourceFileSelection& selection) {
        view.send(PhotoInfoFeature::Action(PhotoInfoFeature::setSourceFile{selection}));
      },
      this);
  date_ = new MetadataDateView(collapse, this);
  cameraSettings_ = new MetadataCameraSettingsView(collapse, this);
  lens_ = new MetadataLensView(collapse, this);
  imageSize_ = new MetadataImageSizeView(collapse, this);
  // Why the photo failed to be added, under or after its file's name.
  importFailure_ = new QLabel(this);
  importFailure_->setObjectName("PhotoInfoImportFailure");
  importFailure_->setTextFormat(Qt::PlainText);
  // Wrapping is for the column only; on one line a long reason must not make the strip taller.
  importFailure_->setWordWrap(!collapse);
  importFailure_->setFont(systemFont(12, QFont::Normal));
  importFailure_->hide();
  ratings_ = new MetadataRatingsView(
      [view = store_](std::optional<Rating> rating) {
        view.send(PhotoInfoFeature::Action(PhotoInfoFeature::ratingButtonTapped{rating}));
      },
      this);

  if (layout_ == Layout::stacked) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // AlignLeft keeps a read-out at its own width instead of stretching it across the column.
    for (QWidget* readout : std::initializer_list<QWidget*>{sourceFile_, importFailure_, date_, cameraSettings_, lens_,
                                                            imageSize_, ratings_})
      column->addWidget(readout, 0, Qt::AlignLeft);
    column->addStretch(1);
    // Children inherit this font except for the attributes they set themselves, as the failure
    // label did above.
    setFont(systemFont(12, QFont::DemiBold));
  } else {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    for (QWidget* readout :
         std::initializer_list<QWidget*>{sourceFile_, importFailure_, date_, lens_, imageSize_, cameraSettings_})
      row->addWidget(readout, 0, Qt::AlignVCenter);
    // On one line the reason takes the room the read-outs leave, cut where
    // it is short of it, before the file's name gives way; its tooltip holds
    // it whole.
    importFailure_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Must follow addWidget, since the layout looks the widget up. Against the trailing stretch of
    // 1, a visible reason gets about 100 of 101 parts of the spare width; while it is hidden the
    // trailing stretch takes all of it and still pushes the rating to the end.
    row->setStretchFactor(importFailure_, 100);
    row->addStretch(1);
    row->addWidget(ratings_, 0, Qt::AlignVCenter);
    // The file name gives way first when the line is short.
    sourceFile_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  setSizePolicy(QSizePolicy::Expanding, layout_ == Layout::line ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  // Read before any colour is set here, so the defaults derive from the inherited text colour:
  // secondary is the same colour at 55 % opacity.
  const QColor primary = palette().color(QPalette::WindowText);
  QColor secondary = primary;
  secondary.setAlphaF(0.55f);
  QColor tertiary = primary;
  tertiary.setAlphaF(0.3f);
  setForegroundStyles(primary, secondary, tertiary);

  // Both handlers use this. Their tokens are the last members declared, so they are destroyed
  // first, before the store view and before QWidget deletes the child read-outs.
  detailObservation_ = store_.observe([](const PhotoInfoFeature::State& s) { return s.metadataDetail.get(); },
                                      [this](const MetadataDetail& detail) { show(detail); });
  imagesObservation_ = store_.observe([](const PhotoInfoFeature::State& s) { return s.sourceImages.get(); },
                                      [this](const std::vector<SourceImage>& images) {
                                        // Always loaded: an empty list before the first fetch.
                                        sourceFile_->setImages(RequiredMetadata<std::vector<SourceImage>>::loaded(images));
                                      });
}

void PhotoInfoView::show(const MetadataDetail& detail) {
  const MetadataDetailFields fields(detail);
  date_->setDate(fields.date);
  cameraSettings_->setImageMetadata(fields.cameraSettings);
  lens_->setLensModel(fields.lensModel);
  imageSize_->setOrientedNativeSize(fields.orientedNativeSize);
  ratings_->setValue(fields.rating);
  // No failure and an empty reason both end as an empty string, which hides the label below so
  // that the layout gives it no room.
  const QString failure = fields.importFailure ? QString::fromStdString(*fields.importFailure) : QString();
  importFailure_->setText(failure);
  importFailure_->setToolTip(failure);
  importFailure_->setVisible(!failure.isEmpty());
}

// The one read-out left out differs: the source file when stacked, the rating on one line. A
// read-out added to the view belongs here too unless it should show the primary colour.
std::vector<QWidget*> PhotoInfoView::secondaryReadouts() const {
  if (layout_ == Layout::stacked) return {importFailure_, date_, cameraSettings_, lens_, imageSize_, ratings_};
  return {sourceFile_, importFailure_, date_, lens_, imageSize_, cameraSettings_};
}

void PhotoInfoView::setForegroundStyles(const QColor& primary, const QColor& secondary, const QColor&) {
  // The read-out missing from the secondary list gets no colour of its own and inherits the
  // primary from this view.
  setForeground(this, primary);
  for (QWidget* readout : secondaryReadouts()) setForeground(readout, secondary);
}

QString PhotoInfoView::text() const { return sourceFile_->label()->text(); }

// Keeps the order of the entries and calls itself for submenus. For example, an entry, a separator
// and an entry with a two-entry submenu give three items, the last holding two.
std::vector<MenuItem<PhotoContextMenuFeature::Action>> photoContextMenuItems(
    const std::vector<PhotoContextMenuEntry>& entries) {
  using Item = MenuItem<PhotoContextMenuFeature::Action>;
  std::vector<Item> items;
  items.reserve(entries.size());
  for (const PhotoContextMenuEntry& entry : entries) {
    if (entry.isSeparator) {
      items.push_back(Item::separator());
      continue;
    }
    // A submenu's children are converted first; the fields below are then set on both kinds of
    // item, so a submenu can be disabled or checked like a plain one.
    Item item = entry.isSubmenu() ? Item::menu(entry.title, photoContextMenuItems(entry.submenu)) : Item{};
    item.title = entry.title;
    item.action = entry.action;
    item.enabled = entry.enabled;
    item.checked = entry.checked;
    item.role = entry.role == PhotoContextMenuEntry::Role::destructive ? MenuItemRole::destructive
                                                                        : MenuItemRole::normal;
    items.push_back(std::move(item));
  }
  return items;
}

// The parameter is moved from in the initialiser list, so the body must use store_. The conversion
// captures nothing and depends only on the state it is handed.
PhotoContextMenuView::PhotoContextMenuView(Store store, QWidget* parent) : QMenu(parent), store_(std::move(store)) {
  setObjectName("PhotoContextMenuView");
  bindings_.menu(this, store_, [](const PhotoContextMenuFeature::State& state) {
    return photoContextMenuItems(photoContextMenuEntries(state));
  });
}

}  // namespace pelora
