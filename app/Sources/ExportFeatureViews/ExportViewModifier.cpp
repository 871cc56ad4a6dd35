/*
 * Lays a view of the sessions behind a content widget at opacity 0 and keeps it centred there. The
 * constructor builds the view, attaches the task, installs itself as event filter on both widgets
 * and places the view once. After that, eventFilter places it again when the content is resized or
 * the view asks for a new layout.
 */
#include "ExportFeatureViews/ExportViewModifier.h"

#include <QEvent>
#include <QWidget>

#include "ExportFeatureViews/ExportSessionsToolbarView.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreQt/ViewTask.h"

namespace pelora {

ExportViewModifier::ExportViewModifier(View store, QWidget* content)
    : QObject(content), store_(std::move(store)), content_(content) {
  setObjectName("ExportViewModifier");
  sessions_ = new ExportSessionsToolbarView(
      store_.scope(&ExportFeature::State::sessions, &ExportFeature::sessions::action), content);
  // Set before show, so the rows don't appear at full opacity first.
  setViewOpacity(sessions_, false);
  sessions_->lower();  // behind the content
  sessions_->show();
  task_ = attachTask(content, store_, ExportFeature::Action(ExportFeature::task{}));
  content->installEventFilter(this);
  sessions_->installEventFilter(this);
  place();
}

bool ExportViewModifier::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if ((watched == content_ && type == QEvent::Resize) || (watched == sessions_ && type == QEvent::LayoutRequest))
    place();
  return QObject::eventFilter(watched, event);
}

// Centred in the content, at the size its rows ask for.
void ExportViewModifier::place() {
  // An invalid hint of (-1, -1) becomes 0 by 0 here. A view 200 wide in content 1000 wide lands at
  // x = 400; one wider than the content gets a negative x and overhangs both sides.
  const QSize size = sessions_->sizeHint().expandedTo(QSize(0, 0));
  sessions_->setGeometry(QRect(QPoint((content_->width() - size.width()) / 2, (content_->height() - size.height()) / 2),
                               size));
}

}  // namespace pelora
