/*
 * Shows the configured picker sources as rows of buttons, either bare or inside a fixed-size
 * sheet, and turns clicks into store actions. State comes in through observations, which rebuild
 * the rows and switch the sheet between its empty text and the list. Clicks and menu choices just
 * send actions, so what is listed changes when the state does. Rows are matched by source id,
 * which lets a button live on while its source stays listed. The sheet wears the standard styles
 * but takes the rows' fill from its parent's styles, which it must read before applying its own.
 */
#include "CatalogPickerViews/SourceListViews.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {


// sizeHint() and paintEvent() both lay the row out from these numbers. If the two disagreed, a row
// given its hinted width could cut its name short.
constexpr qreal kSymbolWidth = 20;
constexpr qreal kLabelSpacing = 5;
constexpr qreal kSymbolPointSize = 13;
constexpr qreal kNamePointSize = 14;
constexpr int kListSpacing = 10;
// The extra-large prominent look: a rounded fill with room around the row.
constexpr qreal kProminentRadius = 8;
constexpr int kProminentHeight = 36;
constexpr int kProminentPadding = 12;

// A plain button showing a symbol in the secondary foreground at 0.7.
class CloseSymbolButton final : public QAbstractButton {
 public:
  explicit CloseSymbolButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("SourceListCloseButton");
    // The keyboard reaches this button through the sheet's Escape shortcut, which clicks it, and
    // not through focus.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(QStringLiteral("Close"));
  }
  QSize sizeHint() const override { return QSize(18, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = styleEnvironment(this).foreground(HierarchicalLevel::secondary);
    // The factor multiplies the alpha the style colour already has: a colour at 0.5 is drawn at
    // 0.35, or at 0.25 while pressed.
    color.setAlphaF(color.alphaF() * (isDown() ? 0.5f : 0.7f));
    const QSizeF side = symbolSize(catalogPickerFont(15));
    const QRectF box(QPointF(rect().center()) - QPointF(side.width() / 2, side.height() / 2), side);
    paintCatalogPickerSymbol(painter, "xmark.circle.fill", box, color);
  }
};

// Opacity 0.5 while the window is inactive, 1 otherwise.
class ActiveOpacity final : public QObject {
 public:
  // Being a child of the content, this object is deleted with it. The first apply() sets the state
  // at hand, as no event may follow for a while.
  explicit ActiveOpacity(QWidget* content) : QObject(content), content_(content) {
    content->installEventFilter(this);
    apply();
  }

 protected:
  // Show and ParentChange cover content that enters a window whose activation has already
  // happened. Returning false leaves the events to the content.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == content_ &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate ||
         event->type() == QEvent::ActivationChange || event->type() == QEvent::Show ||
         event->type() == QEvent::ParentChange))
      apply();
    return false;
  }

 private:
  // The content must not carry a graphics effect of its own, since an inactive window would
  // replace it. For an active window the effect is removed, not set to 1, so the content is
  // painted directly again. The widget owns its effect, and setting null deletes it.
  void apply() {
    const bool active = content_->isActiveWindow();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect());
    if (active) {
      if (effect) content_->setGraphicsEffect(nullptr);
      return;
    }
    if (!effect) {
      effect = new QGraphicsOpacityEffect(content_);
      content_->setGraphicsEffect(effect);
    }
    effect->setOpacity(0.5);
  }

  QWidget* content_;
};

QString sourceListText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// --- SourceButton

SourceButton::SourceButton(SourceListStore store, CatalogPickerSource source, QWidget* parent)
    : QAbstractButton(parent), store_(std::move(store)), source_(std::move(source)) {
  setObjectName("SourceButton");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setText(sourceListText(source_.name));
  setAccessibleName(sourceListText(source_.name));
  // The source is read at the click, so after setSource() the button sends the new one.
  connect(this, &QAbstractButton::clicked, this, [this] { store_.send(SourceListFeature::sourceTapped{source_}); });
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The position comes in the button's coordinates, hence the mapping. popup() returns at once, so
  // the menu has to outlive this call and deletes itself when it closes.
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QMenu* menu = makeContextMenu(this)) {
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(mapToGlobal(at));
    }
  });
}

