#include "CatalogPickerViews/ResizableSheet.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace pelora {

namespace {

// Draws nothing and takes no room; reaches the window it is shown in.
class ResizableWindowView final : public QWidget {
 public:
  ResizableWindowView(QSize minSize, QSize idealSize, QWidget* parent)
      : QWidget(parent), minSize_(minSize), idealSize_(idealSize) {
    setObjectName("ResizableWindowView");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(0, 0);
  }

 protected:
  // Children are shown before their window is mapped, so the window opens
  // at its proposed size.
  void showEvent(QShowEvent*) override {
    QWidget* window = this->window();
    if (window == this) return;
    if (window != window_) {
      if (window_) window_->removeEventFilter(this);
      window_ = window;
      window->installEventFilter(this);
    }
    putMinimumInForce();
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (!proposed_) {
      proposed_ = true;
      window->resize(idealSize_.expandedTo(minSize_));
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize) putMinimumInForce();
    return false;
  }

 private:
  void putMinimumInForce() {
    if (window_ && window_->minimumSize() != minSize_) window_->setMinimumSize(minSize_);
  }

  QSize minSize_;
  QSize idealSize_;
  QPointer<QWidget> window_;
  bool proposed_ = false;
};

}  // namespace

void resizableSheet(QWidget* content, QSize minSize, QSize idealSize) {
  // Made once: the sizes of a view already made stay.
  if (content->findChild<QWidget*>("ResizableWindowView", Qt::FindDirectChildrenOnly)) return;
  content->setMinimumSize(minSize);
  new ResizableWindowView(minSize, idealSize, content);
}

}  // namespace pelora
