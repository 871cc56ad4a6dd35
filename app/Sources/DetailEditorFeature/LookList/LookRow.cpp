/*
 * Gives the rows of the look lists their shared behaviour: highlight, hover, click, double click,
 * drag, context menu, fading and disposal. The base row turns raw mouse events into the hooks
 * clicked, doubleClicked, makeDragData, makeContextMenu and hoverChanged, and the named row
 * answers most of them by sending actions to the store or opening its name field. Press state
 * links the handlers: a press is remembered, and either a drag or a release uses it up. A named
 * row has to be built before its field, icon and highlight exist. The free functions serve drops
 * and row removal.
 */
#include "DetailEditorFeature/LookList/LookRow.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/EditableTextField.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/LookList/DraggedLook.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

// A modified selection highlights no row, since what is shown then matches neither a stored look
// nor the base. An unmodified one gives its id, or the base flag when it has no id.
LookHighlight lookHighlight(const std::optional<ResolvedPhoto>& photo) {
  if (!photo) return {};
  const auto selected = photo->selectedLook();
  if (!selected || selected->isModified) return {};
  if (const auto id = selected->lookId()) return {false, id};
  return {true, std::nullopt};
}

bool sameLooks(const LooksList::Value& a, const LooksList::Value& b) { return a == b; }

QString shownLookName(const LookListItem& item) { return QString::fromStdString(item.name()); }

namespace {

constexpr SpringEasing kListSpring{0.5, 0.85};

// The animation hands over progress from 0 to 1 while the spring expects seconds, so progress is
// scaled by the settling time. fadeLookRow runs for that same time, which plays the spring at its
// natural speed.
qreal listSpring(qreal progress) { return kListSpring.value(progress * kListSpring.settlingSeconds()); }

}  // namespace

// Fades towards an opacity that is stored on the widget as the target, not as the value currently
// drawn. Repeating a call with the same target therefore leaves a running fade alone, while a new
// target starts from where the effect stands: a fade from 1 to 0.5 caught at 0.8 returns to 1 from
// 0.8.
void fadeLookRow(QWidget* widget, double opacity) {
  if (lookRowOpacity(widget) == opacity) return;
  widget->setProperty("lookRowOpacity", opacity);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(1);
    widget->setGraphicsEffect(effect);
  }
  // Deleted at once rather than left to its deferred deletion, so two fades never drive one effect
  // and the lookup by name finds a single child.
  if (auto* running = widget->findChild<QVariantAnimation*>("lookRowFade", Qt::FindDirectChildrenOnly)) {
    running->stop();
    delete running;
  }
  if (!animationsEnabled()) {
    effect->setOpacity(opacity);
    return;
  }
  auto* animation = new QVariantAnimation(widget);
  animation->setObjectName("lookRowFade");
  animation->setStartValue(effect->opacity());
  animation->setEndValue(opacity);
  animation->setDuration(int(std::ceil(kListSpring.settlingSeconds() * 1000)));
  QEasingCurve curve;
  curve.setCustomType(&listSpring);
  animation->setEasingCurve(curve);
  // The effect is the connection's context, so no value reaches it once it has been destroyed.
  QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                   [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool importDroppedLookDocuments(const DropInfo& info, const LooksListStore& store,
                                std::optional<std::int64_t> position, std::optional<LookShortcut> shortcut) {
  // Loading ends after this call returns, so the callback holds its own copies. The result tells
  // whether the drop offers documents, not whether any could be decoded.
  return loadDroppedLookDocuments(info, [store, position, shortcut](std::vector<DroppedLookDocument> documents) {
    for (auto& dropped : documents)
      store.send(LooksListFeature::importLookDocumentFromDrop{std::move(dropped.document), position, shortcut});
  });
}

// Afterwards inApplicationDraggedLookId finds no look, so a drop target must copy what it needs
// first, as performDrop does.
void clearDraggedLook() {
  sharedDraggedLook().withLock([](std::optional<DraggedLook>& dragged) { dragged.reset(); });
}

// The row leaves its layout and parent at once but is destroyed later, because the call may come
// from inside one of the row's own event handlers, such as a drag still running.
void discardLookRow(QWidget* row) {
  if (!row) return;
  if (QWidget* parent = row->parentWidget(); parent && parent->layout()) parent->layout()->removeWidget(row);
  row->hide();
  row->setParent(nullptr);
  row->deleteLater();
}

// Answers the target of the latest fade, even while it is still running; a widget that was never
// faded counts as 1.
double lookRowOpacity(const QWidget* widget) {
  const QVariant value = widget->property("lookRowOpacity");
  return value.isValid() ? value.toDouble() : 1.0;
}

LookRow::LookRow(LooksListStore store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setAttribute(Qt::WA_Hover);
}

LookRow::~LookRow() = default;

void LookRow::setRow(ChickletRow* row) {
  row_ = row;
  layout()->addWidget(row);
}

// Call it after setRow: a highlight reported while there is no row is dropped.
void LookRow::followHighlight(std::optional<std::int64_t> lookId, bool isBase) {
  highlight_ = store_.observe(
      [lookId, isBase](const LooksListFeature::State& s) {
        const LookHighlight highlight =
            s.editableItem.read([](const std::optional<ResolvedPhoto>& photo) { return lookHighlight(photo); });
        // The check for an id matters: two empty optionals compare equal, so a row without an id
        // would otherwise light up whenever no look is highlighted.
        return isBase ? highlight.isBase : (lookId && highlight.lookId == lookId);
      },
      [this](bool isHighlighted) {
        if (row_) setChickletStyle(row_, isHighlighted ? ChickletStyle::selected() : ChickletStyle::primary(false));
      });
}

void LookRow::enterEvent(QEnterEvent* event) {
  isHover_ = true;
  hoverChanged();
  QWidget::enterEvent(event);
}

void LookRow::leaveEvent(QEvent* event) {
  isHover_ = false;
  hoverChanged();
  QWidget::leaveEvent(event);
}

void LookRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
  QWidget::mousePressEvent(event);
}