// The list calls this for a changed source with the same id, so its map key for the button stays
// right. A new name also changes the size hint, so the layout has to hear of it as well as the
// painting.
void SourceButton::setSource(CatalogPickerSource source) {
  source_ = std::move(source);
  setText(sourceListText(source_.name));
  setAccessibleName(sourceListText(source_.name));
  updateGeometry();
  update();
}

// The fill changes the size too: it adds 12 of padding on each side and fixes the hinted height at
// 36.
void SourceButton::setProminentFill(std::optional<QColor> fill) {
  fill_ = fill;
  updateGeometry();
  update();
}

// The state is read when the menu is asked for, so no observation of canEditSources is needed. A
// store without a current state gives no entries, and neither does the photo library source.
std::vector<MenuItem<SourceListFeature::Action>> SourceButton::contextMenuItems() const {
  const SourceListFeature::State* state = store_.currentState();
  const CatalogSourceKind kind = source_.source.kind();
  if (!state || !state->canEditSources || kind == CatalogSourceKind::photosLibrary) return {};
  MenuItem<SourceListFeature::Action> edit;
  edit.title = "Edit\u2026";
  edit.action = SourceListFeature::editButtonTapped{source_.id};
  return {edit};
}

// The menu belongs to the given parent. Its callback holds a copy of the store and not the button,
// so a choice does not depend on the button.
QMenu* SourceButton::makeContextMenu(QWidget* parent) {
  const auto items = contextMenuItems();
  if (items.empty()) return nullptr;
  auto* menu = new QMenu(parent);
  menu->setObjectName("SourceButtonContextMenu");
  fillMenu(menu, items, [store = store_](const SourceListFeature::Action& action) { store.send(action); });
  return menu;
}

// Rounds up so that the name fits at the hinted width. A name 80.4 wide gives 20 + 5 + 80.4,
// rounded up to 106, and 130 with the fill's padding. Without a fill the height is the font's, but
// at least 17.
QSize SourceButton::sizeHint() const {
  const QFontMetricsF name(catalogPickerFont(kNamePointSize));
  const int padding = fill_ ? kProminentPadding : 0;
  const int width = int(std::ceil(kSymbolWidth + kLabelSpacing + name.horizontalAdvance(text()))) + 2 * padding;
  const int height = fill_ ? kProminentHeight : int(std::ceil(std::max(name.height(), kSymbolPointSize + 4.0)));
  return QSize(width, height);
}

// A row may shrink down to its symbol's width, because paintEvent() shortens the name to the room
// left.
QSize SourceButton::minimumSizeHint() const { return QSize(int(kSymbolWidth), sizeHint().height()); }

void SourceButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const StyleEnvironment env = styleEnvironment(this);
  if (fill_) {
    QColor fill = *fill_;
    if (isDown()) fill = fill.lighter(125);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), kProminentRadius), fill);
  } else if (isDown()) {
    // The opacity holds for everything painted after it, so a pressed plain button fades symbol
    // and name together.
    painter.setOpacity(0.6);
  }
  const qreal padding = fill_ ? kProminentPadding : 0;
  // The symbol, centred in its 20-wide frame.
  const QFont symbolFont = catalogPickerFont(kSymbolPointSize, QFont::Bold);
  const QSizeF side = symbolSize(symbolFont);
  const QRectF frame(padding, 0, kSymbolWidth, height());
  const QRectF box(frame.center() - QPointF(side.width() / 2, side.height() / 2), side);
  paintCatalogPickerSymbol(painter, source_.source.symbol(), box, env.foreground(HierarchicalLevel::secondary));
  // The name, after it.
  const QFont nameFont = catalogPickerFont(kNamePointSize);
  painter.setFont(nameFont);
  painter.setPen(env.foreground(HierarchicalLevel::primary));
  // In a filled row 240 wide the symbol's frame runs from 12 to 32, the name starts at 37, and 191
  // is left for it. A row too narrow for any text gets 0, not a negative width.
  const QRectF textBox(frame.right() + kLabelSpacing, 0, std::max(0.0, width() - frame.right() - kLabelSpacing - padding),
                       height());
  const QString name = QFontMetricsF(nameFont).elidedText(text(), Qt::ElideRight, textBox.width());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, name);
}

// --- SourceListPlainView

