/*
 * Provides the small widgets that show a photo's date, lens, pixel size, camera settings, rating
 * and source file. Each setter takes metadata that may still be loading: the widget then shows a
 * faint placeholder of plausible size, and later the value, or it hides where a value is
 * unavailable. The text lines share ReadoutText for measuring, eliding and redaction. The rating
 * and source file widgets do not store a choice themselves; they pass it to a callback and change
 * when the new value is set on them.
 */
#include "PhotoInfoFeatureViews/MetadataReadouts.h"

#include <cmath>

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "AppCommand/Help.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "PeloraStyles/Drawing.h"
#include "PhotoInfoFeatureViews/RatingViews.h"
#include "FeatureStoreQt/WidgetBindings.h"

namespace pelora {

namespace {

constexpr qreal kRedactionRadius = 3;
constexpr qreal kRedactionOpacity = 0.2;

QColor withOpacity(QColor color, qreal opacity) {
  // Multiplies the colour's own opacity, so a foreground that is already translucent becomes
  // fainter still.
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

// A redacted line: the placeholder's text box as a rounded bar, a little
// shorter than the line so neighbouring lines stay apart.
void paintRedaction(QPainter& painter, const QRectF& box, const QColor& foreground) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bar = box.adjusted(0, box.height() * 0.12, 0, -box.height() * 0.12);
  painter.fillPath(continuousRoundedRect(bar, kRedactionRadius), withOpacity(foreground, kRedactionOpacity));
  painter.restore();
}

QFont monospacedFont(qreal pixelSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // setPixelSize takes whole pixels, so the size is rounded.
  font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  return font;
}

void showReadout(QWidget* widget) {
  // isHidden() tells whether this widget itself is hidden, while isVisible() would also be false
  // under a hidden parent.
  if (widget->isHidden()) widget->setHidden(false);
}

void hideReadout(QWidget* widget, bool collapse) {
  QSizePolicy policy = widget->sizePolicy();
  // Without collapse the layout keeps the widget's space, so its neighbours do not move. The
  // policy is set before hiding so that the layout already knows it when the widget goes.
  policy.setRetainSizeWhenHidden(!collapse);
  widget->setSizePolicy(policy);
  widget->setHidden(true);
}

}  // namespace

QString imageSizeText(const PixelSize& size) {
  return QString("%1 \u00D7 %2").arg(size.width()).arg(size.height());
}

// --- ReadoutText

ReadoutText::ReadoutText(QWidget* parent) : QWidget(parent) {
  setFont(systemFont(11));
  // Layouts may change the width, where the text is elided, but the height stays one line.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ReadoutText::setText(const QString& text) {
  // Comes before the early return because an unavailable line is hidden with empty text: setting
  // an empty text next would look unchanged and leave the widget hidden.
  showReadout(this);
  if (text == text_ && !redacted_) return;
  text_ = text;
  redacted_ = false;
  updateGeometry();
  update();
}

void ReadoutText::setRedacted(const QString& placeholder) {
  showReadout(this);
  // The flag is part of the comparison, as the same string can be a placeholder now and a real
  // value next.
  if (placeholder == text_ && redacted_) return;
  text_ = placeholder;
  redacted_ = true;
  updateGeometry();
  update();
}

void ReadoutText::setUnavailable(bool collapse) {
  // With the text cleared, a line that keeps its space keeps the height of the font but no width.
  text_.clear();
  redacted_ = false;
  updateGeometry();
  hideReadout(this, collapse);
}

void ReadoutText::setElideMode(Qt::TextElideMode mode) {
  elide_ = mode;
  // The minimum size depends on the elide mode, so the layout has to ask again.
  updateGeometry();
  update();
}

QSize ReadoutText::sizeHint() const {
  const QFontMetricsF metrics(font());
  return QSizeF(std::ceil(metrics.horizontalAdvance(text_)), std::ceil(metrics.height())).toSize();
}

QSize ReadoutText::minimumSizeHint() const {
  // A truncating line may shrink down to its ellipsis.
  if (elide_ == Qt::ElideNone || redacted_) return sizeHint();
  const QFontMetricsF metrics(font());
  // The floor is three ellipsis widths, or the whole text when that is narrower, so a short text
  // does not claim more than it needs.
  return QSizeF(std::ceil(std::min(metrics.horizontalAdvance(text_), metrics.horizontalAdvance(u'\u2026') * 3)),
                std::ceil(metrics.height()))
      .toSize();
}

void ReadoutText::changeEvent(QEvent* event) {
  // Both size hints are measured with the font, so a new font makes the layout's sizes stale.
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

void ReadoutText::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter painter(this);
  const QColor foreground = palette().color(foregroundRole());
  const QFontMetricsF metrics(font());
  if (redacted_) {
    // The bar is as wide as the placeholder's text but stops at the widget's edge. The local name
    // hides the member function, hence the explicit this.
    const qreal width = std::min<qreal>(metrics.horizontalAdvance(text_), this->width());
    const qreal top = (height() - metrics.height()) / 2;
    paintRedaction(painter, QRectF(0, top, width, metrics.height()), foreground);
    return;
  }
  painter.setPen(foreground);
  painter.setFont(font());
  // The hint is rounded to whole pixels; the half unit of slack keeps a text that fits from being
  // elided over that rounding.
  painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text_, elide_, width() + 0.5));
}

