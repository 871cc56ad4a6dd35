/*
 * Builds the page of one preset: a bar with the remove button above a scrolling form. Two
 * observations drive it: the list's store supplies the name on the button, and the preset's own
 * store decides whether the editor exists. User input leaves as actions, and the page changes
 * neither state itself.
 */
#include "SettingsFeatureViews/TransferPresetRowView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/Transfer/TransferPresetView.h"

namespace pelora {

TransferPresetRowView::TransferPresetRowView(View store, ListView listStore, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), list_(std::move(listStore)) {
  setObjectName(QStringLiteral("TransferPresetRowView"));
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
  connect(remove_, &QPushButton::clicked, this,
          [this] { store_.send(TransferPresetRowFeature::deleteButtonTapped{}); });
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
  formLayout_->addStretch(1);
  layout->addWidget(scroll, 1);

  // A copy taken once, so the id to look for and the fallback name outlast later changes of the
  // state.
  const TransferPreset opened = store_.state().preset;
  // The name as listed now (a rename shows once the list's fetch has it);
  // the page's own record while the preset is not listed.
  tokens_[0] = list_.observe(
      [opened](const TransferPresetListFeature::State& s) {
        // For a preset opened as "A" and since listed under the same id as "B", the button reads
        // "Remove B"; once no listed id matches, it reads "Remove A".
        return s.presets.read([&](const std::vector<TransferPreset>& presets) {
          for (const TransferPreset& preset : presets)
            if (preset.id == opened.id) return preset.name;
          return opened.name;
        });
      },
      [this](const std::string& name) {
        const QString text = QStringLiteral("Remove ") + QString::fromStdString(name);
        remove_->setText(text);
        remove_->setToolTip(text);
      });
  // Only the presence of the settings matters here; their contents reach the editor through its
  // own scoped store.
  tokens_[1] = store_.observe([](const TransferPresetRowFeature::State& s) { return s.settings.has_value(); },
                              [this](bool present) { showEditor(present); });
}

void TransferPresetRowView::showEditor(bool present) {
  if (!present) {
    // Deleting null does nothing, so an absent report before any editor was made is harmless.
    // Clearing the pointer lets a later present report build a new one.
    delete editor_;
    editor_ = nullptr;
    return;
  }
  // A repeated present report keeps the existing editor, and with it the caret and any other
  // widget state.
  if (editor_) return;
  auto editor =
      store_.scopeOptional(&TransferPresetRowFeature::State::settings, &TransferPresetRowFeature::settings::action);
  if (!editor) return;
  editor_ = new TransferPresetView(std::move(*editor), form_);
  // Index 0 is ahead of the stretch added in the constructor, which keeps the editor at the top of
  // the form.
  formLayout_->insertWidget(0, editor_);
  // Qt does not at once show a child made under a parent that is already visible; an editor made
  // earlier appears together with the page.
  if (isVisible()) editor_->show();
}

void TransferPresetRowView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimised window, and
  // do not count as appearing.
  if (!event->spontaneous() && store_.isAvailable()) store_.send(TransferPresetRowFeature::onAppear{});
}

}  // namespace pelora
