// The keyboard pane: the number-row choice with the key table of the chosen
// mode, and the two choices of what a repeated assignment does. Every choice
// is sent as its action; the radio buttons show the shared values, also
// when they are written elsewhere.
#pragma once

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/KeyboardSettingsFeature.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace pelora {

class KeyboardSettingsView final : public QWidget {
 public:
  using View = StoreView<KeyboardSettingsFeature::State, KeyboardSettingsFeature::Action>;
  explicit KeyboardSettingsView(View store, QWidget* parent = nullptr);

  // The radio button titled `title` of the group "numberRow", "rating" or "look".
  QAbstractButton* option(const QString& group, const QString& title) const;
  // The key table and its note, at most 400 wide.
  QWidget* description() const { return description_; }
  QLabel* note() const { return note_; }
  // The key table's cells, stars, no stars, looks, base look, as plain text.
  QStringList tableCells() const;

 private:
  void showMode(NumberRowMode mode);

  View store_;
  QButtonGroup* numberRow_;
  QButtonGroup* rating_;
  QButtonGroup* look_;
  QWidget* description_;
  QLabel* cells_[4] = {};
  QLabel* note_;
  ObservationToken tokens_[3];
};

}  // namespace pelora
