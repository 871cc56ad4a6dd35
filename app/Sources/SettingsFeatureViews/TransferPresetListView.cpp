#include "SettingsFeatureViews/TransferPresetListView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/NavigationStackHost.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/ProjectTemplatesView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/TransferPresetRowView.h"

namespace pelora {

namespace {

using TransferPresetListPathAction = StackAction<TransferPresetListPath::State, TransferPresetListPath::Action>;

QLabel* transferPresetListLabel(const QString& text, QWidget* parent,
                                HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

}  // namespace

TransferPresetListRow::TransferPresetListRow(const TransferPreset& preset, QWidget* parent)
    : QWidget(parent), preset_(preset) {
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(5);
  auto* symbol = new QLabel(this);
  symbol->setPixmap(catalogPickerSymbolIcon("folder", Color::gray90(), 14).pixmap(14, 14));
  layout->addWidget(symbol, 0, Qt::AlignVCenter);
  // Names are shown as stored.
  name_ = transferPresetListLabel(QString::fromStdString(preset.name), this);
  layout->addWidget(name_, 1);
  menu_ = new QMenu(this);
  QAction* remove = menu_->addAction(settingsSymbolIcon("trash"),
                                     QStringLiteral("Remove ") + QString::fromStdString(preset.name));
  remove->setProperty("entryRole", QStringLiteral("destructive"));
  connect(remove, &QAction::triggered, this, [this] {
    if (onRemove) onRemove();
  });
}

void TransferPresetListRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen) onOpen();
}

void TransferPresetListRow::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

struct TransferPresetListView::AlertHost {
  std::unique_ptr<
      PresentationHost<TransferPresetListFeature::State, TransferPresetListFeature::Action,
                       TransferPresetListFeature::DeleteConfirmation, TransferPresetListFeature::deleteConfirmation,
                       TransferPresetListFeature::DeleteConfirmationAction>>
      host;
};

TransferPresetListView::TransferPresetListView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("TransferPresetListView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The list page: "New Preset" in its bar, the presets, then the switch.
  auto* listPage = new QWidget;
  applySettingsStyle(listPage);
  auto* pageLayout = new QVBoxLayout(listPage);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);
  auto* bar = new ToolbarBackgroundStyle(listPage);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(20, 6, 20, 6);
  barLayout->addStretch();
  newPreset_ = new QPushButton(QStringLiteral("New Preset"), bar);
  barLayout->addWidget(newPreset_);
  connect(newPreset_, &QPushButton::clicked, this,
          [this] { store_.send(TransferPresetListFeature::addPresetButtonTapped{}); });
  pageLayout->addWidget(bar);

  auto* scroll = new QScrollArea(listPage);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  auto* form = new QWidget;
  form->setAutoFillBackground(false);
  scroll->setWidget(form);
  auto* formLayout = new QVBoxLayout(form);
  formLayout->setContentsMargins(20, 20, 20, 20);
  formLayout->setSpacing(6);
  QLabel* title = transferPresetListLabel(QStringLiteral("Transfer Presets"), form);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  formLayout->addWidget(title);
  QLabel* description = transferPresetListLabel(
      QStringLiteral("Create a repeatable system to copy from SD cards with your preferred file structure."), form,
      HierarchicalLevel::secondary);
  description->setWordWrap(true);
  formLayout->addWidget(description);
  section_ = new SettingsFormSection({}, form);
  formLayout->addWidget(section_);
  placeholder_ = transferPresetListLabel(QStringLiteral("No Presets"), section_->group(), HierarchicalLevel::secondary);
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setMinimumHeight(60);
  section_->addRow(placeholder_);

  // After the section, not in it: the switch applies to the whole pane.
  formLayout->addSpacing(14);
  const QString switchTitle = QStringLiteral("Open Transfer when a camera or card is detected");
  auto* cameraCard = new SettingsSwitch(switchTitle);
  switch_ = cameraCard;
  formLayout->addWidget(labeledRow(transferPresetListLabel(switchTitle, nullptr), cameraCard, false, form));
  // The switch writes nothing itself: the change is sent, the value comes back.
  connect(cameraCard, &QAbstractButton::clicked, this, [this](bool on) {
    store_.send(TransferPresetListFeature::openTransferWhenCameraCardDetectedChanged{on});
    if (store_.isAvailable()) {
      const bool stored = store_.state().openTransferWhenCameraCardDetected.get();
      if (switch_->isChecked() != stored) switch_->setChecked(stored);
    }
  });
  formLayout->addStretch(1);
  pageLayout->addWidget(scroll, 1);

  auto* host = new NavigationStackHost(
      store_, &TransferPresetListFeature::State::path, &TransferPresetListFeature::path::action, listPage,
      [this](StoreView<TransferPresetListPath::State, TransferPresetListPath::Action> element) -> QWidget* {
        auto page = element.scopeCase<TransferPresetRowFeature::State>(&TransferPresetListPath::preset::action);
        if (!page) return nullptr;
        auto* made = new TransferPresetRowView(std::move(*page), store_);
        page_ = made;
        return made;
      },
      this);
  host_ = host;
  layout->addWidget(host);

  // The confirmation, over whichever page shows.
  alertHost_ = std::make_unique<AlertHost>();
  alertHost_->host = makeAlertHost(store_, &TransferPresetListFeature::State::deleteConfirmation,
                                   &TransferPresetListFeature::deleteConfirmation::action, this);

  tokens_[0] = store_.observe([](const TransferPresetListFeature::State& s) { return s.presets.get(); },
                              [this](const std::vector<TransferPreset>& presets) { showPresets(presets); });
  tokens_[1] = store_.observe(
      [](const TransferPresetListFeature::State& s) { return s.openTransferWhenCameraCardDetected.get(); },
      [this](bool on) {
        if (switch_->isChecked() != on) switch_->setChecked(on);
      });
}

TransferPresetListView::~TransferPresetListView() {
  for (auto& token : tokens_) token.cancel();
  alertHost_.reset();
}

TransferPresetRowView* TransferPresetListView::presetPage() const {
  return static_cast<TransferPresetRowView*>(page_.data());
}

QWidget* TransferPresetListView::alert() const { return alertHost_->host ? alertHost_->host->widget() : nullptr; }

void TransferPresetListView::showPresets(const std::vector<TransferPreset>& presets) {
  for (TransferPresetListRow* row : rows_) {
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  placeholder_->setVisible(presets.empty());
  for (const TransferPreset& preset : presets) {
    auto* row = new TransferPresetListRow(preset, section_->group());
    // The page a click pushes is made as the row is drawn, with a uuid of
    // its own.
    row->onOpen = [this, page = TransferPresetRowFeature::State(preset)] {
      store_.send(
          TransferPresetListFeature::path{TransferPresetListPathAction::pushing(TransferPresetListPath::State(page))});
    };
    row->onRemove = [this, preset] { store_.send(TransferPresetListFeature::deletePresetButtonTapped{preset}); };
    section_->addRow(row);
    row->show();
    rows_.push_back(row);
  }
}

}  // namespace pelora
