/*
 * Assembles the expandable rows around one shared skeleton and ties each to two stores: its own
 * feature's and the layer editors'. A constructor makes its title and action widgets, hands them
 * to build(), and only then starts observing, because showExpanded() dereferences widgets that
 * build() creates. A chevron change travels through the write callback as an isExpanded action,
 * and the observed state comes back through showExpanded(). Titles are read from the state once,
 * at construction, so a new title needs a new row. The balance row also follows its panel in the
 * editors' store, and the node row adds hover and drag handling by filtering its header's events.
 */
#include "DetailEditorFeature/EditList/RowLayerViews.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/EditList/DraggedEditLayer.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/Pickers/PickerViews.h"
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"

namespace pelora {

namespace {

using Editor = LayerEditorsFeature::Editor;
// The panel case of the balance editor (its name is also a builder's).
using BalanceCase = std::variant_alternative_t<4, EditorPanelDetailFeature::Action::variant>;

// The menu is the entry's parent and the entry takes ownership of the widget, so deleting the menu
// frees both.
QWidgetAction* widgetEntry(QMenu* menu, QWidget* widget) {
  auto* entry = new QWidgetAction(menu);
  entry->setDefaultWidget(widget);
  menu->addAction(entry);
  return entry;
}

// The chevron square opening `menu`, titled `title` for assistive tools.
PipelinePickerButton* pickerButton(QMenu* menu, const QString& title) {
  // The button has no parent yet; it gets one when the row takes it in. setMenu() does not take
  // ownership, so the menu must be owned elsewhere, here by the row view.
  auto* button = new PipelinePickerButton;
  button->setText(title);
  button->setAccessibleName(title);
  button->setMenu(menu);
  button->setPopupMode(QToolButton::InstantPopup);
  return button;
}

}  // namespace

LayerRowView::LayerRowView(EditLayer::ID id, LayerEditorsStore editors, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), editors_(std::move(editors)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

// Wraps from the inside out: title, audition modifier, chevron content, chicklet, dimming header,
// expandable row. The callback `write` is copied into the content first and moved into the row
// last; moving it earlier would leave one of the two with an empty function. Both parts start
// collapsed and are changed together by showExpanded().
void LayerRowView::build(QWidget* title, std::vector<QWidget*> actions, std::function<QWidget*()> detail,
                         std::function<void(bool)> write) {
  auto* audition = new LayerHeaderViewModifier(id_, editors_, title);
  content_ = new ParentRowContent(true, false, write, audition);
  auto* chicklet = new ChickletRow(ChickletRow::InsetType::comfortable, {content_}, std::move(actions));
  header_ = new LayerEditorEnabledViewModifier(id_, editors_, chicklet);
  header_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is built anew for each request, so its entries match the panel at that moment, and
  // the virtual call lets a node row add its own. It is a child of this view, so without
  // delete-on-close each right click would leave one more menu behind until the row dies.
  connect(header_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header_->mapToGlobal(at));
  });
  row_ = new ExpandableRow(false, std::move(write), header_, std::move(detail));
  layout()->addWidget(row_);
}

QMenu* LayerRowView::makeContextMenu() {
  auto* menu = new QMenu(this);
  // Both entries show nothing without a panel.
  if (layerPanel(editors_, id_)) {
    widgetEntry(menu, new LayerEditorEnabledToggle(id_, editors_));
    widgetEntry(menu, new LayerResetButton(id_, editors_));
  }
  return menu;
}

// Needs build() to have run, as both pointers are null before it. The row and its chevron content
// hold separate flags and must be set as a pair.
void LayerRowView::showExpanded(bool isExpanded) {
  row_->setExpanded(isExpanded);
  content_->setExpanded(isExpanded);
}

