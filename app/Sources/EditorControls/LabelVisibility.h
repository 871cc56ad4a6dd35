// Shared pieces of the control rows: hiding the labels that controls draw of
// their own (recorded in the style environment, so every control below
// agrees), and the emphasis of a row's texts by its enabled state.
#pragma once

#include <QObject>

#include "PeloraStyles/StyleEnvironment.h"

class QWidget;

namespace pelora {

enum class LabelsVisibility { automatic, hidden };

struct BackportLabelsVisibilityEnvironmentKey {
  using Value = LabelsVisibility;
  static Value defaultValue() { return LabelsVisibility::automatic; }
};

// Whether controls at `widget` show their own labels.
LabelsVisibility backportLabelsVisibility(const QWidget* widget);

// A control wrapped to set its labels' visibility for itself and below.
struct Backport {
  QWidget* content;
  // Applies `visibility` to `content` and answers it.
  QWidget* labelsVisibility(LabelsVisibility visibility) const;
};
inline Backport backport(QWidget* content) { return {content}; }

// The emphasis of a control's texts: the surroundings' primary level when
// enabled and primary, secondary when enabled and not, tertiary when the
// widget is disabled (whatever `isPrimary`). Lives on the widget and follows
// its enabled state.
class ForegroundStyleModifier final : public QObject {
 public:
  ForegroundStyleModifier(QWidget* widget, bool isPrimary);

  static HierarchicalLevel level(bool isEnabled, bool isPrimary);

  bool isPrimary() const { return isPrimary_; }
  void setPrimary(bool isPrimary);
  // The level the widget's texts are drawn in.
  HierarchicalLevel level() const { return applied_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply();

  QWidget* widget_;
  bool isPrimary_;
  HierarchicalLevel applied_ = HierarchicalLevel::primary;
  bool hasApplied_ = false;
};

}  // namespace pelora