// --- Date, lens, pixel size

MetadataDateView::MetadataDateView(bool collapse, QWidget* parent) : ReadoutText(parent), collapse_(collapse) {
  setObjectName("MetadataDateView");
}

void MetadataDateView::setDate(const OptionalMetadata<CaptureDateTime>& date) {
  switch (date.kind) {
    case OptionalMetadata<CaptureDateTime>::Kind::loading:
      // The placeholder goes through the same formatting as a real date, so the bar is about as
      // wide as the text that replaces it.
      setRedacted(QString::fromStdString(metadataText(kPlaceholderCaptureDateTime).value_or("")));
      break;
    case OptionalMetadata<CaptureDateTime>::Kind::unavailable: setUnavailable(collapse_); break;
    case OptionalMetadata<CaptureDateTime>::Kind::loaded:
      // A date that forms no valid instant shows an empty line, not an error.
      setText(QString::fromStdString(metadataText(*date.value).value_or("")));
      break;
  }
}

MetadataLensView::MetadataLensView(bool collapse, QWidget* parent) : ReadoutText(parent), collapse_(collapse) {
  setObjectName("MetadataLensView");
}

void MetadataLensView::setLensModel(const OptionalMetadata<std::string>& lensModel) {
  switch (lensModel.kind) {
    // The words are not drawn; they only give the bar its width.
    case OptionalMetadata<std::string>::Kind::loading: setRedacted("Some lens name"); break;
    case OptionalMetadata<std::string>::Kind::unavailable: setUnavailable(collapse_); break;
    case OptionalMetadata<std::string>::Kind::loaded: setText(QString::fromStdString(*lensModel.value)); break;
  }
}

MetadataImageSizeView::MetadataImageSizeView(bool collapse, QWidget* parent)
    : ReadoutText(parent), collapse_(collapse) {
  setObjectName("MetadataImageSizeView");
}

void MetadataImageSizeView::setOrientedNativeSize(const OptionalMetadata<PixelSize>& size) {
  switch (size.kind) {
    // Measured for the bar's width only, like the other placeholders.
    case OptionalMetadata<PixelSize>::Kind::loading: setRedacted(QString("1,000 \u00D7 1,000")); break;
    case OptionalMetadata<PixelSize>::Kind::unavailable: setUnavailable(collapse_); break;
    case OptionalMetadata<PixelSize>::Kind::loaded: setText(imageSizeText(*size.value)); break;
  }
}

// --- Camera settings

