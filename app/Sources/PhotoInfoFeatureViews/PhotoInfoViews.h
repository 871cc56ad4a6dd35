// The views of one photo's information. The read-out shows, for now, the
// name of the file the photo is shown from. The import-status badge tells
// a photo that cannot be shown as it should: not processed yet, failed, or
// with its file offline or missing; one paint function draws it, so the
// grid's painted cells draw the same badge as this widget. The context menu
// lists the menu feature's items (none are built yet).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QColor>
#include <QMenu>
#include <QRectF>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"
#include "PhotoInfoFeature/PhotoInfoFeature.h"
#include "PhotoInfoFeatureViews/ImportItemStatusView.h"
#include "PhotoInfoFeatureViews/MetadataReadouts.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ImportItem.h"

class QLabel;
class QPainter;

namespace pelora {

// The information strip of one photo: its source file, why its import
// failed (when it did), capture date, camera settings, lens, pixel size and
// star rating, stacked in a column or on one line. Choosing a file or a star sends the feature's actions.
//   stacked: source file; then date, camera settings, lens, size, rating in
//            the secondary colour, each keeping its line when unavailable.
//   line:    source file, date, lens, size, camera settings in the
//            secondary colour, taking no room when unavailable; the rating
//            at the trailing end.
class PhotoInfoView : public QWidget {
 public:
  using Store = StoreView<PhotoInfoFeature::State, PhotoInfoFeature::Action>;
  enum class Layout { stacked, line };
  static constexpr std::array kAllLayouts{Layout::stacked, Layout::line};

  PhotoInfoView(Store store, Layout layout, QWidget* parent = nullptr);

  // Primary, secondary and tertiary foreground colours of the read-out.
  void setForegroundStyles(const QColor& primary, const QColor& secondary, const QColor& tertiary);
  // The source file's text as shown.
  QString text() const;

  Layout layout() const { return layout_; }
  MetadataSourceFilePicker* sourceFile() const { return sourceFile_; }
  MetadataDateView* date() const { return date_; }
  MetadataCameraSettingsView* cameraSettings() const { return cameraSettings_; }
  MetadataLensView* lens() const { return lens_; }
  MetadataImageSizeView* imageSize() const { return imageSize_; }
  MetadataRatingsView* ratings() const { return ratings_; }
  // Why the photo failed to be added; hidden for a photo that did not fail.
  QLabel* importFailure() const { return importFailure_; }

 private:
  void show(const MetadataDetail& detail);
  // The read-outs drawn in the secondary colour in this layout.
  std::vector<QWidget*> secondaryReadouts() const;

  Store store_;
  Layout layout_;
  MetadataSourceFilePicker* sourceFile_;
  MetadataDateView* date_;
  MetadataCameraSettingsView* cameraSettings_;
  MetadataLensView* lens_;
  MetadataImageSizeView* imageSize_;
  MetadataRatingsView* ratings_;
  QLabel* importFailure_;
  ObservationToken detailObservation_;
  ObservationToken imagesObservation_;
};

// The context menu of the targeted photos: the menu feature's entries as a
// QMenu, rebuilt whenever the targets, the groups or the files change. An
// entry's role stays on its action (Qt draws no destructive style).
class PhotoContextMenuView : public QMenu {
 public:
  using Store = StoreView<PhotoContextMenuFeature::State, PhotoContextMenuFeature::Action>;
  explicit PhotoContextMenuView(Store store, QWidget* parent = nullptr);
  const Store& store() const { return store_; }

 private:
  Store store_;
  WidgetBindings bindings_;
};

// The menu items of the entries, for the menu binder.
std::vector<MenuItem<PhotoContextMenuFeature::Action>> photoContextMenuItems(
    const std::vector<PhotoContextMenuEntry>& entries);

}  // namespace pelora
