// The row of a picker control: the picker row of the editing controls,
// titled with the selection's text, whose menu lists the options by their
// text (the current one checked) and sends `currentValueChanged` with the
// chosen option's id; a double click on its label sends the default. The
// row is rebuilt when its title, its options, the enabled chain or the
// default change, and carries the control actions as its context menu.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Concurrency/ObservationToken.h"
#include "EditorControls/PickerControl.h"
#include "EditorPanelsFeature/Controls/ControlRowView.h"
#include "EditorPanelsFeature/Controls/PickerControlFeature.h"

namespace pelora {

// Adds one checkable entry per text; choosing entry i calls `choose(i)`.
// `checked` is the index of the entry shown as chosen, if any.
void fillPickerMenu(QMenu* menu, const std::vector<QString>& texts, std::optional<std::size_t> checked,
                    const std::function<void(std::size_t)>& choose);

template <class C, class V>
class PickerControlView final : public ControlRowView {
 public:
  using Feature = PickerControlFeature<C, V>;
  using State = typename Feature::State;
  using Action = typename Feature::Action;

  PickerControlView(StoreView<State, Action> store, std::function<QWidget*()> label, QWidget* parent = nullptr)
      : ControlRowView(controlRowActions<Feature>(store), parent), label_(std::move(label)) {
    auto binding = ControlBinding<V>::store(
        store, [](const State& s) { return s.currentValue(); },
        [](V value) { return Action(typename Feature::currentValueChanged{std::move(value)}); });
    observation_ = store.observe(
        [](const State& s) {
          return std::make_tuple(s.isEnabled(), s.currentValue(), s.defaultValue(), s.options);
        },
        [this, binding](const auto& facts) {
          const auto& [isEnabled, current, defaultValue, options] = facts;
          std::vector<QString> texts;
          std::optional<std::size_t> checked;
          std::string selection;
          for (std::size_t i = 0; i < options.size(); ++i) {
            texts.push_back(QString::fromStdString(options[i].text));
            if (!checked && options[i].id == current) {
              checked = i;
              selection = options[i].text;
            }
          }
          auto choose = [binding, options](std::size_t i) { binding.set(options[i].id); };
          setRow(new PickerControl<V>(
              binding, defaultValue, isEnabled, QString::fromStdString(selection), label_,
              [texts, checked, choose](QMenu* menu) { fillPickerMenu(menu, texts, checked, choose); }));
        });
  }

  PickerControl<V>* pickerRow() const { return static_cast<PickerControl<V>*>(row()); }

 private:
  std::function<QWidget*()> label_;
  ObservationToken observation_;
};

}  // namespace pelora
