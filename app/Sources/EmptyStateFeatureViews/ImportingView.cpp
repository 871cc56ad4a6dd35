/*
 * Offers the ways to bring photos into an empty project: setting up sources, picking files or
 * transferring from a card or camera. Clicks on the main view's buttons change nothing here; they
 * send actions to the store, and observed state decides which parts are visible. The explanation
 * box and the source list take turns, depending on whether there are sources. The list tells its
 * height to the view around it, which caps it and lets it scroll when room is short.
 */
#include "EmptyStateFeatureViews/ImportingView.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "AppCommand/AppShortcut.h"
#include "AppCommand/KeyboardShortcutView.h"
#include "CatalogPickerViews/SourceListViews.h"
#include "EmptyStateFeatureViews/EmptyRequestViews.h"
#include "EmptyStateFeatureViews/EmptyStateStyles.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

constexpr int kLargeControlHeight = 28;

// The box around the explanation: a rounded outline, radius 10, 1 wide,
// inside its edge, in the foreground at 10 %.
class OutlinedBox final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = styleEnvironment(this).foreground(HierarchicalLevel::primary);
    line.setAlphaF(0.1f);
    strokeInside(painter, QRectF(rect()), 10, 1, line);
  }
};

}  // namespace

// --- EmptyStateButton

EmptyStateButton::EmptyStateButton(QString title, bool isProminent, bool centred, QWidget* parent)
    : QAbstractButton(parent), isProminent_(isProminent), centred_(centred) {
  setText(std::move(title));
  setFocusPolicy(Qt::NoFocus);
  setFont(systemFont(13));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::ArrowCursor);
}

// Replaces an earlier hint. The hint is a child widget lying on the button, so it is made
// transparent for the mouse; otherwise a click on it would not reach the button.
void EmptyStateButton::setKeyHint(const QString& key, unsigned modifiers) {
  delete keyHint_;
  keyHint_ = new KeyboardShortcutView(key, EventModifiers(modifiers), this);
  keyHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  keyHint_->setFont(font());
  updateGeometry();
  // Places the new hint at once, because the button may keep its size and then gets no resize
  // event. Null is fine only as long as `resizeEvent` does not touch its argument.
  resizeEvent(nullptr);
}

QSize EmptyStateButton::sizeHint() const {
  const int textWidth = fontMetrics().horizontalAdvance(text());
  // The 12 is the gap between text and hint, and the 24 below is 12 of padding at each side. A
  // text 100 wide with a hint 30 wide asks for 100 + 42 + 24 = 166.
  const int hintWidth = keyHint_ ? keyHint_->sizeHint().width() + 12 : 0;
  return {textWidth + hintWidth + 24, kLargeControlHeight};
}

