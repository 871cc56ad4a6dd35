#include "AppWindowFeature/AppWindowView.h"

#include <QGridLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace pelora {

namespace {
constexpr int kSidePaneMinimumWidth = 280;
constexpr int kSidePaneMaximumWidth = 350;

// The pane's own size rules stay inside; the splitter sees the side limits.
QWidget* sidePane(QWidget* pane, QSplitter* splitter) {
  pane->setParent(splitter);
  pane->setMinimumWidth(kSidePaneMinimumWidth);
  pane->setMaximumWidth(kSidePaneMaximumWidth);
  return pane;
}
}  // namespace

AppWindowRootView::AppWindowRootView(Panes panes, View store, ExportShareDelegate* shareDelegate, QWidget* parent)
    : QWidget(parent), panes_(panes), store_(std::move(store)), shareDelegate_(shareDelegate) {
  setObjectName("AppWindowRootView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (panes_.toolbar) layout->addWidget(panes_.toolbar);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("rootSplitter");
  splitter_->setHandleWidth(1);
  splitter_->setChildrenCollapsible(false);
  if (!panes_.sidebar) panes_.sidebar = new QWidget;
  if (!panes_.content) panes_.content = new QWidget;
  if (!panes_.inspector) panes_.inspector = new QWidget;
  splitter_->addWidget(sidePane(panes_.sidebar, splitter_));
  splitter_->addWidget(panes_.content);
  splitter_->addWidget(sidePane(panes_.inspector, splitter_));
  // Resizing the window changes the content pane only.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setStretchFactor(2, 0);
  splitter_->setSizes({kSidePaneMinimumWidth, 1, kSidePaneMinimumWidth});
  layout->addWidget(splitter_, 1);
}

AppWindowView::AppWindowView(AppWindowRootView* root, QWidget* stage, View store, QWidget* parent)
    : QWidget(parent), root_(root), stage_(stage ? stage : new QWidget), store_(std::move(store)) {
  setObjectName("AppWindowView");
  // One cell for both: the stage, added last, lies above the root.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root_, 0, 0);
  layout->addWidget(stage_, 0, 0);
  stage_->raise();
  stage_->hide();
}

}  // namespace pelora
