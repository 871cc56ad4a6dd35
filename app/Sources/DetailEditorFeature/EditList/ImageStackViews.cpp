/*
 * Builds the widgets of the image stack and turns clicks and drags into actions sent to its store.
 * Data comes back through observations: each selects a small value from the state and refreshes
 * just the part that depends on it, such as the look menu, the set of rows or the formation row.
 * During a drag the list keeps its own transient state, the current drop and a flag that the drop
 * is done, and setCurrentDrop is the one place that turns it into dividers and fading. The stack's
 * order changes through the `move` action, after which new row ids lead to a rebuild.
 */
#include "DetailEditorFeature/EditList/ImageStackViews.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/EditList/LookLayerViews.h"
#include "DetailEditorFeature/EditList/RowLayerViews.h"
#include "DetailEditorFeature/PanelSymbols.h"
#include "DetailEditorFeature/Pickers/PickerViews.h"
#include "DialogHelpers/TextFieldAlert.h"
#include "FeatureStoreQt/ShownWidgets.h"
#include "FeatureStoreQt/PresentationHost.h"

namespace pelora {

using ImageStack = ImageStackFeature;
using StackRow = ImageStackLayerFeature;

namespace {

QLabel* mediumLabel(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setWeight(QFont::Medium);
  label->setFont(font);
  return label;
}

}  // namespace

// --- Header

ImageStackHeaderView::ImageStackHeaderView(ImageStackStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  saveLook_ = new QToolButton;
  saveLook_->setText(QStringLiteral("Save Look"));
  saveLook_->setPopupMode(QToolButton::InstantPopup);
  saveLook_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The button shows this menu but does not own it; the header does, as its parent. The
  // observation below fills it.
  menu_ = new QMenu(this);
  saveLook_->setMenu(menu_);
  // Owned by the button once set, and captured by the observer to dim it.
  auto* fade = new QGraphicsOpacityEffect(saveLook_);
  saveLook_->setGraphicsEffect(fade);
  auto* row = new ChickletRow(ChickletRow::InsetType::comfortable, {mediumLabel(QStringLiteral("Effects Layers"))},
                              {saveLook_});
  setChickletStyle(row, ChickletStyle::header());
  layout->addWidget(row);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = makeContextMenu();
    // Each request builds a new menu parented to the header, so without this attribute closed
    // menus would pile up until the header goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(at));
  });
  // Whether the stack has edits of its own, and the look an update names.
  using Offer = std::pair<bool, std::optional<std::string>>;
  observation_ = store_.observe(
      [](const ImageStack::State& s) {
        // The second part stays empty unless the photo has a modified or referenced look with a
        // name, and an empty one means no Update entry.
        Offer offer{s.hasStackEdits(), std::nullopt};
        if (const auto photo = s.editableItem.get()) {
          const LookEditsType type = photo->lookEditsType();
          if (type == LookEditsType::modifiedLook || type == LookEditsType::referencedLook)
            offer.second = photo->referencedLookName;
        }
        return offer;
      },
      [this, fade](const Offer& offer) {
        const bool hasStackEdits = offer.first;
        const std::optional<std::string>& updateName = offer.second;
        // Clearing deletes the actions the menu owns together with their connections, so refilling
        // it does not make one click send twice.
        menu_->clear();
        QAction* create = menu_->addAction(QStringLiteral("New Look\u2026"));
        create->setEnabled(hasStackEdits);
        connect(create, &QAction::triggered, this, [this] { store_.send(ImageStack::saveAsLookButtonTapped{}); });
        if (updateName) {
          QAction* update =
              menu_->addAction(QStringLiteral("Update \u201C%1\u201D").arg(QString::fromStdString(*updateName)));
          update->setEnabled(hasStackEdits);
          connect(update, &QAction::triggered, this, [this] { store_.send(ImageStack::saveLookButtonTapped{}); });
        }
        saveLook_->setEnabled(hasStackEdits);
        fade->setOpacity(hasStackEdits ? 1.0 : 0.5);
      });
}