SourceListPlainView::SourceListPlainView(SourceListStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("SourceListPlainView");
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(kListSpacing);
  layout_->setAlignment(Qt::AlignTop);
  bindings_.observe(store_, this, [](const SourceListFeature::State& s) { return s.sources.get(); },
                    [](SourceListPlainView* view, const std::vector<CatalogPickerSource>& sources) {
                      view->show(sources);
                    });
}

// Buttons still wanted move from buttons_ to kept, so what stays in buttons_ has lost its source.
// Going from A, B, C to C, A, D reuses C and A, makes D and drops B.
void SourceListPlainView::show(const std::vector<CatalogPickerSource>& sources) {
  std::map<UUID, SourceButton*> kept;
  std::vector<SourceButton*> order;
  for (const auto& source : sources) {
    // This check must come before the lookup. A repeated id is no longer in buttons_, so it would
    // get a second button that the map could not hold. The first entry wins.
    if (kept.contains(source.id)) continue;  // one row per id
    SourceButton* button = nullptr;
    if (auto found = buttons_.find(source.id); found != buttons_.end()) {
      button = found->second;
      buttons_.erase(found);
      if (!(button->source() == source)) button->setSource(source);
    } else {
      button = new SourceButton(store_, source, this);
      button->setProminentFill(fill_);
    }
    kept.emplace(source.id, button);
    order.push_back(button);
  }
  // The update may have been set off by a click on one of these buttons, so they are deleted later
  // from the event loop. Hiding them takes them off the screen and out of the layout's space until
  // then.
  for (auto& [id, gone] : buttons_) gone->deleteLater();
  for (auto& [id, gone] : buttons_) gone->hide();
  buttons_ = std::move(kept);
  order_ = std::move(order);
  // The layout appends, so every button is taken out and added again to get the new order. For a
  // button just made, the removal does nothing.
  for (SourceButton* button : order_) layout_->removeWidget(button);
  for (SourceButton* button : order_) {
    layout_->addWidget(button);
    // A child made after its parent is on screen starts hidden, so it needs showing.
    button->show();
  }
}

std::vector<SourceButton*> SourceListPlainView::buttons() const { return order_; }

// The stored fill serves buttons that show() makes later.
void SourceListPlainView::setProminentFill(std::optional<QColor> fill) {
  fill_ = fill;
  for (SourceButton* button : order_) button->setProminentFill(fill);
}

// No pointer is kept, as the object makes itself a child of the content.
void drawActiveWhileInactive(QWidget* content) { new ActiveOpacity(content); }

// --- SourceListSheetView

