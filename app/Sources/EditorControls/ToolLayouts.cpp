#include "EditorControls/ToolLayouts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

void stack(QWidget* widget, int spacing, const std::vector<QWidget*>& content) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Items take the stack's width; one narrower by its own maximum sits at
  // the leading edge.
  for (QWidget* item : content) layout->addWidget(item);
  // Room beyond the content stays below it: rows keep their height and the
  // rhythm its gaps however tall the place the stack is put in.
  layout->addStretch(1);
}

// Headers show their texts in upper case, by the rules of the user's locale.
void styleHeaderLabel(QWidget* label) {
  label->setFont(systemFont(ControlsGroupBox::headerFontSize, QFont::Medium));
  hierarchicalForegroundStyle(label, HierarchicalLevel::secondary);
  QList<QLabel*> texts = label->findChildren<QLabel*>();
  if (auto* text = qobject_cast<QLabel*>(label)) texts.push_back(text);
  for (QLabel* text : texts) text->setText(QLocale().toUpper(text->text()));
}

}  // namespace

ToolsStack::ToolsStack(const std::vector<QWidget*>& content, QWidget* parent) : QWidget(parent) {
  stack(this, spacing, content);
}

ControlsStack::ControlsStack(const std::vector<QWidget*>& content, QWidget* parent) : QWidget(parent) {
  stack(this, spacing, content);
}

ControlSpacer::ControlSpacer(QWidget* parent) : QWidget(parent) {
  setFixedHeight(0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ControlsGroupBox::ControlsGroupBox(bool tightenHeaderSpacing, QWidget* label, QWidget* trailing,
                                   const std::vector<QWidget*>& controls, QWidget* parent)
    : QWidget(parent), label_(label), trailing_(trailing) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(tightenHeaderSpacing ? tightHeaderSpacing : headerSpacing);
  if (label_ || trailing_) {
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    if (!label_) label_ = new QLabel();
    styleHeaderLabel(label_);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing_) row->addWidget(trailing_, 0, Qt::AlignVCenter);
    layout->addWidget(header_);
  }
  controls_ = new ControlsStack(controls, this);
  controls_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  layout->addWidget(controls_);
  layout->addStretch(1);
}

ControlsGroupBox::ControlsGroupBox(bool tightenHeaderSpacing, QWidget* label, const std::vector<QWidget*>& controls,
                                   QWidget* parent)
    : ControlsGroupBox(tightenHeaderSpacing, label, nullptr, controls, parent) {}

ControlsGroupBox::ControlsGroupBox(const std::vector<QWidget*>& controls, QWidget* parent)
    : ControlsGroupBox(false, nullptr, nullptr, controls, parent) {}

}  // namespace pelora