void LookRow::mouseMoveEvent(QMouseEvent* event) {
  // The distance is the sum of both axes: with a start distance of 10, moving 6 across and 4 down
  // begins a drag, 5 and 4 does not.
  if (!pressedAt_ || !(event->buttons() & Qt::LeftButton) ||
      (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  pressedAt_.reset();  // a drag is no click
  QMimeData* data = makeDragData();
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  drag->setPixmap(grab());
  drag->setHotSpot(event->position().toPoint());
  // A drop here may rebuild the rows, this one and its drag with it.
  const QPointer<QDrag> ended(drag);
  // Blocks in a nested event loop until the drag ends. The row may be gone by then, so nothing
  // after this line may use its members.
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  // The target is null when the drop landed outside this application, and its file is then kept; a
  // cancelled drag gives IgnoreAction and its file goes. If the drag died with the row, its data's
  // destructor has already removed the file.
  if (ended) endLookDrag(ended->mimeData(), action != Qt::IgnoreAction && !ended->target());
}

void LookRow::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasPressed = pressedAt_.has_value();
  pressedAt_.reset();
  // Releasing outside the row cancels the click, and a press that became a drag was forgotten in
  // mouseMoveEvent.
  if (event->button() == Qt::LeftButton && wasPressed && !releaseEndsDoubleClick_ && rect().contains(event->position().toPoint()))
    clicked();
  releaseEndsDoubleClick_ = false;
  QWidget::mouseReleaseEvent(event);
}

void LookRow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The first click of the pair was a click already; its second release
  // is not one more.
  releaseEndsDoubleClick_ = true;
  // The second press arrives here instead of in mousePressEvent, so it is recorded here too and
  // can still begin a drag.
  pressedAt_ = event->position().toPoint();
  doubleClicked();
}

void LookRow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu();
  if (!menu) {
    event->ignore();
    return;
  }
  // popup returns immediately, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

NamedLookRow::NamedLookRow(LooksListStore store, LookListItem item, QWidget* parent)
    : LookRow(std::move(store), parent), item_(std::move(item)) {}

// Call once, after construction. The optional leading widget keeps its own width before the name,
// which takes the rest.
void NamedLookRow::build(int inset, QWidget* leading) {
  const std::int64_t lookId = item_.lookId;
  nameField_ = new EditableTextField(
      false, [this](bool editing) { isEditing_ = editing; }, shownLookName(item_),
      [store = store_, lookId](const QString& name) {
        store.send(LooksListFeature::onSubmitRename{lookId, name.toStdString()});
      },
      [](const QString& name) -> QWidget* {
        auto* label = new QLabel(name);
        // Look names are free text; markup typed into one is shown literally.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        return label;
      },
      QCoreApplication::translate("LooksList", "Look Name"));
  QWidget* content = nameField_;
  if (leading) {
    content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    layout->addWidget(nameField_, 1, Qt::AlignVCenter);
  }
  dragIcon_ = new DragIcon;
  // Hidden, it keeps its room: the name does not move as the pointer comes.
  QSizePolicy policy = dragIcon_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  dragIcon_->setSizePolicy(policy);
  dragIcon_->hide();
  setRow(new ChickletRow(ChickletRow::InsetType(inset), {content}, {dragIcon_}));
  followHighlight(lookId, false);
}

void NamedLookRow::startRenaming() {
  isEditing_ = true;
  nameField_->setEditing(true);
}

// Also records this look as the one being dragged, so call it only when a drag really starts.
QMimeData* NamedLookRow::makeDragData() { return makeDraggedLookData(item_.lookId, item_.document); }

void NamedLookRow::clicked() { store_.send(LooksListFeature::lookRowTapped{item_.lookId}); }

void NamedLookRow::doubleClicked() { startRenaming(); }

// The pointer may enter before build has made the icon.
void NamedLookRow::hoverChanged() {
  if (dragIcon_) dragIcon_->setVisible(isHover());
}

// Rename works on the row itself, so the row is its context and the entry does nothing once the
// row is gone. Duplicate needs just the copied store and id.
void NamedLookRow::addRenameEntries(QMenu* menu) {
  menu->addAction(QCoreApplication::translate("LooksList", "Rename"), this, [this] { startRenaming(); });
  menu->addAction(QCoreApplication::translate("LooksList", "Duplicate"),
                  [store = store_, id = item_.lookId] { store.send(LooksListFeature::duplicateButtonTapped{id}); });
}

// Both actions carry copies of the store and id, so they still work if the row is rebuilt while
// the menu is open.
void NamedLookRow::addRemoveAndExportEntries(QMenu* menu) {
  const std::int64_t id = item_.lookId;
  menu->addSeparator();
  QAction* remove = menu->addAction(QCoreApplication::translate("LooksList", "Remove"),
                                    [store = store_, id] { store.send(LooksListFeature::removeButtonTapped{id}); });
  remove->setProperty("role", QStringLiteral("destructive"));
  menu->addSeparator();
  menu->addAction(QCoreApplication::translate("LooksList", "Export Look\u2026"),
                  [store = store_, id] { store.send(LooksListFeature::exportLookButtonTapped{id}); });
}

}  // namespace pelora
