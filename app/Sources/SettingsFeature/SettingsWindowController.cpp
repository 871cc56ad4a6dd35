/*
 * Shows the sections as a list and keeps its current row and the store's section in step, in both
 * directions. A row change is sent to the store, and a section change in the store moves the row.
 * Showing and hiding the window are reported as visibility, which the root reducer uses to flush
 * waiting edits.
 */
#include "SettingsFeature/SettingsWindowController.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace pelora {

namespace {

// The order on screen, which differs from the enum's: Imports is row 2 here but the enum's last
// value. Rows must be mapped through this array, never cast.
constexpr SettingsFeature::Section kSections[] = {
    SettingsFeature::Section::projects,    SettingsFeature::Section::exports,
    SettingsFeature::Section::imports,     SettingsFeature::Section::transfer,
    SettingsFeature::Section::lensCorrections, SettingsFeature::Section::keyboard,
    SettingsFeature::Section::performance};

QString title(SettingsFeature::Section section) {
  switch (section) {
    case SettingsFeature::Section::projects: return QStringLiteral("Projects");
    case SettingsFeature::Section::exports: return QStringLiteral("Exports");
    case SettingsFeature::Section::lensCorrections: return QStringLiteral("Lens Corrections");
    case SettingsFeature::Section::keyboard: return QStringLiteral("Keyboard");
    case SettingsFeature::Section::performance: return QStringLiteral("Performance");
    case SettingsFeature::Section::transfer: return QStringLiteral("Transfer");
    case SettingsFeature::Section::imports: return QStringLiteral("Imports");
  }
  // Reached only by a value outside the enum; with no default case, a compiler can warn about a
  // section left out.
  return {};
}

}  // namespace

SettingsWindowController::SettingsWindowController(View store, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(std::move(store)), sections_(new QListWidget(this)) {
  setObjectName(QStringLiteral("Settings"));
  setWindowTitle(QStringLiteral("Settings"));
  resize(640, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sections_);
  for (auto section : kSections) sections_->addItem(title(section));
  // Connected after the rows are added, so filling the list sends nothing. Qt reports row -1 when
  // no item is current, hence the range check.
  connect(sections_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0 || row >= int(std::size(kSections))) return;
    if (store_.state().selectedSection != kSections[row]) store_.send(SettingsFeature::sectionSelected{kSections[row]});
  });
  // The token is the last member and so is destroyed first, while the store view and the list are
  // still there.
  observation_ = store_.observe([](const SettingsFeature::State& s) { return s.selectedSection; },
                                [this](SettingsFeature::Section section) {
                                  for (int row = 0; row < int(std::size(kSections)); ++row) {
                                    if (kSections[row] == section) sections_->setCurrentRow(row);
                                  }
                                });
}

void SettingsWindowController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  store_.send(SettingsFeature::windowVisibilityChanged{true});
}

// Qt can also deliver this when the window is minimised, so a hide does not always mean a close.
void SettingsWindowController::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  store_.send(SettingsFeature::windowVisibilityChanged{false});
}

}  // namespace pelora
