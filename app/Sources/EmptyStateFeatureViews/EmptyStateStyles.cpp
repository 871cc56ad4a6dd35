/*
 * Gives the empty views their colours and their photograph, both chosen by the canvas colour
 * around them. Foreground and tint are set as functions of the style environment, while the colour
 * scheme and palette are fixed values that a small event filter renews. The photograph is loaded
 * on first use, shared by the views and scaled anew at each paint.
 */
#include "EmptyStateFeatureViews/EmptyStateStyles.h"

#include <mutex>

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "IssueReporting/IssueReporting.h"
#include "ApplicationResources/ApplicationResources.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

constexpr const char* kModule = "EmptyStateFeatureViews";
constexpr const char* kPhotoName = "EmptyProjectPhoto.jpg";

// Keeps the colour scheme and the background roles of `content` on those of
// the canvas around it: the styles follow by themselves when they are
// resolved, the scheme is set anew when a repaint shows another canvas.
class CanvasFollower final : public QObject {
 public:
  explicit CanvasFollower(QWidget* content) : QObject(content), content_(content) {
    content->installEventFilter(this);
    apply();
  }

 protected:
  // Only watches: it returns false so that `content` still gets each event. The change waits for
  // the event loop, since setting a palette in the middle of a paint would restyle the widget
  // being drawn. With `this` as context, the call is dropped if the follower is gone by then.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == content_ && (event->type() == QEvent::Paint || event->type() == QEvent::ParentChange ||
                                event->type() == QEvent::Show)) {
      const CanvasColor now = canvasColor();
      if (!applied_ || *applied_ != now)
        QTimer::singleShot(0, this, [this] { apply(); });
    }
    return false;
  }

 private:
  CanvasColor canvasColor() const {
    // The parent is asked, as the colour wanted is that of the surroundings; a widget without a
    // parent can only ask itself.
    QWidget* around = content_->parentWidget();
    return styleEnvironment(around ? around : content_.data()).canvasColor;
  }
  void apply() {
    if (!content_) return;
    const CanvasColor now = canvasColor();
    // Ends the cycle: the update below brings another paint, which finds the colour already
    // applied and schedules nothing. It also makes repeated queued calls harmless.
    if (applied_ == now) return;
    applied_ = now;
    const EmptyViewForeground look = EmptyViewForeground::of(now);
    environment::setColorScheme(content_, look.isLight ? ColorScheme::light : ColorScheme::dark);
    QPalette palette = content_->palette();
    // Base and Button carry the background colour to widgets that read the palette; a prominent
    // `EmptyStateButton` takes its text colour from Button.
    palette.setColor(QPalette::Base, look.background);
    palette.setColor(QPalette::Button, look.background);
    content_->setPalette(palette);
    content_->update();
  }

  QPointer<QWidget> content_;
  std::optional<CanvasColor> applied_;
};

}  // namespace

EmptyViewForeground EmptyViewForeground::of(CanvasColor canvasColor) {
  if (canvasColor == CanvasColor::white)
    return {Color::gray32(), Color::gray32(), Color::gray55(), Color::gray90(), true};
  return {Color::warmWhite(), Color::gray90(), Color::gray55(), Color::gray13(), false};
}

double emptyProjectPhotoOpacity(CanvasColor canvasColor) { return canvasColor == CanvasColor::white ? 0.2 : 0.3; }

void applyEmptyViewForeground(QWidget* content) {
  environment::setForegroundStyles(
      content, [](const StyleEnvironment& env) { return EmptyViewForeground::of(env.canvasColor).primary; },
      [](const StyleEnvironment& env) { return EmptyViewForeground::of(env.canvasColor).secondary; });
  environment::setTint(content, [](const StyleEnvironment& env) { return EmptyViewForeground::of(env.canvasColor).tint; });
  // Owned by `content`. Each call adds another follower, so one call per widget is enough.
  new CanvasFollower(content);
}

QImage readEmptyProjectPhoto(const std::optional<std::filesystem::path>& resources) {
  QImage photo;
  if (resources) photo.load(QString::fromStdString((*resources / "Resources" / kPhotoName).string()));
  // Only a backdrop: without it the views still work, so this is no reason
  // to stop.
  if (photo.isNull())
    reportIssue(std::string("The empty views' photograph was not found in the resources of ") + kModule +
                "; they are drawn without it.");
  return photo;
}

const QImage& emptyProjectPhoto() {
  // The result of the first call is kept, a null image too, so a failed load is neither tried nor
  // reported again.
  static const QImage photo = readEmptyProjectPhoto(ApplicationResources::optionalModuleResources(kModule));
  return photo;
}

EmptyViewBackground::EmptyViewBackground(QWidget* content, QWidget* parent, const QImage& photo)
    : QWidget(parent), content_(content), photo_(photo) {
  setObjectName("EmptyViewBackground");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  layout->addWidget(content, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF EmptyViewBackground::photoRect() const {
  if (photo_.isNull() || width() == 0 || height() == 0) return QRectF();
  // The larger of the two scales is used, so one side fits and the other runs over. A 600 by 400
  // photo in a 400 by 300 widget is scaled by 0.75 to 450 by 300 and starts at x = (400 - 450) / 2
  // = -25.
  const QSizeF filled = QSizeF(photo_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
  return QRectF(QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
}

double EmptyViewBackground::photoOpacity() const {
  return emptyProjectPhotoOpacity(styleEnvironment(this).canvasColor);
}

void EmptyViewBackground::paintEvent(QPaintEvent*) {
  if (photo_.isNull()) return;
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(photoOpacity());
  painter.drawImage(photoRect(), photo_);
}

}  // namespace pelora
