// The grid, develop and crop buttons at the leading end of the toolbar, and
// the "Before Edits" pill shown while an audition runs. Both only report
// clicks through the closures they are given.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "AuditionModel/Audition.h"
#include "PeloraStyles/Drawing.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "XKBKeyboard/KeyboardLayout.h"

namespace pelora {

// The symbol, its size and weight, and the tooltip title of a mode's button.
struct ModeButtonLook {
  Symbol symbol;
  qreal pointSize;
  QFont::Weight weight;
  QString title;
};
ModeButtonLook modeButtonLook(ProjectMode mode);
// "Grid – ⎋", "Develop – ⏎", "View – Space"; crop: "Crop – " and the label
// of the K key position on the active layout, or "Crop" alone.
QString modeButtonHelp(ProjectMode mode, const KeyboardLayout& layout);

class ToolbarModeButton : public HoverButton {
 public:
  ToolbarModeButton(ProjectMode item, std::function<void(ProjectMode)> action, QWidget* parent = nullptr);
  ProjectMode item() const { return item_; }
  bool isSelected() const { return isSelected_; }
  void setSelected(bool selected);
  // Selected 1.0, else 0.8; times 0.8 while pressed (0.64 for an unselected
  // pressed button).
  qreal labelOpacity() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void updateHelp();
  ProjectMode item_;
  bool isSelected_ = false;
};

// The three mode buttons side by side, the current mode's lit; in single
// mode none is.
class ToolbarModesView : public QWidget {
 public:
  ToolbarModesView(std::function<void(ProjectMode)> action, QWidget* parent = nullptr);
  void setSelection(ProjectMode mode);
  ToolbarModeButton* button(ProjectMode mode) const;

 private:
  std::array<ToolbarModeButton*, 3> buttons_{};
};

// The "Before Edits" pill: hidden without an audition; the cross shows only
// for an audition toggled on, which a click ends just as it ends a held one.
class AuditioningView : public HoverButton {
 public:
  AuditioningView(std::function<void()> clearAction, QWidget* parent = nullptr);
  void setAudition(std::optional<Audition> audition);
  const std::optional<Audition>& audition() const { return audition_; }
  bool showsCloseMark() const { return audition_ && audition_->trigger == AuditionTrigger::toggle; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<Audition> audition_;
};

}  // namespace pelora