TechReadout::TechReadout(QWidget* parent) : QWidget(parent) {
  setFont(monospacedFont(10));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TechReadout::setValue(const std::optional<QString>& text, std::optional<int> loadingWidth) {
  text_ = text.value_or(QString());
  // There are three states: a text is drawn in an outlined capsule, a loading width as a filled
  // one, and with neither nothing is painted, though the capsule keeps its place in the row. If
  // both are given, the loading width wins in measuring and painting.
  invisible_ = !text && !loadingWidth;
  loadingWidth_ = loadingWidth;
  updateGeometry();
  update();
}

QSize TechReadout::sizeHint() const {
  // 1 above and below, 2 left and right, around the text's ideal size.
  const QFontMetricsF metrics(font());
  // A loading width stands in for the text's width and gets the same margins, so 20 becomes a
  // capsule 24 wide.
  const qreal textWidth = loadingWidth_ ? *loadingWidth_ : metrics.horizontalAdvance(text_);
  return QSizeF(std::ceil(textWidth) + 4, std::ceil(metrics.height()) + 2).toSize();
}

void TechReadout::paintEvent(QPaintEvent*) {
  if (invisible_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor foreground = palette().color(foregroundRole());
  if (loadingWidth_) {
    // A loading capsule is redacted whole and drawn faint, at 15 %.
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 3), withOpacity(foreground, 0.15));
    return;
  }
  strokeInside(painter, QRectF(rect()), 3, 1, withOpacity(foreground, 0.2));
  painter.setPen(foreground);
  painter.setFont(font());
  // The insets are the margins that sizeHint added, so the text gets back the width it was
  // measured with.
  painter.drawText(QRectF(rect()).adjusted(2, 1, -2, -1), Qt::AlignCenter, text_);
}

MetadataCameraSettingsView::MetadataCameraSettingsView(bool collapse, QWidget* parent)
    : QWidget(parent), collapse_(collapse) {
  setObjectName("MetadataCameraSettingsView");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (auto& capsule : capsules_) {
    capsule = new TechReadout(this);
    row->addWidget(capsule, 0, Qt::AlignVCenter);
  }
  // The stretch takes up spare width, which keeps the capsules together at the left.
  row->addStretch(1);
}

void MetadataCameraSettingsView::setImageMetadata(const RequiredMetadata<ImageMetadata>& metadata) {
  loading_ = metadata.isLoading();
  if (loading_) {
    static constexpr std::array kLoadingWidths{20, 30, 40};
    // One width per capsule: both arrays are indexed together, so a further capsule needs a
    // further width.
    for (std::size_t i = 0; i < capsules_.size(); ++i) capsules_[i]->setValue(std::nullopt, kLoadingWidths[i]);
    showReadout(this);
    update();
    return;
  }
  const ImageMetadata& m = *metadata.value;
  // Hides the row only when all three values are missing. If one is present, or collapsing is off,
  // the missing ones stay as invisible capsules. The capsules keep their old values while hidden,
  // which does no harm because each path that shows the row sets them all first.
  if (collapse_ && !m.aperture && !m.shutterSpeed && !m.iso) {
    hideReadout(this, true);
    return;
  }
  // Generic because aperture, shutter speed and ISO are different types that share only
  // formatted().
  auto text = [](const auto& value) -> std::optional<QString> {
    if (!value) return std::nullopt;
    return QString::fromStdString(value->formatted());
  };
  capsules_[0]->setValue(text(m.aperture));
  capsules_[1]->setValue(text(m.shutterSpeed));
  capsules_[2]->setValue(text(m.iso));
  showReadout(this);
  update();
}

// The row draws nothing of its own; the capsules are child widgets and paint themselves.
void MetadataCameraSettingsView::paintEvent(QPaintEvent*) {}

// --- Rating

MetadataRatingButton::MetadataRatingButton(Rating rating, QWidget* parent) : QAbstractButton(parent), rating_(rating) {
  // A click on a star leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setFont(systemFont(11));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setHelp(this, QString("Set %1\u2605").arg(rawValue(rating)), ratingShortcut(rating, EventModifiers::command));
}

