#include "SidebarFeatureViews/SidebarView.h"

#include <QHeaderView>

namespace pelora {

SidebarView::SidebarView(View store, QWidget* parent) : QTreeView(parent), store_(std::move(store)) {
  setObjectName("SidebarView");
  setHeaderHidden(true);
  setFrameShape(QFrame::NoFrame);
  setRootIsDecorated(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The pane's own background shows through.
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
}

}  // namespace pelora
