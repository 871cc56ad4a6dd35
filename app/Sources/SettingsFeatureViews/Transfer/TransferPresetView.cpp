#include "SettingsFeatureViews/Transfer/TransferPresetView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "TokenTemplateField/TokenTemplateFieldStyle.h"
#include "TransferFeatureViews/TransferSettingsFormSectionsView.h"

namespace pelora {

namespace {

bool usesTags(const TransferPresetFeature::State& state) {
  return state.settings && state.settings->settings().templateValue.usesTags();
}

// The name's section: one bold line across the row, its title not shown.
QWidget* nameSection(QLineEdit*& field, QWidget* parent) {
  auto* section = new SettingsFormSection({}, parent);
  auto* row = new QWidget(section->group());
  field = new QLineEdit(row);
  field->setObjectName(QStringLiteral("Name"));
  field->setAccessibleName(QStringLiteral("Name"));
  field->setPlaceholderText(QStringLiteral("Preset Name"));
  field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont bold = field->font();
  bold.setBold(true);
  field->setFont(bold);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->addWidget(field, 1, Qt::AlignVCenter);
  section->addRow(row);
  return section;
}

}  // namespace

TransferPresetView::TransferPresetView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName(QStringLiteral("TransferPresetView"));
  // A click beside the fields takes the focus out of them.
  setFocusPolicy(Qt::ClickFocus);
  // The template field of the form takes the settings panes' token style.
  environment::set<TokenTemplateFieldStyleKey>(this, settingsTokenTemplateFieldStyle());
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(20);

  layout_->addWidget(nameSection(nameField_, this));
  // The field writes nothing itself: each edit is sent, the name comes back.
  connect(nameField_, &QLineEdit::textEdited, this,
          [this](const QString& text) { store_.send(TransferPresetFeature::nameChanged{text.toStdString()}); });

  formHost_ = new QWidget(this);
  formLayout_ = new QVBoxLayout(formHost_);
  formLayout_->setContentsMargins(0, 0, 0, 0);
  busy_ = new QProgressBar(formHost_);
  busy_->setObjectName(QStringLiteral("busyIndicator"));
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setFixedSize(48, 10);
  formLayout_->addWidget(busy_, 0, Qt::AlignHCenter);
  layout_->addWidget(formHost_);
  layout_->addStretch(1);

  bindings_.add(store_.observe([](const TransferPresetFeature::State& s) { return s.name.get(); },
                               [this](const std::string& name) {
                                 const QString text = QString::fromStdString(name);
                                 if (nameField_->text() != text) nameField_->setText(text);
                               }));
  bindings_.add(store_.observe([](const TransferPresetFeature::State& s) { return s.settings.has_value(); },
                               [this](bool present) { showForm(present); }));
  bindings_.add(store_.observe([](const TransferPresetFeature::State& s) { return usesTags(s); },
                               [this](bool shown) {
                                 if (tagsHint_) tagsHint_->setVisible(shown);
                               }));
  // The stored preset is followed while the editor is on screen.
  attachTask(this, store_, TransferPresetFeature::Action(TransferPresetFeature::task{}));
}

void TransferPresetView::showForm(bool present) {
  busy_->setVisible(!present);
  if (!present) {
    // The form goes with its state; a later one is made anew.
    delete form_;
    form_ = nullptr;
    tagsHint_ = nullptr;
    return;
  }
  if (form_) return;
  auto settings =
      store_.scopeOptional(&TransferPresetFeature::State::settings, &TransferPresetFeature::settings::action);
  if (!settings) return;
  form_ = new TransferSettingsFormSectionsView(
      std::move(*settings), std::nullopt, {}, {},
      [this]() -> QWidget* {
        tagsHint_ = new QLabel(QStringLiteral("You can set ") + settingsTokenTemplateFieldStyle().tokenText("tags") +
                               QStringLiteral(" when starting a transfer"));
        tagsHint_->setObjectName(QStringLiteral("tagsHint"));
        tagsHint_->setTextFormat(Qt::RichText);
        tagsHint_->setWordWrap(true);
        QFont small = tagsHint_->font();
        small.setPixelSize(11);
        tagsHint_->setFont(small);
        hierarchicalForegroundStyle(tagsHint_, HierarchicalLevel::secondary);
        return tagsHint_;
      },
      formHost_);
  formLayout_->addWidget(form_);
  if (store_.isAvailable()) tagsHint_->setVisible(usesTags(store_.state()));
}

void TransferPresetView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the dock is no new showing.
  if (event->spontaneous() || !store_.isAvailable()) return;
  const TransferPresetFeature::State& state = store_.state();
  if (!state.hasAppeared) {
    // The caret goes into the name only the first time a new preset's
    // editor is shown. Otherwise the view itself holds the focus, so that
    // no field takes it when the window becomes active.
    if (state.isNew)
      nameField_->setFocus(Qt::OtherFocusReason);
    else
      setFocus(Qt::OtherFocusReason);
  }
  store_.send(TransferPresetFeature::onAppear{});
}

}  // namespace pelora