void MetadataRatingButton::setLit(bool lit) {
  if (lit == lit_) return;
  lit_ = lit;
  update();
}

QSize MetadataRatingButton::sizeHint() const { return symbolSize(font()).toSize(); }

void MetadataRatingButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The star is drawn in the largest square that fits, centred in the widget.
  const qreal side = std::min(width(), height());
  QRectF box(0, 0, side, side);
  box.moveCenter(QRectF(rect()).center());
  if (isDown()) {
    // Pressed, the star shrinks a little about its centre.
    const QPointF centre = box.center();
    // Resizing a rectangle keeps its top left corner, so the box has to be centred again; a side
    // of 20 becomes 19.
    box.setSize(box.size() * 0.95);
    box.moveCenter(centre);
  }
  // The star takes the read-out's text colour, not a button's.
  const QColor foreground = palette().color(QPalette::WindowText);
  if (lit_) {
    paintRatingIcons(painter, box, Rating::one, foreground);
  } else {
    // At least one unit wide, so that small stars keep a visible outline: a side of 11 would give
    // 0.88. The path is inset by half the line to keep the stroke inside the box.
    const qreal line = std::max<qreal>(1, side * 0.08);
    painter.setPen(QPen(withOpacity(foreground, 0.3), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ratingStarPath(box.adjusted(line / 2, line / 2, -line / 2, -line / 2)));
  }
}

MetadataRatingsView::MetadataRatingsView(Action action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)), placeholder_(new ReadoutText(this)) {
  setObjectName("MetadataRatingsView");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(placeholder_);
  placeholder_->setRedacted("aaabbbcccdde");
  // The stars follow the order of kAllRatings, and each button carries its own rating.
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    auto* button = new MetadataRatingButton(kAllRatings[i], this);
    buttons_[i] = button;
    row->addWidget(button, 0, Qt::AlignVCenter);
    QObject::connect(button, &QAbstractButton::clicked, this, [this, button] {
      // The stored rating is read at the moment of the click, so the result is worked out from the
      // latest value set. The stars do not change here; they wait for setValue.
      if (action_) action_(ratingForStarTap(button->rating(), stored_));
    });
    // The view starts out loading: the placeholder shows and the stars stay hidden until a value
    // is set.
    button->hide();
  }
}

void MetadataRatingsView::setValue(const RequiredMetadata<XMPRating>& value) {
  const bool loading = value.isLoading();
  placeholder_->setVisible(loading);
  // While loading there is no value, and zero stands in for it.
  stored_ = value.value.value_or(XMPRating::zero);
  current_ = loading ? std::nullopt : starRating(*value.value);
  for (auto* button : buttons_) {
    button->setVisible(!loading);
    // Lights each star up to the current rating: at three, the stars one to three are lit. Without
    // a star rating none is.
    button->setLit(current_ && rawValue(button->rating()) <= rawValue(*current_));
  }
}

// --- Source file

MetadataSourceFilePicker::MetadataSourceFilePicker(OnSelectionChanged onSelectionChanged, QWidget* parent)
    : QWidget(parent), onSelectionChanged_(std::move(onSelectionChanged)), label_(new ReadoutText(this)) {
  setObjectName("MetadataSourceFilePicker");
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Cutting in the middle keeps the start of the file name and its extension readable.
  label_->setElideMode(Qt::ElideMiddle);
  // Presses on the text have to reach the picker, which opens the menu.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setRedacted("ABC1234.RAW");
}

