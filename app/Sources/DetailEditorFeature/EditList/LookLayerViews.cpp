/*
 * Builds the look row from a header and, while it is open, a column of sub-rows. The header's
 * toggles only send isExpanded; the new value comes back through the expansion_ observer to
 * showExpanded, which updates the header and makes or deletes the sub-rows. Hover, click and drag
 * on the header are handled in an event filter. A sub-row works the other way round: it changes
 * its own widgets first and then reports the flag to the store.
 */
#include "DetailEditorFeature/EditList/LookLayerViews.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/EditList/DraggedEditLayer.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/LayerTitles.h"

namespace pelora {

UnpackButton::UnpackButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  QFont caption = font();
  caption.setPointSizeF(10);
  setFont(caption);
  setCursor(Qt::PointingHandCursor);
}

// The padding counts both sides: a caption of 40 by 13 gives a button of 50 by 15.
QSize UnpackButton::sizeHint() const {
  const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
  return {text.width() + 10, text.height() + 2};
}

void UnpackButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Set before any drawing, so that a press dims the outline and the caption together.
  painter.setOpacity(isDown() ? 0.5 : 1.0);
  QColor outline(Qt::white);
  outline.setAlphaF(0.2);
  painter.setPen(QPen(outline, 1));
  // The pen is centred on its path, so the rectangle is inset by half a point to keep the whole
  // stroke inside the widget: at a width of 50 the path runs from 0.5 to 49.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

LookLayerView::LookLayerView(Store store, LayerEditorsStore editors, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), editors_(std::move(editors)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  // A copy taken once: the title keeps this name for the life of the view, as only the expansion
  // is observed below.
  const LookLayer layer = store_.state().layer;
  auto write = [this](bool flag) { store_.send(LookLayerFeature::isExpanded{flag}); };

  auto* titleBox = new QWidget;
  auto* titleLayout = new QHBoxLayout(titleBox);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->setSpacing(0);
  titleLayout->addWidget(new QLabel(QStringLiteral("Look: %1").arg(QString::fromStdString(layer.name))));
  modify_ = new UnpackButton(QStringLiteral("Modify"));
  titleLayout->addSpacing(10);
  titleLayout->addWidget(modify_);
  connect(modify_, &QAbstractButton::clicked, this, [this] { store_.send(LookLayerFeature::modifyButtonTapped{}); });
  content_ = new ParentRowContent(true, layer.isExpanded, write, titleBox);
  dragIcon_ = new DragIcon;
  auto* row = new ChickletRow(ChickletRow::InsetType::comfortable, {content_}, {dragIcon_});
  setChickletStyle(row, ChickletStyle::primary(true));
  header_ = row;
  header_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // popup returns while the menu is still open, so the menu must live on the heap and delete
    // itself on closing; otherwise each request would leave one more child on this view.
    QMenu* menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header_->mapToGlobal(at));
  });
  header_->installEventFilter(this);
  layout->addWidget(header_);
  // Comes last because showExpanded uses content_, modify_, dragIcon_ and the layout, which must
  // all exist before the callback can run. The selector picks the look row's flag alone, so a
  // sub-row's change of the state does not rebuild the sub-rows.
  expansion_ = store_.observe([](const LookLayerFeature::State& s) { return s.layer.isExpanded; },
                              [this](bool isExpanded) { showExpanded(isExpanded); });
}

// Made anew for each request, since whether Reset is enabled is decided here and not updated
// later.
QMenu* LookLayerView::makeContextMenu() {
  auto* menu = new QMenu(this);
  QAction* reset = menu->addAction(QStringLiteral("Reset"));
  // The default look has nothing to go back from.
  reset->setEnabled(store_.state().layer.lookId.has_value());
  connect(reset, &QAction::triggered, this, [this] { store_.send(LookLayerFeature::resetButtonTapped{}); });
  return menu;
}

void LookLayerView::showExpanded(bool isExpanded) {
  isExpanded_ = isExpanded;
  content_->setExpanded(isExpanded);
  // Deleting a child widget also takes it out of its parent and layout. The list is cleared right
  // after, so subRows() never hands out the deleted pointers; rows made on the next opening start
  // collapsed.
  for (QWidget* row : subRows_) delete row;
  subRows_.clear();
  if (isExpanded) {
    const LookLayerFeature::State& state = store_.state();
    if (state.formationLayer) subRows_.push_back(new LookSubLayerView(*state.formationLayer, store_, editors_));
    for (const auto& node : state.nodeLayers) subRows_.push_back(new LookSubLayerView(node, store_, editors_));
    // The header was added first, so the rows follow below it in list order; adding them also
    // makes them children of this view.
    for (QWidget* row : subRows_) layout()->addWidget(row);
  }
  refreshControls();
}

// Called after each change of either flag, as the hover comes from the event filter and the
// expansion from the store.
void LookLayerView::refreshControls() {
  modify_->setVisible(isHover_ || isExpanded_);
  dragIcon_->setVisible(isHover_);
}

