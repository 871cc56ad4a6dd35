/*
 * Builds the page of one preset: a bar with the remove button above a scrolling form that holds
 * the editor and the unreadable note. Two observations drive it: the pane's list store names the
 * button, and the page's own store decides whether an editor exists. Taps and the first appearance
 * go back to the page's store as actions.
 */
#include "SettingsFeatureViews/ExportPresetRowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/Export/ExportPresetView.h"
#include "SettingsFeatureViews/SettingsStyles.h"

namespace pelora {

ExportPresetRowView::ExportPresetRowView(View store, ListView listStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), list_(std::move(listStore)) {
  setObjectName(QStringLiteral("ExportPresetRowView"));
  applySettingsStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The page's bar: the preset's removal, which the pane confirms first.
  auto* bar = new ToolbarBackgroundStyle(this);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(20, 6, 20, 6);
  barLayout->addStretch();
  remove_ = new QPushButton(bar);
  remove_->setIcon(settingsSymbolIcon("trash"));
  barLayout->addWidget(remove_);
  connect(remove_, &QPushButton::clicked, this, [this] { store_.send(ExportPresetRowFeature::deleteButtonTapped{}); });
  layout->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  form_ = new QWidget;
  form_->setAutoFillBackground(false);
  scroll->setWidget(form_);
  formLayout_ = new QVBoxLayout(form_);
  formLayout_->setContentsMargins(20, 20, 20, 20);
  unreadable_ = new QLabel(QStringLiteral("This preset\u2019s settings can\u2019t be read."), form_);
  unreadable_->setTextFormat(Qt::PlainText);
  unreadable_->setWordWrap(true);
  hierarchicalForegroundStyle(unreadable_, HierarchicalLevel::secondary);
  formLayout_->addWidget(unreadable_);
  formLayout_->addStretch(1);
  layout->addWidget(scroll, 1);

  // A copy, captured by value below, so the button still has a name to show when the list no
  // longer holds this id.
  const ExportPreset opened = store_.state().preset;
  unreadable_->setVisible(!store_.state().isReadable);
  // The name as stored now; the page's own record once the preset is gone.
  tokens_[0] = list_.observe(
      [opened](const ExportPresetListFeature::State& s) {
        // Matched by id, not by position or name: after a rename from "Web" to "Print" the same id
        // yields "Print" and the button reads "Remove Print".
        for (const ListedExportPreset& listed : s.presets.get())
          if (listed.preset.id == opened.id) return listed.preset.name;
        return opened.name;
      },
      [this](const std::string& name) {
        const QString text = QStringLiteral("Remove ") + QString::fromStdString(name);
        remove_->setText(text);
        remove_->setToolTip(text);
      });
  tokens_[1] = store_.observe([](const ExportPresetRowFeature::State& s) { return s.settings.has_value(); },
                              [this](bool present) { showEditor(present); });
}

void ExportPresetRowView::showEditor(bool present) {
  if (!present) {
    delete editor_;
    // Cleared so that the next true can build a new editor; the guard below would otherwise see a
    // dangling pointer.
    editor_ = nullptr;
    return;
  }
  // An editor that is already open is kept, along with whatever the user has typed in it.
  if (editor_) return;
  auto editor =
      store_.scopeOptional(&ExportPresetRowFeature::State::settings, &ExportPresetRowFeature::settings::action);
  if (!editor) return;
  editor_ = new ExportPresetView(std::move(*editor), form_);
  // Index 0 puts the editor above the unreadable note and the closing stretch.
  formLayout_->insertWidget(0, editor_);
}

void ExportPresetRowView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimized window, and
  // do not count as appearing.
  if (!event->spontaneous() && store_.isAvailable()) store_.send(ExportPresetRowFeature::onAppear{});
}

}  // namespace pelora
