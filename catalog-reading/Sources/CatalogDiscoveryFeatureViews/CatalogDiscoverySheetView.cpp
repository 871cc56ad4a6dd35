/*
 * Stacks a title bar, the plain view and a button bar in one dialog and turns clicks and keys into
 * actions of the discovery feature. The dialog keeps no selection of its own: the store's state
 * decides whether "Add" is enabled, and the key handler reads that back from the button. Keys
 * press the buttons instead of sending actions themselves, so mouse and keyboard share one path
 * through the bindings.
 */
#include "CatalogDiscoveryFeatureViews/CatalogDiscoverySheetView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CatalogDiscoveryFeatureViews/CatalogDiscoveryStyle.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace Style = CatalogDiscoveryStyle;

namespace {
}  // namespace

// The title bar: "Add Sources" at the leading edge over the window's colour.
class CatalogDiscoverySheetView::HeaderView final : public QWidget {
 public:
  explicit HeaderView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheetHeader"));
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Style::barPadding, Style::barPadding, Style::barPadding, Style::barPadding);
    auto* title = new QLabel(Style::localized("Add Sources"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setFont(Style::headlineFont());
    layout->addWidget(title);
    layout->addStretch();
  }
};

// The buttons at the trailing edge over a wash a shade off the window.
class CatalogDiscoverySheetView::FooterView final : public QWidget {
 public:
  explicit FooterView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheetFooter"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // `darker(108)` divides the brightness by 1.08, so a window of value 240 gives a bar of about
    // 222. The bar paints this colour only because `setAutoFillBackground` is on.
    palette.setColor(QPalette::Window, palette.color(QPalette::Window).darker(108));
    setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Style::barPadding, Style::barPadding, Style::barPadding, Style::barPadding);
    layout->addStretch();
    cancel = new QPushButton(Style::localized("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    add = new QPushButton(Style::localized("Add"), this);
    add->setObjectName(QStringLiteral("addButton"));
    add->setMinimumWidth(Style::addButtonMinimumWidth);
    for (QPushButton* button : {cancel, add}) {
      // The sheet routes Return and Escape itself.
      button->setAutoDefault(false);
      layout->addWidget(button);
    }
    Style::makeProminent(add);
  }
  QPushButton* cancel = nullptr;
  QPushButton* add = nullptr;
};

CatalogDiscoverySheetView::CatalogDiscoverySheetView(CatalogDiscoveryStore store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("catalogDiscoverySheet"));
  setWindowModality(Qt::WindowModal);
  setWindowTitle(Style::localized("Add Sources"));
  setFixedSize(Style::sheetWidth, Style::sheetHeight);
  setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new HeaderView(this));
  plain_ = new CatalogDiscoveryPlainView(store_, this);
  // The stretch of 1 gives the plain view all the height that the two bars leave of the fixed
  // size.
  layout->addWidget(plain_, 1);
  auto* footer = new FooterView(this);
  // The footer's widget tree owns both buttons; these are borrowed pointers for the bindings and
  // the key handler.
  cancel_ = footer->cancel;
  add_ = footer->add;
  layout->addWidget(footer);

  bindings_.clicked(cancel_, store_, CatalogDiscoveryFeature::Action{CatalogDiscoveryFeature::cancelButtonTapped{}});
  bindings_.clicked(add_, store_, CatalogDiscoveryFeature::Action{CatalogDiscoveryFeature::addButtonTapped{}});
  // An empty selection disables "Add", which is also what lets Return fall through to the search
  // button.
  bindings_.enabled(add_, store_, [](const CatalogDiscoveryFeature::State& s) { return !s.selectedCandidates().empty(); });
}

void CatalogDiscoverySheetView::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad arrives with `KeypadModifier`, so that one is masked out and still
  // counts as a plain key. Shift+Return, for example, goes to QDialog.
  if (event->modifiers() & ~(Qt::KeypadModifier)) return QDialog::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Escape:
      // Goes through the button, not `QDialog::reject`, so the feature receives its cancel action
      // and the state leads the closing.
      cancel_->click();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // With a candidate ticked, Return adds. With none, it searches, but only while the search
      // button is on screen. If neither applies, the key is still consumed here and QDialog does
      // not see it.
      if (add_->isEnabled())
        add_->click();
      else if (QPushButton* search = plain_->searchButton(); search->isVisible() && search->isEnabled())
        search->click();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace pelora
