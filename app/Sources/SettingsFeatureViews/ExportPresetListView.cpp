#include "SettingsFeatureViews/ExportPresetListView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "FeatureStoreQt/NavigationStackHost.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/ExportPresetRowView.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

namespace {

using ExportPresetListPathAction = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;

QLabel* exportPresetListLabel(const QString& text, QWidget* parent,
                              HierarchicalLevel level = HierarchicalLevel::primary) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (level != HierarchicalLevel::primary) hierarchicalForegroundStyle(label, level);
  return label;
}

// A preset without a stored format exports the default one.
QString summaryOf(const ListedExportPreset& listed) {
  if (!listed.isReadable) return QStringLiteral("Unreadable settings");
  return QString::fromStdString(listed.preset.formatSettings.value_or(ExportFormat::defaultValue()).summary());
}

}  // namespace

ExportPresetListRow::ExportPresetListRow(const ListedExportPreset& listed, QWidget* parent)
    : QWidget(parent), listed_(listed) {
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(12);
  // The symbol and the name, 5 apart as an icon and its title are; names are
  // shown as stored.
  auto* label = new QHBoxLayout;
  label->setSpacing(5);
  auto* symbol = new QLabel(this);
  symbol->setObjectName(QStringLiteral("presetSymbol"));
  symbol->setPixmap(settingsSymbolIcon("square.and.arrow.up", 14).pixmap(14, 14));
  label->addWidget(symbol, 0, Qt::AlignVCenter);
  name_ = exportPresetListLabel(QString::fromStdString(listed.preset.name), this);
  label->addWidget(name_, 1);
  layout->addLayout(label, 1);
  summary_ = exportPresetListLabel(summaryOf(listed), this, HierarchicalLevel::secondary);
  QFont small = summary_->font();
  small.setPixelSize(11);
  summary_->setFont(small);
  layout->addWidget(summary_, 0, Qt::AlignRight | Qt::AlignVCenter);
  menu_ = new QMenu(this);
  connect(menu_->addAction(settingsSymbolIcon("trash"), QStringLiteral("Remove ") + QString::fromStdString(listed.preset.name)),
          &QAction::triggered, this, [this] {
            if (onRemove) onRemove();
          });
}

void ExportPresetListRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen) onOpen();
}

void ExportPresetListRow::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

struct ExportPresetListView::AlertHost {
  std::unique_ptr<PresentationHost<
      ExportPresetListFeature::State, ExportPresetListFeature::Action, ExportPresetListFeature::DeleteConfirmation,
      ExportPresetListFeature::deleteConfirmation, ExportPresetListFeature::DeleteConfirmationAction>>
      host;
};

ExportPresetListView::ExportPresetListView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("ExportPresetListView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The list page: "New Preset" in its bar, then the presets.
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
          [this] { store_.send(ExportPresetListFeature::addPresetButtonTapped{}); });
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
  QLabel* title = exportPresetListLabel(QStringLiteral("Export Presets"), form);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  formLayout->addWidget(title);
  formLayout->addWidget(
      exportPresetListLabel(QStringLiteral("Create your preferred export formats, available from every project."), form,
                            HierarchicalLevel::secondary));
  section_ = new SettingsFormSection({}, form);
  formLayout->addWidget(section_);
  formLayout->addStretch(1);
  placeholder_ = exportPresetListLabel(QStringLiteral("No Presets"), section_->group(), HierarchicalLevel::secondary);
  placeholder_->setAlignment(Qt::AlignCenter);
  placeholder_->setMinimumHeight(60);
  section_->addRow(placeholder_);
  pageLayout->addWidget(scroll, 1);

  auto* host = new NavigationStackHost(
      store_, &ExportPresetListFeature::State::path, &ExportPresetListFeature::path::action, listPage,
      [this](StoreView<ExportPresetListPath::State, ExportPresetListPath::Action> element) -> QWidget* {
        auto page = element.scopeCase<ExportPresetRowFeature::State>(&ExportPresetListPath::preset::action);
        if (!page) return nullptr;
        auto* made = new ExportPresetRowView(std::move(*page), store_);
        page_ = made;
        return made;
      },
      this);
  host_ = host;
  layout->addWidget(host);

  // The confirmation, over whichever page shows.
  alertHost_ = std::make_unique<AlertHost>();
  alertHost_->host = makeAlertHost(store_, &ExportPresetListFeature::State::deleteConfirmation,
                                   &ExportPresetListFeature::deleteConfirmation::action, this);

  token_ = store_.observe([](const ExportPresetListFeature::State& s) { return s.presets.get(); },
                          [this](const std::vector<ListedExportPreset>& presets) { showPresets(presets); });
}

ExportPresetListView::~ExportPresetListView() {
  token_.cancel();
  alertHost_.reset();
}

ExportPresetRowView* ExportPresetListView::presetPage() const {
  return static_cast<ExportPresetRowView*>(page_.data());
}

QWidget* ExportPresetListView::alert() const { return alertHost_->host ? alertHost_->host->widget() : nullptr; }

void ExportPresetListView::showPresets(const std::vector<ListedExportPreset>& presets) {
  for (ExportPresetListRow* row : rows_) {
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  placeholder_->setVisible(presets.empty());
  for (const ListedExportPreset& listed : presets) {
    auto* row = new ExportPresetListRow(listed, section_->group());
    // A page of its own, made when the row is opened.
    row->onOpen = [this, listed] {
      store_.send(ExportPresetListFeature::path{ExportPresetListPathAction::pushing(
          ExportPresetListPath::State(ExportPresetRowFeature::State(listed, false)))});
    };
    row->onRemove = [this, preset = listed.preset] {
      store_.send(ExportPresetListFeature::deletePresetButtonTapped{preset});
    };
    section_->addRow(row);
    row->show();
    rows_.push_back(row);
  }
}

}  // namespace pelora