void EmptyStateButton::resizeEvent(QResizeEvent*) {
  if (!keyHint_) return;
  // The hint gets 2 more than it asks for and sits 12 from the right edge, centred in height. In a
  // button of 200 by 28 a hint of 30 by 16 lands at x = 200 - 12 - 32 = 156, y = 6.
  const QSize hint = keyHint_->sizeHint() + QSize(2, 0);
  keyHint_->setGeometry(width() - 12 - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
}

void EmptyStateButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const StyleEnvironment environment = styleEnvironment(this);
  const QColor primary = environment.foreground(HierarchicalLevel::primary);
  // A prominent button is filled with the full tint, darkened while pressed. The others use the
  // text colour at 10 %, or 20 % while pressed, so the canvas shows through and the fill suits
  // light and dark alike.
  QColor fill = isProminent_ ? environment.tint() : primary;
  if (!isProminent_) fill.setAlphaF(isDown() ? 0.2f : 0.1f);
  else if (isDown()) fill = fill.darker(115);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
  // Prominent text contrasts with the tint: the background style's colour.
  painter.setPen(isProminent_ ? palette().color(QPalette::Button) : primary);
  painter.setFont(font());
  const QRect textBox = rect().adjusted(12, 0, -12, 0);
  painter.drawText(textBox, (centred_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text());
}

// --- ImportingSourcesView

ImportingSourcesView::ImportingSourcesView(EmptyStateStore store, QWidget* parent) : QWidget(parent) {
  setObjectName("ImportingSourcesView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("ImportingSourcesScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No bars are drawn in either direction, but the content can still be scrolled. The separator
  // below is the sign that there is more.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  // The photograph shows through.
  scroll_->setAttribute(Qt::WA_TranslucentBackground);
  scroll_->viewport()->setAutoFillBackground(false);
  QPalette clear = scroll_->palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  clear.setColor(QPalette::Window, Qt::transparent);
  scroll_->setPalette(clear);
  auto* content = new QWidget(scroll_);
  content->setAutoFillBackground(false);
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  list_ = new SourceListPlainView(
      store.scope(&EmptyStateFeature::State::sourceList, &EmptyStateFeature::sourceList::action), content);
  // The list can grow or shrink without this widget being resized; the filter is how that is
  // noticed.
  list_->installEventFilter(this);
  contentLayout->addWidget(list_);
  // Takes up spare height, so a short list stays at the top and is not stretched.
  contentLayout->addStretch(1);
  scroll_->setWidget(content);
  layout->addWidget(scroll_);
  separator_ = new QWidget(this);
  separator_->setObjectName("ImportingSourcesSeparator");
  separator_->setFixedHeight(1);
  separator_->setAutoFillBackground(true);
  QPalette line = separator_->palette();
  line.setColor(QPalette::Window, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f));
  separator_->setPalette(line);
  layout->addWidget(separator_);
  // Vertically the hint is an upper limit: the view may be squeezed below it but does not grow
  // past the list.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // Needs the scroll content and the separator, so it comes last. The height is provisional here;
  // `resizeEvent` decides again once the layout has set it.
  choose();
}

bool ImportingSourcesView::isScrolling() const { return scrolling_; }

QSize ImportingSourcesView::sizeHint() const {
  const QSize list = list_->sizeHint();
  return {list.width(), std::min(list.height(), kMaximumHeight)};
}

// A height of 1 lets a tight layout shrink the view as far as needed; the list then scrolls and
// does not push the buttons out.
QSize ImportingSourcesView::minimumSizeHint() const { return {list_->minimumSizeHint().width(), 1}; }

void ImportingSourcesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  choose();
}

bool ImportingSourcesView::eventFilter(QObject* watched, QEvent* event) {
  // A layout request on the list means its rows may have changed height. The parent layout is told
  // first, then the form is chosen for the present height.
  if (watched == list_ && event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    choose();
  }
  return false;
}

// The whole list when it fits the height given, else the scrolling form,
// its content padded 10 at the bottom.
void ImportingSourcesView::choose() {
  // Measures the list itself and not the scroll content, so the padding and separator set below
  // cannot change the answer and flip the form back and forth. A list needing 120 scrolls in a
  // height of 100, and also in a larger one if 120 is over the maximum.
  const int needed = list_->sizeHint().height();
  scrolling_ = needed > height() || needed > kMaximumHeight;
  separator_->setVisible(scrolling_);
  auto* contentLayout = scroll_->widget()->layout();
  contentLayout->setContentsMargins(0, 0, 0, scrolling_ ? 10 : 0);
}

// --- ImportingView

