// The balance keys of the photo editor panel: for each of the seven
// adjustments a stacked pair of keys (the upper one steps up, the lower one
// down) under the current value and over a short name, in three groups
// spread across the panel (exposure, temperature, tint, contrast; shadows,
// highlights; saturation). Each key carries the key of the same step on the
// current keyboard layout. A pure view: it shows the values it is given and
// reports presses through its callbacks, never on its own. A held key
// repeats its step; a double click on a short name, or the pair's context
// menu item, resets that adjustment.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

#include "BalanceModel/BalanceValues.h"
#include "Concurrency/ObservationToken.h"

class QAction;
class QVariantAnimation;

namespace pelora {

class BalanceChicletButton;
class ChicletHeaderLabel;
class KeyboardLayoutModel;

// The value read-out above a pair: kelvin (`KelvinLabel`'s text) for
// temperature and tint of a RAW context, else two decimals, in 10-px text
// with digits of one width. A switch between the two forms slides 2 points
// with a fade; a new value rolls its changed digits in; both on the 0.5 s
// spring, at once without UI effects.
class BalanceValueView : public QWidget {
 public:
  explicit BalanceValueView(QWidget* parent = nullptr);
  void setValue(BalanceID id, const BalanceContext& context, double shownValue);
  QString text() const { return text_; }
  bool isKelvin() const { return isKelvin_; }
  void setActive(bool isActive);
  QColor color() const;
  // How far the last change has come, 0 to 1 (1 when settled).
  qreal transitionProgress() const { return progress_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static QString textFor(BalanceID id, const BalanceContext& context, double shownValue);

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_, previousText_;
  bool isKelvin_ = false, previousIsKelvin_ = false;
  bool rising_ = true;
  double value_ = 0;
  bool hasValue_ = false;
  bool isActive_ = false;
  qreal progress_ = 1;
  QVariantAnimation* animation_;
};

class BalanceButtonPair : public QWidget {
 public:
  struct Texts {
    QString label, upTooltip, downTooltip, resetLabel;
  };
  // The texts of an adjustment's pair ("Exp", "Increase Exposure", …).
  static Texts texts(BalanceID id);
  // What the read-out shows: the stored value, on the scale the develop
  // panel's rows show it, so one value reads the same wherever it is shown
  // (an unedited photo's contrast and saturation read 1.00 in both).
  static double shownValue(BalanceID id, const BalanceValues& values, const BalanceContext& context);
  // The read-out's help: for contrast, highlights, saturation and shadows
  // the stored value in full, which the read-out's two decimals may round
  // ("Shadows 0.005"); empty for the others.
  static QString valueHelp(BalanceID id, const BalanceValues& values);

  BalanceButtonPair(BalanceID id, std::function<void(BalanceID, BalanceDirection)> onStep,
                    std::function<void(BalanceID)> onReset, QWidget* parent = nullptr);
  void setValues(const BalanceValues& values, const BalanceContext& context);
  void setKeyLabels(const QString& up, const QString& down);

  BalanceID id() const { return id_; }
  BalanceValueView* valueView() const { return value_; }
  BalanceChicletButton* upButton() const { return up_; }
  BalanceChicletButton* downButton() const { return down_; }
  ChicletHeaderLabel* nameLabel() const { return name_; }
  QAction* resetAction() const { return reset_; }

 private:
  BalanceID id_;
  Texts texts_;
  BalanceValueView* value_;
  BalanceChicletButton* up_;
  BalanceChicletButton* down_;
  ChicletHeaderLabel* name_;
  QAction* reset_;
};

class BalanceButtonPanel : public QWidget {
 public:
  struct Callbacks {
    std::function<void(BalanceID, BalanceDirection)> onStep;
    std::function<void(BalanceID)> onReset;
  };

  // The pairs in display order.
  static constexpr std::array<BalanceID, 7> order{BalanceID::exposure, BalanceID::temperature, BalanceID::tint,
                                                  BalanceID::contrast,  BalanceID::shadows,     BalanceID::highlights,
                                                  BalanceID::saturation};

  // The key labels follow `keyboard` (the process's model by default).
  BalanceButtonPanel(BalanceValues values, BalanceContext context, BalanceConfigs configs, Callbacks callbacks,
                     QWidget* parent = nullptr);
  BalanceButtonPanel(BalanceValues values, BalanceContext context, BalanceConfigs configs, Callbacks callbacks,
                     KeyboardLayoutModel& keyboard, QWidget* parent = nullptr);
  ~BalanceButtonPanel() override;

  // Shows other values; calls nothing.
  void setContent(BalanceValues values, BalanceContext context, BalanceConfigs configs);
  const BalanceValues& values() const { return values_; }
  const BalanceContext& context() const { return context_; }
  const BalanceConfigs& configs() const { return configs_; }

  BalanceButtonPair* pair(BalanceID id) const;

 private:
  void relabel();

  BalanceValues values_;
  BalanceContext context_;
  BalanceConfigs configs_;
  Callbacks callbacks_;
  KeyboardLayoutModel& keyboard_;
  std::array<BalanceButtonPair*, 7> pairs_{};
  ObservationToken layoutChanges_;
};

}  // namespace pelora
