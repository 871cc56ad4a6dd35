/*
 * Builds a chicklet row from a key cap and an empty filler, with the key's caption worked out once
 * from the slot and the number row mode.
 */
#include "DetailEditorFeature/EmptyLookSlotRow.h"

#include <QVBoxLayout>

#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/LayerTitles.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"

namespace pelora {

EmptyLookSlotRow::EmptyLookSlotRow(LookShortcut shortcut, NumberRowMode numberRowMode, QWidget* parent)
    : QWidget(parent), shortcut_(shortcut) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  key_ = new CommandNumberLabel(lookKeyLabel(shortcut, numberRowMode), numberRowMode);
  // The filler expands sideways and takes the width a name would have.
  auto* space = new QWidget;
  space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new ChickletRow(ChickletRow::InsetType::uniform, {key_}, {space});
  setChickletStyle(row, ChickletStyle::secondary());
  layout->addWidget(row);
}

}  // namespace pelora