ImportingView::ImportingView(EmptyStateStore store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ImportingView");
  // The margins of 10 at each side are added on top, so the contents get the full `kMaximumWidth`.
  setFixedWidth(kMaximumWidth + 2 * 10);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 40, 10, 40);
  layout->setSpacing(10);

  title_ = new NoContentView("square.grid.3x3.fill", "Add images to your project", std::nullopt, this);
  layout->addWidget(title_, 0, Qt::AlignHCenter);

  box_ = new OutlinedBox(this);
  box_->setObjectName("ImportingSourcesBox");
  auto* boxLayout = new QVBoxLayout(box_);
  boxLayout->setContentsMargins(15, 15, 15, 15);
  boxLayout->setSpacing(15);
  boxText_ = new QLabel("Set up existing folders, your Photo Library folder, and Lightroom Classic catalogs.", box_);
  boxText_->setFont(systemFont(12));
  boxText_->setAlignment(Qt::AlignCenter);
  boxText_->setWordWrap(true);
  // The width is fixed, so the wrapped text's height is known here; without
  // it the centred placement would give the text one line.
  boxText_->setMinimumHeight(boxText_->heightForWidth(kMaximumWidth - 2 * 15));
  boxLayout->addWidget(boxText_);
  addSources_ = new EmptyStateButton("Add Sources", true, true, box_);
  addSources_->setObjectName("AddSourcesButton");
  boxLayout->addWidget(addSources_);
  layout->addWidget(box_);

  // Uses the member, as the parameter has been moved from by now.
  sources_ = new ImportingSourcesView(store_, this);
  sources_->list()->setProminentFill(palette().color(QPalette::Highlight));
  // On the tint's fill the names take the background's colour.
  environment::setForegroundStyles(
      sources_->list(), [](const StyleEnvironment& env) { return EmptyViewForeground::of(env.canvasColor).background; },
      [](const StyleEnvironment& env) {
        // The secondary style is the same background colour at 70 %, so lesser text stands back
        // from the names yet still contrasts with the fill.
        QColor colour = EmptyViewForeground::of(env.canvasColor).background;
        colour.setAlphaF(0.7f);
        return colour;
      });
  layout->addWidget(sources_);

  importFiles_ = new EmptyStateButton("Add from Files\u2026", false, false, this);
  importFiles_->setObjectName("ImportFilesButton");
  importFiles_->setKeyHint("I", EventModifiers::command | EventModifiers::shift);
  layout->addWidget(importFiles_);

  transfer_ = new EmptyStateButton("Transfer from Card", false, false, this);
  transfer_->setObjectName("TransferFromCardButton");
  transfer_->setKeyHint("T", EventModifiers::command | EventModifiers::shift);
  layout->addWidget(transfer_);

  connect(addSources_, &QAbstractButton::clicked, this,
          [this] { store_.send(EmptyStateFeature::manageImportSourceButtonTapped{}); });
  connect(importFiles_, &QAbstractButton::clicked, this,
          [this] { store_.send(EmptyStateFeature::importFilesButtonTapped{}); });
  connect(transfer_, &QAbstractButton::clicked, this,
          [this] { store_.send(EmptyStateFeature::transferButtonTapped{}); });

  // Exactly one of the two is visible. Only emptiness is observed, not the sources themselves; the
  // list follows those through its own scoped store.
  bindings_.observe(
      store_, this, [](const EmptyStateFeature::State& s) { return s.sources.get().empty(); },
      [](ImportingView* view, bool isEmpty) {
        view->box_->setVisible(isEmpty);
        view->sources_->setVisible(!isEmpty);
      });
  // Either one is enough: a connected camera shows the button even when no card is mounted.
  bindings_.observe(
      store_, this,
      [](const EmptyStateFeature::State& s) { return s.isCameraCardMounted.get() || s.isCameraConnected.get(); },
      [](ImportingView* view, bool isThere) { view->transfer_->setVisible(isThere); });
  drawActiveWhileInactive(this);
}

QSize ImportingView::sizeHint() const {
  const int width = kMaximumWidth + 2 * 10;
  // While the box is visible its wrapped text makes the height depend on the width, so the layout
  // is asked for the height at the fixed width. With the box hidden nothing wraps in this view's
  // own labels, and the plain hint may serve.
  const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height();
  return {width, height};
}

// The sources' buttons are filled with the tint, which follows the canvas.
void ImportingView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The fill is handed over as a plain colour and would keep the old tint, so it is passed on
  // again with each palette change. This needs `sources_` to exist before the palette first
  // changes.
  if (event->type() == QEvent::PaletteChange) sources_->list()->setProminentFill(palette().color(QPalette::Highlight));
}

}  // namespace pelora