InputLayerView::InputLayerView(Store store, LayerEditorsStore editors, QWidget* parent)
    : LayerRowView(EditLayer::ID::input(), editors, parent), store_(std::move(store)) {
  setChickletStyle(this, ChickletStyle::secondary());
  pickerMenu_ = new QMenu(QStringLiteral("Input"), this);
  new InputPickerView(store_.scope(&InputLayerFeature::State::inputPicker, &InputLayerFeature::inputPicker::action),
                      pickerMenu_);
  // The title and the picker are fixed here; the edit list view makes a new row when the pipeline
  // input changes. The detail callback captures its own copy of the editors' store because it runs
  // later, when the row opens.
  build(new InputLayerTitle(store_.state().layer.pipelineInput), {pickerButton(pickerMenu_, QStringLiteral("Input"))},
        [editors] { return new LayerEditorsView(EditLayer::ID::input(), editors); },
        [this](bool flag) { store_.send(InputLayerFeature::isExpanded{flag}); });
  expansion_ = store_.observe([](const InputLayerFeature::State& s) { return s.layer.isExpanded; },
                              [this](bool isExpanded) { showExpanded(isExpanded); });
}

BalanceLayerView::BalanceLayerView(Store store, LayerEditorsStore editors, QWidget* parent)
    : LayerRowView(EditLayer::ID::balance(), editors, parent), store_(std::move(store)) {
  setChickletStyle(this, ChickletStyle::secondary());
  // An empty holder goes into the row in place of the preset menu, so showPresets() can swap its
  // content without building the row again.
  actions_ = new QWidget;
  auto* layout = new QVBoxLayout(actions_);
  layout->setContentsMargins(0, 0, 0, 0);
  build(new QLabel(QStringLiteral("Balance")), {actions_},
        [editors] { return new LayerEditorsView(EditLayer::ID::balance(), editors); },
        [this](bool flag) { store_.send(BalanceLayerFeature::isExpanded{flag}); });
  expansion_ = store_.observe([](const BalanceLayerFeature::State& s) { return s.layer.isExpanded; },
                              [this](bool isExpanded) { showExpanded(isExpanded); });
  // The presets follow the panel: present, and of the balance editor.
  panel_ = this->editors().observe(
      [](const LayerEditorsFeature::State& s) {
        // Only the index of the panel's detail case is compared, so a changed value inside the
        // same editor gives an equal result, while a panel that appears, goes or turns into
        // another editor gives a different one.
        const auto* panel = s.editors.find(EditLayer::ID::balance());
        return panel ? std::optional(panel->detail.index()) : std::nullopt;
      },
      [this](const std::optional<std::size_t>&) { showPresets(); });
}

// Replaces the preset widget in three cases: a balance editor gets its menu, a panel of another
// editor gets an empty widget, and no panel leaves `presets_` null and hides the holder. The
// pointer is cleared as the old widget is deleted, so presets() cannot return a dangling one.
void BalanceLayerView::showPresets() {
  delete std::exchange(presets_, nullptr);
  const auto panel = layerPanel(editors(), EditLayer::ID::balance());
  if (panel) {
    const auto editor =
        panel->scope(&Editor::State::detail, &Editor::detail::action).scopeCase<BalanceEditorFeature::State>(&BalanceCase::action);
    presets_ = editor ? static_cast<QWidget*>(new BalanceMenu(*editor)) : new QWidget;
    actions_->layout()->addWidget(presets_);
  }
  actions_->setVisible(panel.has_value());
}

