// The slider row of one balance adjustment: the editing controls' ranged row,
// or their range-mapped row where the adjustment moves on a scale of its own,
// labelled with the adjustment's name, with a context menu whose one item
// "Reset" writes the adjustment's default. The row is always enabled; the
// balance editor disables it through its container.
//
// What a row shows depends on the balance context: temperature and tint are
// kelvin numbers over 2000…20000 and −150…150 in the two RAW contexts and
// small offsets over −0.6…0.6 in the display context, and their defaults are
// the photo's as-shot values. So the row takes its default, range, mapping
// and number format from the balance model for the context as it reads now,
// and builds itself anew when a change of context changes any of them.
#pragma once

#include <QWidget>
#include <optional>

#include "BalanceModel/BalanceValues.h"
#include "EditorControls/ControlBinding.h"
#include "EditorControls/LabelInput.h"
#include "EditorControls/RangeMappedConfiguration.h"
#include "SharedState/Shared.h"

class QMenu;

namespace pelora {

class SliderControlRow;

class BalanceSlider final : public QWidget {
 public:
  // What a row of an adjustment takes from the balance model in a context.
  //
  //   adjustment  default            range (RAW / display)      scale of the slider    number
  //   exposure    per context (0)    −6…6                        linear                 0.00
  //   temperature as-shot            2000…20000 / −0.6…0.6       RAW: 1.5(x−5000)/(x+2500),
  //                                                              display: linear        RAW: kelvin, display: 0.00
  //   tint        as-shot            −150…150 / −0.6…0.6         linear                 RAW: kelvin, display: 0.00
  //   contrast    1                  0.1…2                       (19x−19)/(x+17)        0.00
  //   shadows     0                  −0.09…0.09                  x/0.09                 0.00
  //   highlights  0                  −1…1                        identity mapping       0.00
  //   saturation  per context (1)    0…2                         linear                 0.00
  //
  // Mapped scales run −1…1 and the number shows the stored value. Display
  // temperature and tint show two fraction digits: as kelvin numbers 0.3
  // would read "0" and a typed fraction would be lost.
  struct Parameters {
    double defaultValue = 0;
    ClosedRange range;
    std::optional<RangeMappedConfiguration> rangeMappedConfiguration;
    SliderLabelInputFormat valueFormat;

    static Parameters make(BalanceID id, const BalanceContext& context);
  };

  // The context menu of a row: one item, "Reset", that writes `defaultValue`
  // through `value`. It opens on a right click anywhere on its content.
  class Modifier final : public QObject {
   public:
    // Belongs to `content`.
    Modifier(QWidget* content, ControlBinding<double> value, double defaultValue);

    // The menu as it opens; the caller owns it.
    QMenu* makeContextMenu(QWidget* parent = nullptr) const;
    double defaultValue() const { return defaultValue_; }

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    ControlBinding<double> value_;
    double defaultValue_;
  };

  BalanceSlider(ControlBinding<double> value, BalanceID id, SharedReader<BalanceContext> balanceContext,
                QWidget* parent = nullptr);
  ~BalanceSlider() override;

  BalanceID id() const { return id_; }
  // The context as last read.
  const BalanceContext& context() const { return context_; }
  const Parameters& parameters() const { return parameters_; }
  SliderControlRow* row() const { return row_; }
  Modifier* modifier() const { return modifier_; }

 private:
  void build();
  void contextChanged(const BalanceContext& context);

  ControlBinding<double> value_;
  BalanceID id_;
  SharedReader<BalanceContext> balanceContext_;
  BalanceContext context_;
  Parameters parameters_;
  SliderControlRow* row_ = nullptr;
  Modifier* modifier_ = nullptr;
  SharedSubscription observation_;
};

}  // namespace pelora
