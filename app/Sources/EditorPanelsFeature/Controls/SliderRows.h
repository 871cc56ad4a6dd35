// The slider rows the tool editors build from their stores: one slider of
// the editor's state, read and sent through the editor's store, with a
// label in the shared label column of inline rows and, for channels, their
// colours.
#pragma once

#include <QString>
#include <QWidget>
#include <utility>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

// A translated label drawn as a plain string, so that it takes part in the
// shared label column of inline rows.
inline SliderControlLabel localizedStringLabel(const char* key) {
  return SliderControlLabel::string(QString::fromStdString(localizedText(key)));
}

// The row of the slider at `state` of an editor's state, its actions sent
// through `action`. `Setting` names the slider's setting.
template <class Setting, class Store, class State, class Case>
QWidget* sliderRow(const Store& store, typename SliderControlFeature<Control<Setting>>::State State::*state,
                   typename SliderControlFeature<Control<Setting>>::Action Case::*action, SliderControlLabel label) {
  return sliderView<Control<Setting>>(store, state, action, std::move(label));
}

// The same, labelled with the translation of `key`.
template <class Setting, class Store, class State, class Case>
QWidget* sliderRow(const Store& store, typename SliderControlFeature<Control<Setting>>::State State::*state,
                   typename SliderControlFeature<Control<Setting>>::Action Case::*action, const char* key) {
  return sliderRow<Setting>(store, state, action, localizedStringLabel(key));
}

// The same, in the colours of `scheme`.
template <class Setting, class Store, class State, class Case>
QWidget* sliderRow(const Store& store, typename SliderControlFeature<Control<Setting>>::State State::*state,
                   typename SliderControlFeature<Control<Setting>>::Action Case::*action, const char* key,
                   SliderColorScheme scheme) {
  QWidget* row = sliderRow<Setting>(store, state, action, key);
  sliderColorScheme(row, std::move(scheme));
  return row;
}

// One channel's row: its letter, untranslated, and its channel's colours.
template <class Setting, class Store, class State, class Case>
QWidget* channelRow(const Store& store, typename SliderControlFeature<Control<Setting>>::State State::*state,
                    typename SliderControlFeature<Control<Setting>>::Action Case::*action, const char* letter,
                    SliderColorScheme scheme) {
  QWidget* row = sliderRow<Setting>(store, state, action, SliderControlLabel::string(QString::fromLatin1(letter)));
  sliderColorScheme(row, std::move(scheme));
  return row;
}

// `widget` with its slider rows laid out inline, labels leading.
template <class W>
W* inlineStyle(W* widget) {
  inlineSliderControlStyle(widget, Qt::AlignLeading);
  return widget;
}

}  // namespace pelora