FormationLayerView::FormationLayerView(Store store, LayerEditorsStore editors, QWidget* parent)
    : LayerRowView(EditLayer::ID::formation(), editors, parent), store_(std::move(store)) {
  setChickletStyle(this, ChickletStyle::secondary());
  const FormationLayer layer = store_.state().layer;
  std::vector<QWidget*> actions;
  // For a display-domain formation `pickerMenu_` stays null and the row has no action button, so
  // callers of pickerMenu() must check it.
  if (!layer.pipelineFormation.isDisplayDomain()) {
    pickerMenu_ = new QMenu(QStringLiteral("Formation"), this);
    new FormationPickerView(
        store_.scope(&FormationLayerFeature::State::formationPicker, &FormationLayerFeature::formationPicker::action),
        pickerMenu_);
    actions.push_back(pickerButton(pickerMenu_, QStringLiteral("Formation")));
  }
  build(new FormationLayerTitle(layer.pipelineInput, layer.pipelineFormation), std::move(actions),
        [editors, layer]() -> QWidget* {
          // Decided when the detail is made, from the layer copied at construction. The lambda
          // spells out its return type because the two branches return different widget classes.
          if (layer.isSupported()) return new LayerEditorsView(EditLayer::ID::formation(), editors);
          return new FormationLayerUnsupported(layer.pipelineInput, layer.pipelineFormation);
        },
        [this](bool flag) { store_.send(FormationLayerFeature::isExpanded{flag}); });
  expansion_ = store_.observe([](const FormationLayerFeature::State& s) { return s.layer.isExpanded; },
                              [this](bool isExpanded) { showExpanded(isExpanded); });
}

// Reading the id from `store` and then moving it is sound: the base class is initialized before
// `store_`, so the parameter is still whole at that point.
NodeLayerView::NodeLayerView(Store store, LayerEditorsStore editors, QWidget* parent)
    : LayerRowView(store.state().id(), editors, parent), store_(std::move(store)) {
  const NodeLayer layer = store_.state().layer;
  // The name as stored, not looked up for a translation.
  auto* title = new QLabel(QString::fromStdString(layer.name));
  dragIcon_ = new DragIcon;
  dragIcon_->setVisible(false);
  const EditLayer::ID id = layerID();
  build(title, {dragIcon_}, [editors, id] { return new LayerEditorsView(id, editors); },
        [this](bool flag) { store_.send(NodeLayerFeature::isExpanded{flag}); });
  // The header exists only after build(), so the filter cannot be installed earlier.
  header()->installEventFilter(this);
  expansion_ = store_.observe([](const NodeLayerFeature::State& s) { return s.layer.isExpanded; },
                              [this](bool isExpanded) { showExpanded(isExpanded); });
}

// Duplicate and Remove are added even when the base menu is empty for lack of a panel.
QMenu* NodeLayerView::makeContextMenu() {
  QMenu* menu = LayerRowView::makeContextMenu();
  menu->addSeparator();
  connect(menu->addAction(QStringLiteral("Duplicate")), &QAction::triggered, this,
          [this] { store_.send(NodeLayerFeature::duplicateButtonTapped{}); });
  connect(menu->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
          [this] { store_.send(NodeLayerFeature::removeButtonTapped{}); });
  return menu;
}

// Watches the header without taking its events: each path returns false so the header still
// handles them, except the move that started a drag.
bool NodeLayerView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != header()) return false;
  switch (event->type()) {
    case QEvent::Enter:
      isHover_ = true;
      dragIcon_->setVisible(true);
      break;
    case QEvent::Leave:
      isHover_ = false;
      dragIcon_->setVisible(false);
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left press arms the drag; a press of another button disarms it.
      pressed_ = mouse->button() == Qt::LeftButton;
      pressedAt_ = mouse->position().toPoint();
      break;
    }
    case QEvent::MouseButtonRelease:
      pressed_ = false;
      break;
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The distance is the sum of both axes. With a start distance of 10, a move from (5, 5) to
      // (9, 10) gives 4 + 5 = 9 and waits, while (10, 10) gives 10 and starts the drag.
      if (!pressed_ || (mouse->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        break;
      // Cleared before exec(), which runs its own event loop until the drop; the header may not
      // get the release, and a flag left set would start another drag on a later move.
      pressed_ = false;
      auto* drag = new QDrag(this);
      // The drag takes ownership of the MIME data, hence the release().
      drag->setMimeData(DraggedEditLayer::mimeData(layerID()).release());
      drag->exec(Qt::MoveAction);
      return true;
    }
    default:
      break;
  }
  return false;
}

}  // namespace pelora