// The menu is a child of the header and would live as long as it does; a caller that wants it gone
// sooner has to arrange that, as the context menu handler does.
QMenu* ImageStackHeaderView::makeContextMenu() {
  auto* menu = new QMenu(this);
  connect(menu->addAction(QStringLiteral("Reset")), &QAction::triggered, this,
          [this] { store_.send(ImageStack::resetButtonTapped{}); });
  return menu;
}

// --- Footer

AddLayerButtonView::AddLayerButtonView(ImageStackStore store, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  menu_ = new QMenu(this);
  // Not kept in a variable: the menu is its parent and owns it.
  new AddLayerView(store.scope(&ImageStack::State::addLayer, &ImageStack::addLayer::action), menu_);
  auto* button = new QToolButton;
  button->setText(QStringLiteral("Add Layer"));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setMenu(menu_);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* label = new QWidget;
  auto* labelLayout = new QHBoxLayout(label);
  labelLayout->setContentsMargins(-2, 0, 0, 0);
  labelLayout->setSpacing(2);
  labelLayout->addWidget(new SymbolImage("plus", 11));
  labelLayout->addWidget(button, 1);
  auto* row = new ChickletRow(ChickletRow::InsetType::comfortable, {label});
  setChickletStyle(row, ChickletStyle::button());
  layout->addWidget(row);
}

// --- Rows

QWidget* makeImageStackLayerView(const ImageStackRowStore& row, const LayerEditorsStore& editors) {
  // Each scopeCase yields a store only while the row is of that case. A row that is neither gets
  // an empty widget, so the caller can always add the result to a layout.
  if (auto look = row.scopeCase<LookLayerFeature::State>(&StackRow::look::action)) return new LookLayerView(*look, editors);
  if (auto node = row.scopeCase<NodeLayerFeature::State>(&StackRow::node::action)) return new NodeLayerView(*node, editors);
  return new QWidget;
}

// What the list keeps for one shown row. The widgets, the effect and the animation are all owned
// through `widget`, so deleting that frees the rest and leaves the other pointers dangling; the
// Row has to go with it.
struct ImageStackListView::Row {
  EditLayer::ID id;
  QWidget* widget = nullptr;
  DropDivider* divider = nullptr;
  QGraphicsOpacityEffect* fade = nullptr;
  // Where the opacity is heading, not where it is during a fade. setCurrentDrop compares against
  // it to tell whether anything changed.
  double targetOpacity = 1.0;
  // The latest fade, running or finished; null until the row first fades.
  QVariantAnimation* animation = nullptr;
};

ImageStackListView::ImageStackListView(ImageStackStore store, LayerEditorsStore editors, QWidget* header,
                                       QWidget* footer, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), editors_(std::move(editors)) {
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (header) layout->addWidget(header);
  rowsBox_ = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rowsBox_);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  layout->addWidget(rowsBox_);
  // Marks a drop after the last row. It sits outside `rowsBox_`, so a rebuild leaves it alone.
  appendDivider_ = new DropDivider(false);
  layout->addWidget(appendDivider_);
  if (footer) layout->addWidget(footer);
  // Only the ids are selected, as each row's view gets a store of its own for its content.
  observation_ = store_.observe(
      [](const ImageStack::State& s) {
        std::vector<EditLayer::ID> ids;
        for (const auto& row : s.graphLayers) ids.push_back(row.id);
        return ids;
      },
      [this](const std::vector<EditLayer::ID>& ids) { rebuild(ids); });
}

// Defined here because destroying `rows_` needs the complete Row, which the header only declares.
ImageStackListView::~ImageStackListView() = default;

