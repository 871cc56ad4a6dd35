/*
 * Shows one settings pane at a time and keeps the sidebar, the window title and the store's
 * selection in step. Control runs in a circle: a chosen row only sends the new selection, and the
 * observer of that selection calls showSection, which moves the highlight, sets the title and
 * replaces the pane. A selection changed from elsewhere enters at the same observer, so both take
 * one path. Row numbers are indexes into sidebarOrder in either direction.
 */
#include "SettingsFeatureViews/SettingsView.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/ExportPresetListView.h"
#include "SettingsFeatureViews/ImportSourceListView.h"
#include "SettingsFeatureViews/KeyboardSettingsView.h"
#include "SettingsFeatureViews/LensCorrectionsView.h"
#include "SettingsFeatureViews/PerformanceSettingsView.h"
#include "SettingsFeatureViews/ProjectTemplatesView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/TransferPresetListView.h"

namespace pelora {

using Section = SettingsFeature::Section;

const std::array<Section, 7>& SettingsView::sidebarOrder() {
  static const std::array<Section, 7> order = {Section::projects, Section::imports,         Section::exports,
                                               Section::transfer, Section::lensCorrections, Section::keyboard,
                                               Section::performance};
  return order;
}

QString SettingsView::title(Section section) {
  switch (section) {
    case Section::projects: return QStringLiteral("New Projects");
    case Section::exports: return QStringLiteral("Export");
    case Section::lensCorrections: return QStringLiteral("Lens Corrections");
    case Section::keyboard: return QStringLiteral("Keyboard");
    case Section::performance: return QStringLiteral("Performance");
    case Section::transfer: return QStringLiteral("Transfer");
    case Section::imports: return QStringLiteral("Sources");
  }
  // Reached only by a value outside the listed sections. The switch has no default, so a compiler
  // can point out a section that lacks a title.
  return {};
}

SettingsView::SettingsView(View store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), sidebar_(new QListWidget(this)), detail_(new QWidget(this)) {
  setObjectName(QStringLiteral("SettingsView"));
  // Scrolling a pane never changes a setting under the pointer.
  takeWheelOnlyWhenFocused(this);
  // The settings are always drawn dark.
  environment::setColorScheme(this, ColorScheme::dark);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  sidebar_->setObjectName(QStringLiteral("SettingsSidebar"));
  // The list still takes clicks without the focus, but the tab key passes it by.
  sidebar_->setFocusPolicy(Qt::NoFocus);
  sidebar_->setFixedWidth(sidebarWidth);
  sidebar_->setFrameShape(QFrame::NoFrame);
  sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
  sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  applySettingsStyle(sidebar_);
  // Otherwise the viewport would fill itself with its palette's colour over the list's background.
  sidebar_->viewport()->setAutoFillBackground(false);
  // Rows as a source list draws them: roomy, the selection a rounded band.
  sidebar_->setStyleSheet(QStringLiteral(
      "QListWidget { padding-top: 8px; }"
      "QListWidget::item { padding: 5px 8px; margin: 1px 8px; border-radius: 5px; }"
      "QListWidget::item:selected { background: rgba(255, 255, 255, 0.12); color: white; }"));
  // The rows are in place before the handlers are connected, and the observer comes last, as
  // showSection needs both the rows and the detail layout.
  for (Section section : sidebarOrder()) sidebar_->addItem(title(section));
  layout->addWidget(sidebar_);

  auto* detailLayout = new QVBoxLayout(detail_);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(detail_, 1);

  // A row chosen sends the selection; the selection can never be emptied.
  connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list has no current item.
    if (row < 0 || row >= int(sidebarOrder().size())) return;
    const Section section = sidebarOrder()[std::size_t(row)];
    if (store_.state().selection != section)
      store_.send(SettingsFeature::binding{
          BindingAction<SettingsFeature::State>::set(&SettingsFeature::State::selection, section)});
  });
  // Ctrl-clicking the selected row clears the selection but leaves the current row as it is, so
  // currentRowChanged stays silent; showSection then selects the row again.
  connect(sidebar_, &QListWidget::itemSelectionChanged, this, [this] {
    if (sidebar_->selectedItems().isEmpty()) showSection(store_.state().selection);
  });
  token_ = store_.observe([](const SettingsFeature::State& s) { return s.selection; },
                          [this](Section section) { showSection(section); });
}

void SettingsView::showSection(Section section) {
  for (std::size_t row = 0; row < sidebarOrder().size(); ++row) {
    if (sidebarOrder()[row] != section) continue;
    // A row can be current yet unselected, so both are tested. The blocker keeps this move from
    // running the handlers as if the row had been clicked.
    if (sidebar_->currentRow() != int(row) || sidebar_->selectedItems().isEmpty()) {
      const QSignalBlocker blocker(sidebar_);
      sidebar_->setCurrentRow(int(row));
    }
  }
  // With the window's own name: a pane's name alone ("Transfer") would
  // read as another window's.
  window()->setWindowTitle(QStringLiteral("Settings \u2014 ") + title(section));
  // The same section again, as after a cleared highlight, keeps its pane with its focus and scroll
  // position.
  if (pane_ && pane_->property("section").toInt() == int(section)) return;
  // The old pane is gone before the new one is built, so the layout never holds two; the first
  // time the pointer is null and the delete does nothing. Each case then has to set pane_, which
  // the lines after the switch use at once.
  delete pane_;
  switch (section) {
    case Section::projects:
      pane_ = new ProjectTemplatesView(
          store_.scope(&SettingsFeature::State::projects, &SettingsFeature::projects::action), detail_);
      break;
    case Section::exports:
      pane_ = new ExportPresetListView(
          store_.scope(&SettingsFeature::State::exports, &SettingsFeature::exports::action), detail_);
      break;
    case Section::lensCorrections:
      pane_ = new LensCorrectionsView(
          store_.scope(&SettingsFeature::State::lensCorrections, &SettingsFeature::lensCorrections::action), detail_);
      break;
    case Section::keyboard:
      pane_ = new KeyboardSettingsView(
          store_.scope(&SettingsFeature::State::keyboard, &SettingsFeature::keyboard::action), detail_);
      break;
    case Section::performance:
      pane_ = new PerformanceSettingsView(
          store_.scope(&SettingsFeature::State::performance, &SettingsFeature::performance::action), detail_);
      break;
    case Section::transfer:
      pane_ = new TransferPresetListView(
          store_.scope(&SettingsFeature::State::transfer, &SettingsFeature::transfer::action), detail_);
      break;
    case Section::imports:
      pane_ = new ImportSourceListView(
          store_.scope(&SettingsFeature::State::imports, &SettingsFeature::imports::action), detail_);
      break;
  }
  pane_->setProperty("section", int(section));
  detail_->layout()->addWidget(pane_);
  // A child made under a parent already on screen starts hidden.
  pane_->show();
}

}  // namespace pelora
