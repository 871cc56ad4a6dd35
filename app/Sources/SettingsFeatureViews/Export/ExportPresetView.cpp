#include "SettingsFeatureViews/Export/ExportPresetView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/Export/FileSettingsView.h"
#include "SettingsFeatureViews/Export/FormatSettingsView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"

namespace pelora {

ExportPresetView::ExportPresetView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("ExportPresetView"));
  // A click beside the fields takes the focus out of them.
  setFocusPolicy(Qt::ClickFocus);
  sections_ = new QVBoxLayout(this);
  sections_->setContentsMargins(0, 0, 0, 0);
  sections_->setSpacing(20);

  // The name: one bold line across the row, its title not shown.
  auto* nameSection = new SettingsFormSection({}, this);
  auto* nameRow = new QWidget(nameSection->group());
  nameField_ = new QLineEdit(nameRow);
  nameField_->setObjectName(QStringLiteral("Name"));
  nameField_->setAccessibleName(QStringLiteral("Name"));
  nameField_->setPlaceholderText(QStringLiteral("Preset Name"));
  nameField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont bold = nameField_->font();
  bold.setBold(true);
  nameField_->setFont(bold);
  // The field writes nothing itself: each edit is sent, the name comes back.
  connect(nameField_, &QLineEdit::textEdited, this,
          [this](const QString& text) { store_.send(ExportPresetFeature::nameChanged{text.toStdString()}); });
  auto* nameRowLayout = new QHBoxLayout(nameRow);
  nameRowLayout->setContentsMargins(0, 0, 0, 0);
  nameRowLayout->addWidget(nameField_, 1, Qt::AlignVCenter);
  nameSection->addRow(nameRow);
  nameFooter_ = new QLabel(QStringLiteral("The preset's name is available as the ") +
                               settingsTokenTemplateFieldStyle().tokenText("preset") + QStringLiteral(" token."),
                           nameSection);
  nameFooter_->setTextFormat(Qt::RichText);
  nameFooter_->setWordWrap(true);
  nameFooter_->setAlignment(Qt::AlignLeft);
  QFont small = nameFooter_->font();
  small.setPixelSize(11);
  nameFooter_->setFont(small);
  hierarchicalForegroundStyle(nameFooter_, HierarchicalLevel::secondary);
  nameSection->setFooter(nameFooter_);
  sections_->addWidget(nameSection);

  fileSettings_ =
      new FileSettingsView(store_.scope(&ExportPresetFeature::State::file, &ExportPresetFeature::file::action), this);
  sections_->addWidget(fileSettings_);
  formatSettings_ = new FormatSettingsView(
      store_.scope(&ExportPresetFeature::State::format, &ExportPresetFeature::format::action), this);
  sections_->addWidget(formatSettings_);
  sections_->addStretch(1);

  nameToken_ = store_.observe([](const ExportPresetFeature::State& s) { return s.name.get(); },
                              [this](const std::string& name) {
                                const QString text = QString::fromStdString(name);
                                if (nameField_->text() != text) nameField_->setText(text);
                              });
}

void ExportPresetView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the dock is no new showing.
  if (event->spontaneous() || !store_.isAvailable()) return;
  const ExportPresetFeature::State& state = store_.state();
  if (std::exchange(firstShowing_, false)) {
    // The caret goes into the name only the first time a new preset's
    // editor is ever shown. Otherwise the view itself holds the focus, so
    // that no field takes it when the window becomes active.
    if (!state.hasAppeared && state.isNew)
      nameField_->setFocus(Qt::OtherFocusReason);
    else
      setFocus(Qt::OtherFocusReason);
  }
  store_.send(ExportPresetFeature::onAppear{});
}

}  // namespace pelora