// Replaces all rows. The old widgets are deleted by hand because Row holds plain pointers and
// clearing `rows_` alone would leave them in the layout.
void ImageStackListView::rebuild(const std::vector<EditLayer::ID>& ids) {
  for (auto& row : rows_) delete row->widget;
  rows_.clear();
  for (const auto& id : ids) {
    auto rowStore = store_.scopeElement(&ImageStack::State::graphLayers, &ImageStack::graphLayers::action, id);
    // An id without an element in the store gets no row, so `rows_` can be shorter than `ids`.
    if (!rowStore) continue;
    auto row = std::make_unique<Row>();
    row->id = id;
    row->widget = new QWidget;
    auto* layout = new QVBoxLayout(row->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    row->divider = new DropDivider(false);
    layout->addWidget(row->divider);
    QWidget* content = makeImageStackLayerView(*rowStore, editors_);
    row->fade = new QGraphicsOpacityEffect(content);
    row->fade->setOpacity(1.0);
    // Off while the row is opaque: an effect draws its widget through a
    // pixmap, which the rows' own effects inside it do not survive.
    row->fade->setEnabled(false);
    content->setGraphicsEffect(row->fade);
    layout->addWidget(content);
    insertShown(*static_cast<QBoxLayout*>(rowsBox_->layout()), row->widget);
    rows_.push_back(std::move(row));
  }
  // New rows start opaque with their dividers off. Applying the current drop again restores both
  // if the rebuild came in the middle of a drag.
  setCurrentDrop(currentDrop_);
}

std::map<EditLayer::ID, QRectF> ImageStackListView::rowFrames() const {
  std::map<EditLayer::ID, QRectF> frames;
  for (const auto& row : rows_) {
    // The frame takes the row's divider and its row, in the list's space.
    const QRect geometry(row->widget->mapTo(this, QPoint(0, 0)), row->widget->size());
    frames.insert_or_assign(row->id, QRectF(geometry));
  }
  return frames;
}

// Answers a row, the end (a DropTarget without a row) or nothing. With row A from 40 to 70 and row
// B from 70 to 100, a `y` of 70 gives A, 100 gives B, 101 gives the end, and 20, above the rows,
// gives nothing.
std::optional<ImageStackListView::DropTarget> ImageStackListView::dropTargetAt(double y) const {
  const auto frames = rowFrames();
  // In list order, so the upper of two rows wins on their shared edge.
  for (const auto& row : store_.state().graphLayers) {
    const auto frame = frames.find(row.id);
    if (frame == frames.end()) continue;
    // Both edges belong to the row (a widget's bottom is top + height).
    if (y >= frame->second.top() && y <= frame->second.top() + frame->second.height()) return DropTarget{row.id};
  }
  // Without rows there is no bottom edge to compare with, so any height from 0 down means the end.
  if (frames.empty()) return y >= 0 ? std::optional(DropTarget{}) : std::nullopt;
  double bottom = 0;
  for (const auto& [id, frame] : frames) bottom = std::max(bottom, frame.top() + frame.height());
  return y >= bottom ? std::optional(DropTarget{}) : std::nullopt;
}

// Needs both a dragged item and a target under the pointer. The item is read from shared state,
// which performDrop empties.
std::optional<ImageStackListView::CurrentDrop> ImageStackListView::makeCurrentDrop(double y) const {
  const std::optional<DraggedEditLayer> dragged = draggedEditLayer().get();
  if (!dragged) return std::nullopt;
  const auto target = dropTargetAt(y);
  if (!target) return std::nullopt;
  return CurrentDrop{*dragged, *target};
}

// Gives the goal of a fade even while it is running, and 1.0 for an id that has no row.
double ImageStackListView::rowOpacity(const EditLayer::ID& id) const {
  for (const auto& row : rows_)
    if (row->id == id) return row->targetOpacity;
  return 1.0;
}

// No row stands for the place after the last one; an id without a row is never active.
bool ImageStackListView::isDividerActive(const std::optional<EditLayer::ID>& row) const {
  if (!row) return appendDivider_->isActive();
  for (const auto& r : rows_)
    if (r->id == *row) return r->divider->isActive();
  return false;
}

QWidget* ImageStackListView::rowWidget(const EditLayer::ID& id) const {
  for (const auto& row : rows_)
    if (row->id == id) return row->widget;
  return nullptr;
}

// Brings dividers and opacities in line with `drop`. At most one place is marked: a target without
// a row equals no row's id, so only the append divider lights up.
void ImageStackListView::setCurrentDrop(std::optional<CurrentDrop> drop) {
  currentDrop_ = std::move(drop);
  appendDivider_->setActive(currentDrop_ && !currentDrop_->dropTarget.row);
  for (auto& row : rows_) {
    row->divider->setActive(currentDrop_ && currentDrop_->dropTarget.row == row->id);
    const double target = currentDrop_ && currentDrop_->draggedItem.id == row->id ? 0.25 : 1.0;
    // Drag moves arrive in quick succession with the same result. Skipping unchanged rows lets a
    // running fade go on instead of starting over at each move.
    if (target == row->targetOpacity) continue;
    row->targetOpacity = target;
    // The old fade has to go before a new one starts, or two would drive the same effect.
    delete std::exchange(row->animation, nullptr);
    row->fade->setEnabled(true);
    if (reducedMotion_) {
      row->fade->setOpacity(target);
      // With animations off no finished signal comes, so the effect is switched off here once the
      // row is opaque.
      row->fade->setEnabled(target < 1.0);
      continue;
    }
    // A spring-like ease over half a second.
    auto* animation = new QVariantAnimation(row->widget);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::OutBack);
    // Starts from the opacity shown now: a fade turned round at 0.6 goes from 0.6 to 1.0 without a
    // jump.
    animation->setStartValue(row->fade->opacity());
    animation->setEndValue(target);
    QGraphicsOpacityEffect* fade = row->fade;
    // OutBack runs past its end value before settling, so a fade to 1.0 would exceed the valid
    // range without the clamp. With `fade` as context, the connection ends when the effect is
    // deleted.
    connect(animation, &QVariantAnimation::valueChanged, fade,
            [fade](const QVariant& value) { fade->setOpacity(std::clamp(value.toDouble(), 0.0, 1.0)); });
    connect(animation, &QVariantAnimation::finished, fade, [fade, target] { fade->setEnabled(target < 1.0); });
    row->animation = animation;
    // start() keeps the animation after it stops, so `row->animation` remains valid for the delete
    // at the next change.
    animation->start();
  }
}

