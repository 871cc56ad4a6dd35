/*
 * Builds the row that stands for no particular look and sends a tap without a look when clicked.
 * Its key label is replaced rather than altered: renewKey runs when the observed number-row mode
 * changes and when event sees a new parent or keyboard layout.
 */
#include "DetailEditorFeature/DefaultLookSlotRow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {
constexpr int kRowSpacing = 5;
}

DefaultLookSlotRow::DefaultLookSlotRow(LooksListStore store, QWidget* parent) : LookRow(std::move(store), parent) {
  auto* content = new QWidget;
  auto* layout = new QHBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kRowSpacing);
  keyHolder_ = new QWidget;
  auto* keyLayout = new QHBoxLayout(keyHolder_);
  keyLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(keyHolder_, 0, Qt::AlignVCenter);
  layout->addWidget(new QLabel(QCoreApplication::translate("LooksList", "Base")), 0, Qt::AlignVCenter);
  layout->addStretch(1);
  content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);  // the flexible space takes the width
  setRow(new ChickletRow(ChickletRow::InsetType::uniform, {content}));
  followHighlight(std::nullopt, true);
  mode_ = store_.observe([](const LooksListFeature::State& s) { return s.numberRowMode.get(); },
                         [this](NumberRowMode) { renewKey(); });
}

bool DefaultLookSlotRow::event(QEvent* event) {
  // A new parent matters because renewKey finds the keyboard layout through this widget's style
  // environment. The event still goes on to LookRow.
  if (event->type() == QEvent::ParentChange || event->type() == keyboardLayoutChangeEvent()) renewKey();
  return LookRow::event(event);
}

void DefaultLookSlotRow::renewKey() {
  const NumberRowMode mode = store_.state().numberRowMode.get();
  const auto text = baseLookShortcut(mode).keyLabel(styleEnvironment(this).keyboardLayout);
  // Deleting a widget also takes it out of its parent and layout, so the holder keeps a single
  // key; on the first run key_ is null and this does nothing.
  delete key_;
  // The first test must stay first: the text is optional and may be read only when present.
  if (!text || text->isEmpty() || *text == QStringLiteral("-"))
    key_ = new CommandIconLabel("minus", mode);
  else
    key_ = new CommandNumberLabel(*text, mode);
  keyHolder_->layout()->addWidget(key_);
}

void DefaultLookSlotRow::clicked() { store_.send(LooksListFeature::lookRowTapped{std::nullopt}); }

}  // namespace pelora