// Returns false for nearly everything, so that the header still handles its own events; only the
// move that has run a drag is consumed.
bool LookLayerView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != header_) return false;
  switch (event->type()) {
    case QEvent::Enter:
      isHover_ = true;
      refreshControls();
      break;
    case QEvent::Leave:
      isHover_ = false;
      refreshControls();
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A press of another button clears the flag, so neither a toggle nor a drag can follow from
      // it.
      pressed_ = mouse->button() == Qt::LeftButton;
      pressedAt_ = mouse->position().toPoint();
      break;
    }
    case QEvent::MouseButtonRelease:
      // A tap on the row toggles it.
      if (pressed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        store_.send(LookLayerFeature::isExpanded{!isExpanded_});
      pressed_ = false;
      break;
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Sideways and vertical travel are added up: with a start distance of 10, a move by 4 and 5
      // is still part of a tap, and one by 4 and 6 starts the drag.
      if (!pressed_ || (mouse->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        break;
      // Cleared before exec, which does not return until the drag ends: a release arriving during
      // or after it must not toggle the row.
      pressed_ = false;
      auto* drag = new QDrag(this);
      // The drag takes ownership of the mime data, hence the release(). The payload identifies the
      // look row by its id.
      drag->setMimeData(DraggedEditLayer::mimeData(store_.state().id()).release());
      drag->exec(Qt::MoveAction);
      return true;
    }
    default:
      break;
  }
  return false;
}

LookSubLayerView::LookSubLayerView(const LookFormationLayer& layer, LookLayerView::Store store,
                                   LayerEditorsStore editors, QWidget* parent)
    : QWidget(parent) {
  const EditLayer::ID look = EditLayer::ID::look(store.state().layer.lookId);
  const PipelineFormationType formation = layer.effectiveFormation();
  // The builder captures copies because it is handed on to the ExpandableRow and can run after
  // this constructor has returned, when a reference to a parameter would dangle.
  build(new FormationLayerTitle(layer.pipelineInput, formation),
        [layer, editors, formation]() -> QWidget* {
          // A supported formation shows the look's own panel, found by the look's id; for an
          // unsupported one a notice takes its place.
          if (layer.isSupported()) {
            auto* panel = new LayerEditorsView(EditLayer::ID::lookFormation(layer.lookId), editors);
            panel->setEnabled(false);
            return panel;
          }
          auto* box = new QWidget;
          auto* boxLayout = new QVBoxLayout(box);
          boxLayout->setContentsMargins(10, 10, 10, 10);
          boxLayout->addWidget(new FormationLayerUnsupported(layer.pipelineInput, formation));
          return box;
        },
        [store](bool flag) { store.send(LookLayerFeature::isFormationExpanded{flag}); }, look, editors);
}

LookSubLayerView::LookSubLayerView(const LookNodeLayer& layer, LookLayerView::Store store, LayerEditorsStore editors,
                                   QWidget* parent)
    : QWidget(parent) {
  const EditLayer::ID look = EditLayer::ID::look(store.state().layer.lookId);
  build(new QLabel(QString::fromStdString(layer.name)),
        [layer, editors]() -> QWidget* {
          auto* box = new QWidget;
          auto* boxLayout = new QVBoxLayout(box);
          boxLayout->setContentsMargins(10, 10, 10, 10);
          // A node's panel needs both ids, the look's and the node's; the node id is also what the
          // mirrored action carries for the reducer to find the row.
          boxLayout->addWidget(new LayerEditorsView(EditLayer::ID::lookNode(layer.lookId, layer.nodeId), editors));
          // The look's settings are shown, not edited: "Modify" does that.
          box->setEnabled(false);
          return box;
        },
        [store, id = layer.nodeId](bool flag) { store.send(LookLayerFeature::isNodeExpanded{id, flag}); }, look,
        editors);
}

// Shared by both constructors, which differ in title, panel and mirrored action. It must run once
// per view, since it installs the layout and sets row_ and content_.
void LookSubLayerView::build(QWidget* title, std::function<QWidget*()> detail, std::function<void(bool)> mirror,
                             const EditLayer::ID& look, const LayerEditorsStore& editors) {
  auto* layout = new QVBoxLayout(this);
  // Inset as a child row.
  layout->setContentsMargins(12, 0, 0, 0);
  setChickletStyle(this, ChickletStyle::secondary());
  // The flag is the view's own; the look row's state follows each change.
  auto write = [this, mirror](bool flag) {
    // Both widgets are set whichever of them was toggled, and the store is told last. The lambda
    // reads row_ and content_ through this when it is called; neither is set yet when it is made.
    row_->setExpanded(flag);
    content_->setExpanded(flag);
    mirror(flag);
  };
  content_ = new ParentRowContent(true, false, write, title);
  auto* chicklet = new ChickletRow(ChickletRow::InsetType::comfortable, {content_});
  // Keyed by the look's id rather than the sub-row's, so all sub-rows of a look share one key.
  auto* header = new LayerEditorEnabledViewModifier(look, editors, chicklet);
  row_ = new ExpandableRow(false, write, header, std::move(detail));
  layout->addWidget(row_);
}

}  // namespace pelora