// Copies the drop first, since clearing the highlight also clears `currentDrop_`. Highlight and
// dragged item are reset before the checks that can fail, so a refused drop leaves no marks
// either.
bool ImageStackListView::performDrop() {
  if (!currentDrop_) return false;
  const CurrentDrop drop = *currentDrop_;
  dropComplete_ = true;
  setCurrentDrop(std::nullopt);
  draggedEditLayer().withLock([](std::optional<DraggedEditLayer>& dragged) { dragged.reset(); });
  const auto& rows = store_.state().graphLayers;
  // The rows may have changed during the drag, so positions are looked up by id now. An item or
  // target that is gone makes the drop fail without sending anything.
  const auto source = rows.indexOf(drop.draggedItem.id);
  if (!source) return false;
  // Both positions count in the list as it is, with the dragged row still in it. For A, B, C,
  // dropping A on C sends source 0 and destination 2; dropping it at the end sends 0 and 3.
  std::size_t destination = rows.size();
  if (drop.dropTarget.row) {
    const auto target = rows.indexOf(*drop.dropTarget.row);
    if (!target) return false;
    destination = *target;
  }
  store_.send(ImageStack::move{{*source}, destination});
  return true;
}

// Clears the flag as well, so a new drag starts afresh even if no leave followed the last drop.
void ImageStackListView::dropEntered(double y) {
  dropComplete_ = false;
  setCurrentDrop(makeCurrentDrop(y));
}

