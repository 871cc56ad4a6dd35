/*
 * Lays out the column as a header, a holder for the input and balance rows, and the image stack,
 * and keeps them in step with the store through two observations. The first sets the header
 * button's icon and enabled state from the rows' expansion. The second remakes the input and
 * balance rows when the pipeline input or a row's presence changes. Clicks and menu entries only
 * send actions; the widgets change when the state comes back. The rows and the stack share one
 * store scoped to the layer editors.
 */
#include "DetailEditorFeature/EditListView.h"

#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/EditList/ImageStackViews.h"
#include "DetailEditorFeature/EditList/RowLayerViews.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "FeatureStoreQt/ShownWidgets.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/ColorSchemes.h"

namespace pelora {

using EditList = EditListFeature;

EditListView::EditListView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* stack = new ChickletStack;
  layout->addWidget(stack);
  setChickletDirection(this, ChickletDirection::labelLeading);
  peloraEditorColorScheme(this, PeloraEditorColorScheme::dark);
  const LayerEditorsStore editors = store_.scope(&EditList::State::editors, &EditList::editors::action);

  // The header. Both icons are in the button, one hidden, so its size holds.
  auto* button = new ChickletPrimaryActionButton(QString());
  auto* icons = new QStackedLayout(button);
  // StackAll keeps both icons laid out at once, so the observation below decides which one is
  // visible, not the layout's current index.
  icons->setStackingMode(QStackedLayout::StackAll);
  compressIcon_ = new CompressIcon;
  expandIcon_ = new ExpandIcon;
  icons->addWidget(compressIcon_);
  icons->addWidget(expandIcon_);
  // Takes the larger of each dimension: hints of 16x16 and 18x14 give 18x16, so swapping icons
  // does not resize the button.
  button->setMinimumSize(compressIcon_->sizeHint().expandedTo(expandIcon_->sizeHint()));
  expansion_ = button;
  connect(button, &QAbstractButton::clicked, this, [this] {
    // The same test picks the icon, so the click does what the icon shows. In a mixed column the
    // first click collapses and the next expands.
    if (store_.state().hasExpandedLayer())
      store_.send(EditList::collapseAllButtonTapped{});
    else
      store_.send(EditList::expandAllButtonTapped{});
  });
  auto* title = new QLabel(QStringLiteral("Image Pipeline"));
  QFont font = title->font();
  font.setWeight(QFont::Medium);
  title->setFont(font);
  auto* header = new ChickletRow(ChickletRow::InsetType::comfortable, {title}, {button});
  setChickletStyle(header, ChickletStyle::header());
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
    QMenu* menu = makeHeaderMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(header->mapToGlobal(at));
  });
  header_ = header;
  stack->addRow(header_);
  // One open row is enough for the compress icon. (false, true) shows the expand icon, and (false,
  // false) means there are no collapsible rows, so the button is disabled.
  headerObservation_ = store_.observe(
      [](const EditList::State& s) { return std::pair(s.hasExpandedLayer(), s.hasCollapsedLayer()); },
      [this](const std::pair<bool, bool>& flags) {
        compressIcon_->setVisible(flags.first);
        expandIcon_->setVisible(!flags.first);
        expansion_->setEnabled(flags.first || flags.second);
      });

  // The rows; the input and balance rows come and go with their states.
  auto* rows = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(3);
  stack->addRow(rows);
  imageStack_ = new ImageStackView(store_.scope(&EditList::State::imageStack, &EditList::imageStack::action), editors);
  stack->addRow(imageStack_);
  // The compared value leaves out expansion, so opening a row does not rebuild it. It includes the
  // pipeline input because an input row reads its title only once.
  rowsObservation_ = store_.observe(
      [](const EditList::State& s) {
        return std::pair(s.inputLayer ? std::optional(s.inputLayer->layer.pipelineInput) : std::nullopt,
                         s.balanceLayer.has_value());
      },
      [this, rowsLayout, editors](const std::pair<std::optional<PipelineInputType>, bool>& present) {
        // Both rows go even if just one changed, so they are always inserted input first, then
        // balance. The pointers are cleared with the deletion and stay null for an absent row,
        // which callers of inputRow() and balanceRow() must expect.
        delete std::exchange(inputRow_, nullptr);
        delete std::exchange(balanceRow_, nullptr);
        if (present.first)
          if (auto input = store_.scopeOptional(&EditList::State::inputLayer, &EditList::inputLayer::action))
            insertShown(*rowsLayout, inputRow_ = new InputLayerView(*input, editors));
        if (present.second)
          if (auto balance = store_.scopeOptional(&EditList::State::balanceLayer, &EditList::balanceLayer::action))
            insertShown(*rowsLayout, balanceRow_ = new BalanceLayerView(*balance, editors));
      });

  // The commit pipeline runs while the column is on screen.
  attachTask(this, editors, LayerEditorsFeature::Action(LayerEditorsFeature::task{}));
}

// Asks relative to the button, so the answer holds even while the column itself is not on screen.
bool EditListView::showsCompress() const { return compressIcon_->isVisibleTo(expansion_); }

// The menu is a child of the view. The header's handler deletes it on close; another caller must
// do the same or it lives as long as the view.
QMenu* EditListView::makeHeaderMenu() {
  auto* menu = new QMenu(this);
  connect(menu->addAction(QStringLiteral("Reset")), &QAction::triggered, this,
          [this] { store_.send(EditList::resetButtonTapped{}); });
  return menu;
}

}  // namespace pelora
