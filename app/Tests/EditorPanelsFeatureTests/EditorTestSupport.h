// What the editors' view tests read off the widgets: slider rows top to
// bottom, their labels and shown numbers, an editor body's groups, and the
// Alt-press audition of a header title.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <string>
#include <vector>

#include "EditorControls/EditableNumberField.h"
#include "EditorControls/LabelControl.h"
#include "EditorControls/Labels.h"
#include "EditorControls/RangedSliderControl.h"
#include "EditorControls/SliderControl.h"
#include "InteractionTracking/InteractionTracker.h"
#include "ViewTesting.h"

namespace pelora::testing {

inline int top(QWidget* widget, QWidget* within) { return widget->mapTo(within, QPoint(0, 0)).y(); }

// The slider rows under `widget`, top to bottom.
inline std::vector<SliderControlRow*> sliderRows(QWidget& widget) {
  auto rows = ofType<SliderControlRow>(widget);
  std::stable_sort(rows.begin(), rows.end(),
                   [&](QWidget* a, QWidget* b) { return top(a, &widget) < top(b, &widget); });
  return rows;
}

inline std::vector<std::string> rowLabels(QWidget& widget) {
  std::vector<std::string> out;
  for (SliderControlRow* row : sliderRows(widget)) {
    const auto* text = std::get_if<SliderControlLabel::Text>(&row->label().content);
    out.push_back(text ? text->label->text().toStdString() : row->label().string().value_or("").toStdString());
  }
  return out;
}

inline LabelInput* plainInput(SliderControlRow* row) { return static_cast<RangedSliderControl*>(row)->input()->input(); }

inline std::string shownNumber(SliderControlRow* row) {
  return static_cast<FloatLabel*>(plainInput(row)->field()->content())->text().toStdString();
}

// The direct children of a stack, top to bottom.
inline std::vector<QWidget*> stacked(QWidget* stack) {
  std::vector<QWidget*> out;
  for (QWidget* child : stack->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisibleTo(stack)) out.push_back(child);
  std::stable_sort(out.begin(), out.end(), [&](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  return out;
}

inline bool isAuditioning() { return interactionTracker().get().isActive(auditioningInteraction()); }

// `widget` is drawn whole: at least its preferred width, inside its parent's
// box and inside `within` (a child is clipped at every ancestor's edge).
inline ::testing::AssertionResult isDrawnWhole(QWidget* widget, QWidget* within) {
  const QRect inParent = widget->geometry();
  const QRect inWithin(widget->mapTo(within, QPoint(0, 0)), widget->size());
  if (widget->width() < widget->sizeHint().width())
    return ::testing::AssertionFailure() << "narrower than it asks: " << widget->width() << " < "
                                         << widget->sizeHint().width();
  if (!widget->parentWidget()->rect().contains(inParent))
    return ::testing::AssertionFailure() << "runs past its parent: right edge " << inParent.right() << " of "
                                         << widget->parentWidget()->width();
  if (!within->rect().contains(inWithin))
    return ::testing::AssertionFailure() << "runs past the editor: right edge " << inWithin.right() << " of "
                                         << within->width();
  return ::testing::AssertionSuccess();
}

}  // namespace pelora::testing