bool ImageStackListView::dropUpdated(double y) {
  // Keeps a late move from lighting the dividers again after the drop.
  if (dropComplete_) return false;
  setCurrentDrop(makeCurrentDrop(y));
  return true;
}

void ImageStackListView::dropExited() {
  setCurrentDrop(std::nullopt);
  dropComplete_ = false;
}

void ImageStackListView::dragEnterEvent(QDragEnterEvent* event) {
  // Only a row of this application's stacks.
  if (!DraggedEditLayer::fromDrop(*event)) {
    event->ignore();
    return;
  }
  // The enter is accepted even when the pointer is over no target, because Qt sends no moves to a
  // widget that ignored it. This also means later moves need no check of their own.
  dropEntered(event->position().y());
  event->acceptProposedAction();
}

void ImageStackListView::dragMoveEvent(QDragMoveEvent* event) {
  if (dropUpdated(event->position().y()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void ImageStackListView::dragLeaveEvent(QDragLeaveEvent*) { dropExited(); }

void ImageStackListView::dropEvent(QDropEvent* event) {
  if (performDrop())
    event->acceptProposedAction();
  else
    event->ignore();
}

// --- The stack

ImageStackView::ImageStackView(ImageStackStore store, LayerEditorsStore editors, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), editors_(std::move(editors)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* stack = new ChickletStack;
  headerStack_ = stack;
  header_ = new ImageStackHeaderView(store_);
  stack->addRow(header_);
  // The list lays out the header stack above the rows and the footer below them, and so becomes
  // the parent of both.
  list_ = new ImageStackListView(store_, editors_, headerStack_, new AddLayerButtonView(store_));
  layout->addWidget(list_);
  formation_ = store_.observe([](const ImageStack::State& s) { return s.formationLayer.has_value(); },
                              [this, stack](bool present) {
                                // Deleting the row also takes it out of its layout. The exchange
                                // leaves null behind, so formationRow() never hands out a deleted
                                // widget when the function returns early.
                                delete std::exchange(formationRow_, nullptr);
                                if (!present) return;
                                auto row = store_.scopeOptional(&ImageStack::State::formationLayer, &ImageStack::formationLayer::action);
                                if (!row) return;
                                formationRow_ = new FormationLayerView(*row, editors_);
                                stack->addRow(formationRow_);
                              });
  // The naming alert of a new look; "Create" sends the trimmed name.
  textFieldAlert<ImageStack::CreatingLookState>(
      this, store_, [](const ImageStack::State& s) { return s.creatingLook; },
      ImageStack::Action(ImageStack::binding{BindingAction<ImageStack::State>::set(&ImageStack::State::creatingLook, std::nullopt)}),
      TextFieldAlert<ImageStack::CreatingLookState>{
          .title = [](const ImageStack::CreatingLookState&) { return std::string("Create New Look"); },
          .message = std::string("The Look will be added to this project."),
          .confirmTitle = [](const ImageStack::CreatingLookState&) { return std::string("Create"); },
          .initialText = [](const ImageStack::CreatingLookState& s) { return s.name; },
          // No selection: the caret after the proposal.
          .selection = [](const std::string& text) {
            // The length is taken from the QString because it counts UTF-16 units, while the
            // std::string counts bytes: "é" is 1 here but 2 bytes in UTF-8.
            return std::optional(TextSelection{static_cast<int>(QString::fromStdString(text).size()), 0});
          },
          .onConfirm = [store = store_](const ImageStack::CreatingLookState&,
                                        const std::string& name) { store.send(ImageStack::saveAsLookConfirmed{name}); }});
  alertHost_ = makeAlertHost(store_, &ImageStack::State::lookSaveAlert, &ImageStack::lookSaveAlert::action, this);
}

ImageStackView::~ImageStackView() = default;

}  // namespace pelora
