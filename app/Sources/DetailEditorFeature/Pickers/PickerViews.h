// The menus of the layer stack's rows: the formation and input pickers,
// each a section of checkable entries in its row's menu, and the add-layer
// menu's two sections of tools. Each sends its feature's actions and reads
// nothing but the store.
#pragma once

#include <vector>

#include <QObject>

#include "Concurrency/ObservationToken.h"
#include "DetailEditorFeature/Pickers/AddLayerFeature.h"
#include "DetailEditorFeature/Pickers/FormationPickerFeature.h"
#include "DetailEditorFeature/Pickers/InputPickerFeature.h"
#include "FeatureStore/Store.h"

class QAction;
class QActionGroup;
class QMenu;

namespace pelora {

// A section `title` appended to a menu, holding one checkable entry per
// option in the options' order; the entry of the selection is checked.
class PickerSection : public QObject {
 public:
  struct Entry {
    QString title;
    bool isChecked = false;
  };
  PickerSection(QMenu* menu, const QString& title, std::function<void(std::size_t)> picked);
  void setEntries(const std::vector<Entry>& entries);
  // The section's entries now.
  std::vector<QAction*> entries() const { return entries_; }

 private:
  QMenu* menu_;
  QAction* end_;
  QActionGroup* group_;
  std::function<void(std::size_t)> picked_;
  std::vector<QAction*> entries_;
};

// "Image Formation": one entry per formation option, showing its title.
class FormationPickerView : public PickerSection {
 public:
  using Store = StoreView<FormationPickerFeature::State, FormationPickerFeature::Action>;
  FormationPickerView(Store store, QMenu* menu);

 private:
  Store store_;
  std::vector<FormationOption> options_;
  ObservationToken observation_;
};

// "RAW Processor": one entry per input option, showing its title.
class InputPickerView : public PickerSection {
 public:
  using Store = StoreView<InputPickerFeature::State, InputPickerFeature::Action>;
  InputPickerView(Store store, QMenu* menu);

 private:
  Store store_;
  std::vector<InputOption> options_;
  ObservationToken observation_;
};

// The add-layer menu's content: "Color" (Grading, Color Controls, Film
// Response, White Balance) and "Texture" (Diffusion, Grain, Halation,
// Sharpen, Vignette).
class AddLayerView : public QObject {
 public:
  using Store = StoreView<AddLayerFeature::State, AddLayerFeature::Action>;
  AddLayerView(Store store, QMenu* menu);
};

}  // namespace pelora