SourceListSheetView::SourceListSheetView(SourceListStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  setObjectName("SourceListSheetView");
  setFixedSize(kSize);
  const CatalogPickerStyles& standard = CatalogPickerStyles::standard();
  // The styles handed down, for the buttons' fill.
  const CatalogPickerStyles styles = catalogPickerStyles(parent ? parent : this);
  // Must follow the reading of the handed-down styles. Without a parent those are read from this
  // widget, which would already carry the standard ones.
  styleCatalogPicker(this, standard);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  // Header.
  auto* header = new QWidget(this);
  header->setObjectName("SourceListHeader");
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(10, 10, 10, 10);
  auto* title = new QLabel(QStringLiteral("Add Images"), header);
  title->setObjectName("SourceListTitle");
  title->setFont(catalogPickerHeadlineFont());
  title->setContentsMargins(5, 0, 5, 0);
  hierarchicalForegroundStyle(title, HierarchicalLevel::secondary);
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  closeButton_ = new CloseSymbolButton(header);
  headerRow->addWidget(closeButton_);
  bindings_.clicked(closeButton_, store_, SourceListFeature::Action{SourceListFeature::cancelButtonTapped{}});
  // Works wherever the focus is in the window. Qt tries shortcuts before ordinary key handling, so
  // Escape goes through the close button and does not reject a surrounding dialog by itself.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, closeButton_, &QAbstractButton::click);
  stack->addWidget(header);

  // Content: the empty text, or the list.
  content_ = new QStackedWidget(this);
  content_->setObjectName("SourceListContent");
  styleCatalogPicker(content_, standard);

  auto* empty = new QWidget(content_);
  auto* emptyStack = new QVBoxLayout(empty);
  emptyStack->setContentsMargins(30, 30, 30, 30);
  emptyStack->setSpacing(20);
  emptyText_ = new QLabel(QStringLiteral("Set up existing folders, your Photo Library folder, and Lightroom Classic catalogs."), empty);
  emptyText_->setObjectName("SourceListEmptyText");
  emptyText_->setWordWrap(true);
  emptyText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  emptyStack->addWidget(emptyText_);
  addSourcesButton_ = new QPushButton(QStringLiteral("Add Sources"), empty);
  addSourcesButton_->setObjectName("AddSourcesButton");
  addSourcesButton_->setFont(catalogPickerFont(13));
  addSourcesButton_->setMinimumHeight(28);
  // The colours are written into the text here as plain values, so a later change of styles does
  // not reach this button.
  addSourcesButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                                  "border-radius: 6px; padding: 4px 14px; }"
                                                  "QPushButton:pressed { background: %3; }")
                                       .arg(qColor(standard.tint).name(), qColor(standard.background).name(),
                                            qColor(standard.foregroundPrimary).name()));
  emptyStack->addWidget(addSourcesButton_, 0, Qt::AlignHCenter);
  emptyStack->addStretch(1);
  // No id means no particular source, unlike "Edit…" in a row's menu, which names its own.
  bindings_.clicked(addSourcesButton_, store_, SourceListFeature::Action{SourceListFeature::editButtonTapped{std::nullopt}});
  // The empty page is added first and so has index 0, the list index 1. The observation below and
  // showsList() rely on this.
  content_->addWidget(empty);

  scroll_ = new QScrollArea(content_);
  scroll_->setObjectName("SourceListScrollArea");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  // Hiding both bars does not stop scrolling: the wheel still moves a list taller than the page.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  // Made without a parent because setWidget() below takes ownership. Its layout has to be in place
  // before that call.
  auto* margins = new QWidget();
  margins->setAutoFillBackground(false);
  auto* marginsLayout = new QVBoxLayout(margins);
  marginsLayout->setContentsMargins(15, 3, 15, 10);
  list_ = new SourceListPlainView(store_, margins);
  // The one place where the parent's styles are used. The rest of the sheet has the standard ones.
  list_->setProminentFill(qColor(styles.sourceButton));
  // Just the rows fade in an inactive window; the header and the bottom bar keep their full
  // strength.
  drawActiveWhileInactive(list_);
  marginsLayout->addWidget(list_);
  marginsLayout->addStretch(1);
  scroll_->setWidget(margins);
  content_->addWidget(scroll_);
  stack->addWidget(content_, 1);

  // The bottom bar, while there are sources.
  bottomBar_ = new QWidget(this);
  bottomBar_->setObjectName("SourceListBottomBar");
  styleCatalogPicker(bottomBar_, standard);
  auto* barRow = new QHBoxLayout(bottomBar_);
  barRow->setContentsMargins(10, 10, 10, 10);
  manageSourcesButton_ = new QPushButton(QStringLiteral("Manage Sources"), bottomBar_);
  manageSourcesButton_->setObjectName("ManageSourcesButton");
  manageSourcesButton_->setFlat(true);
  manageSourcesButton_->setFocusPolicy(Qt::NoFocus);
  manageSourcesButton_->setFont(catalogPickerFont(12));
  manageSourcesButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }")
                                          .arg(qColor(standard.foregroundSecondary).name()));
  barRow->addStretch(1);
  barRow->addWidget(manageSourcesButton_);
  barRow->addStretch(1);
  bindings_.clicked(manageSourcesButton_, store_, SourceListFeature::Action{SourceListFeature::editButtonTapped{std::nullopt}});
  stack->addWidget(bottomBar_);

  // Editing rights affect the button inside the bar and not the bar itself. With sources but no
  // right to edit, the list shows above a bar without its button. Without sources the whole bar
  // goes and the empty page takes over.
  bindings_.observe(store_, this, [](const SourceListFeature::State& s) { return std::make_pair(s.sources.get().empty(), s.canEditSources); },
                    [](SourceListSheetView* view, const std::pair<bool, bool>& shape) {
                      const auto [isEmpty, canEdit] = shape;
                      view->content_->setCurrentIndex(isEmpty ? 0 : 1);
                      view->bottomBar_->setVisible(!isEmpty);
                      view->manageSourcesButton_->setVisible(canEdit);
                    });
}

bool SourceListSheetView::showsList() const { return content_->currentIndex() == 1; }

}  // namespace pelora
