// The views of one photo's information. The read-out shows, for now, the
// name of the file the photo is shown from. The import-status badge tells
// a photo that cannot be shown as it should: not processed yet, failed, or
// with its file offline or missing; one paint function draws it, so the
// grid's painted cells draw the same badge as this widget. The context menu
// lists the menu feature's items (none are built yet).
#pragma once

#include <optional>

#include <QColor>
#include <QMenu>
#include <QRectF>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"
#include "PhotoInfoFeature/PhotoInfoFeature.h"
#include "PhotoInfoFeatureViews/ImportItemStatusView.h"
#include "PhotoInfoFeatureViews/MetadataReadouts.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ImportItem.h"

class QLabel;
class QPainter;

namespace pelora {

class PhotoInfoView : public QWidget {
 public:
  using Store = StoreView<PhotoInfoFeature::State, PhotoInfoFeature::Action>;
  enum class Layout { stacked, line };

  PhotoInfoView(Store store, Layout layout, QWidget* parent = nullptr);

  // Primary, secondary and tertiary foreground colours of the read-out.
  void setForegroundStyles(const QColor& primary, const QColor& secondary, const QColor& tertiary);
  QString text() const;

 private:
  Store store_;
  Layout layout_;
  QLabel* fileName_;
  ObservationToken observation_;
};

class PhotoContextMenuView : public QMenu {
 public:
  using Store = StoreView<PhotoContextMenuFeature::State, PhotoContextMenuFeature::Action>;
  explicit PhotoContextMenuView(Store store, QWidget* parent = nullptr);
  const Store& store() const { return store_; }

 private:
  Store store_;
};

}  // namespace pelora
