// The toast stack of a project window, drawn over its content: one bubble
// per toast, the newest on top, the last to arrive at full strength and the
// others faint. A click on a bubble dismisses it; clicks beside the bubbles
// reach what lies beneath. Toasts come and go with a short fade and drop
// on the toasts' spring, at once when the desktop asks for reduced motion.
// The stack follows the window's toast bus while it is shown.
#pragma once

#include <map>
#include <optional>

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectFeature/ToastTexts.h"
#include "ProjectFeature/ToastsFeature.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace pelora {

class ViewTask;

// The toasts' spring as an easing curve over `toastAnimationMilliseconds`.
QEasingCurve toastAnimationCurve();
int toastAnimationMilliseconds();

// The content of one toast: its symbol or stars, then its text, 5 px apart,
// in the widget's font and foreground colour.
class ToastItemView : public QWidget {
 public:
  explicit ToastItemView(const ToastItem& item, QWidget* parent = nullptr);
  void setItem(const ToastItem& item);
  const ToastContent& content() const { return content_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSizeF iconSize() const;
  ToastContent content_;
};

class ToastsView : public QWidget {
 public:
  using View = StoreView<ToastsFeature::State, ToastsFeature::Action>;

  // One toast's bubble: dark, bordered, with a shadow, composited as one
  // group so its opacity applies to the whole.
  class ItemView : public QWidget {
   public:
    ItemView(const ToastItem& item, View store, QWidget* parent);
    const ToastItem::ID& id() const { return id_; }
    ToastItemView* content() const { return content_; }
    // Where the bubble is drawn, in this widget.
    QRectF bubbleRect() const;
    // Full strength for the last toast, faint otherwise.
    qreal rowOpacity() const { return rowOpacity_; }
    void setRowOpacity(qreal opacity);
    // 0 entering or gone, 1 in place.
    void setPresence(qreal presence);
    qreal presence() const { return presence_; }
    void setItem(const ToastItem& item) { content_->setItem(item); }
    QSize sizeHint() const override;

   protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

   private:
    void applyOpacity();
    ToastItem::ID id_;
    View store_;
    ToastItemView* content_;
    QGraphicsOpacityEffect* effect_;
    qreal rowOpacity_ = 1;
    qreal presence_ = 1;
  };

  explicit ToastsView(View store, QWidget* parent = nullptr);

  // The rows shown, top to bottom; rows on their way out are not counted.
  std::vector<ItemView*> rows() const;
  ViewTask* task() const { return task_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void apply(const ToastsFeature::State& state);
  void layoutRows();
  void leave(ItemView* row);
  void animate(ItemView* row, qreal from, qreal to, std::function<void()> done = {});
  // Hands a mouse event beside the bubbles to the widget beneath.
  void forward(QEvent* event, const QPointF& position);

  View store_;
  // In stack order (oldest first).
  std::vector<ItemView*> rows_;
  ViewTask* task_ = nullptr;
  QPointer<QWidget> forwardTarget_;
  WidgetBindings bindings_;
};

}  // namespace pelora