void MetadataSourceFilePicker::setImages(const RequiredMetadata<std::vector<SourceImage>>& images) {
  // The menu is rebuilt for each list, and deleting it takes its entries and their connections
  // along. Pointer and chevron flag are reset together, so loading, a single file or an unknown
  // choice leaves neither behind.
  delete menu_;
  menu_ = nullptr;
  hasChevron_ = false;
  if (images.isLoading()) {
    label_->setRedacted("ABC1234.RAW");
  } else {
    const auto& list = *images.value;
    const auto primary = std::find_if(list.begin(), list.end(), [](const SourceImage& i) { return i.isPrimary; });
    // A single file is shown whether or not it is marked as primary, and without a menu, as there
    // is nothing to choose.
    if (list.size() == 1) {
      label_->setText(QString::fromStdString(list.front().fileName));
    } else if (list.empty() || primary == list.end()) {
      // Several files and none chosen: rather say so than guess one.
      label_->setText("Unknown File");
    } else {
      label_->setText(QString::fromStdString(primary->fileName));
      hasChevron_ = true;
      menu_ = new QMenu(this);
      menu_->setObjectName("sourceFileMenu");
      for (const SourceImage& image : list) {
        QAction* entry = menu_->addAction(menuEntryText(image.menuTitle()));
        entry->setCheckable(true);
        entry->setChecked(image.isPrimary);
        // Copied for the handler below, since the list belongs to the caller and may be gone when
        // an entry is chosen.
        const std::int64_t id = image.projectImageId;
        const bool isPrimary = image.isPrimary;
        QObject::connect(entry, &QAction::triggered, this, [this, entry, id, isPrimary] {
          // The menu reports the choice and moves no mark itself: the marks
          // follow the images, which come back with the new primary once
          // it is stored (and never, when the write failed).
          entry->setChecked(isPrimary);
          if (onSelectionChanged_) onSelectionChanged_(SourceFileSelection{SourceFileSelection::image{id}});
        });
      }
    }
  }
  setCursor(hasChevron_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The label sits in no layout, and a new text or chevron can change its width without a resize
  // event, so it is placed by hand.
  layoutLabel();
  updateGeometry();
  update();
}

QSize MetadataSourceFilePicker::sizeHint() const {
  const QSize text = label_->sizeHint();
  if (!hasChevron_) return text;
  const QSizeF chevron = symbolSize(label_->font());
  // Room is kept for one pixel of gap and the symbol at full size, although the chevron is painted
  // at 0.7 of it.
  return {text.width() + 1 + static_cast<int>(chevron.width()), std::max(text.height(), int(chevron.height()))};
}

QSize MetadataSourceFilePicker::minimumSizeHint() const {
  const QSize text = label_->minimumSizeHint();
  if (!hasChevron_) return text;
  const QSizeF chevron = symbolSize(label_->font());
  return {text.width() + 1 + static_cast<int>(chevron.width()), std::max(text.height(), int(chevron.height()))};
}

void MetadataSourceFilePicker::layoutLabel() {
  const int chevron = hasChevron_ ? static_cast<int>(symbolSize(label_->font()).width()) + 1 : 0;
  // The label is no wider than its text, so the chevron follows the name directly. In a picker 100
  // wide with a 12 wide symbol, a long name gets 100 - 13 = 87 and is elided.
  const int labelWidth = std::min(label_->sizeHint().width(), std::max(0, width() - chevron));
  label_->setGeometry(0, 0, labelWidth, height());
}

void MetadataSourceFilePicker::resizeEvent(QResizeEvent*) { layoutLabel(); }

void MetadataSourceFilePicker::paintEvent(QPaintEvent*) {
  if (!hasChevron_) return;
  QPainter painter(this);
  const QSizeF side = symbolSize(label_->font()) * 0.7;
  // QRect::right() is the last pixel inside the rectangle: for a label 80 wide it is 79, so the
  // chevron starts at 81, one pixel after the label.
  const QRectF box(label_->geometry().right() + 2, (height() - side.height()) / 2, side.width(), side.height());
  paintSymbol(painter, Symbol::chevronDown, box, palette().color(foregroundRole()));
}

void MetadataSourceFilePicker::mousePressEvent(QMouseEvent* event) {
  // Without a menu, or for another button, the base class leaves the press unaccepted, so it can
  // go on to the parent widget.
  if (!menu_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // popup() returns at once; the choice arrives later through the entry's triggered signal. The
  // menu opens at the lower left corner of the picker.
  menu_->popup(mapToGlobal(QPoint(0, height())));
}

}  // namespace pelora
