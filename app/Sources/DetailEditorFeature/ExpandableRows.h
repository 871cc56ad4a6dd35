// Rows that open a detail area: the expandable row (a header and its detail
// on one chicklet), the content of a parent row with its chevron, the
// chevron itself, and the two row modifiers (toggle on a tap; indent a
// child row).
//
// None of them owns the flag: the owner shows it with `setExpanded` and
// receives every change the row asks for through the write it hands in
// (always the negation of the flag shown). The write is their only effect.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "DetailEditorFeature/ChickletRows.h"

namespace pelora {

using FlagWrite = std::function<void(bool)>;

// The chevron: "chevron.right" (leading) or "chevron.left" (trailing) at 9
// points, medium, turned 90° towards down while open; never takes focus.
class ExpansionButton : public QAbstractButton {
 public:
  ExpansionButton(bool isLeading, bool isExpanded, FlagWrite write, QWidget* parent = nullptr);

  void setExpanded(bool isExpanded);
  bool isExpanded() const { return isExpanded_; }
  bool isLeading() const { return isLeading_; }
  // Clockwise degrees the chevron is turned now: 0 closed; open, 90 for a
  // leading and -90 for a trailing button.
  double turn() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isLeading_;
  bool isExpanded_;
  FlagWrite write_;
};

// A parent row's content, 6 apart: the chevron, the content and a spacer
// (leading), or the content, a spacer and the chevron (trailing).
class ParentRowContent : public QWidget {
 public:
  ParentRowContent(bool isLeading, bool isExpanded, FlagWrite write, QWidget* content, QWidget* parent = nullptr);
  void setExpanded(bool isExpanded) { button_->setExpanded(isExpanded); }
  ExpansionButton* expansionButton() const { return button_; }

 private:
  ExpansionButton* button_;
};

// A header above its detail, spacing 0, on one continuous background of the
// row's chicklet style, rounded 6 at the outer corners; the header's shape
// is `topRoundedRect` while open. A click on the header that its own
// controls do not take asks for the negated flag. The detail is made when
// the row opens and destroyed when it closes; it reads the editor colour
// scheme `mid` when the row's style is `secondary`, `dark` otherwise, with
// the editor foreground levels. No animation of its own.
class ExpandableRow : public QWidget {
 public:
  using DetailFactory = std::function<QWidget*()>;

  ExpandableRow(bool isExpanded, FlagWrite write, QWidget* header, DetailFactory makeDetail,
                QWidget* parent = nullptr);

  void setExpanded(bool isExpanded);
  bool isExpanded() const { return isExpanded_; }
  QWidget* header() const { return header_; }
  // None while closed.
  QWidget* detail() const { return detail_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyDetailScheme();

  bool isExpanded_ = false;
  FlagWrite write_;
  QWidget* header_;
  DetailFactory makeDetail_;
  QWidget* detail_ = nullptr;
  bool pressedOnHeader_ = false;
};

// The parent-row modifier: a single click anywhere on `row` (that its own
// controls do not take) calls `toggle`, which writes the negated flag.
void installParentRowToggle(QWidget* row, std::function<void()> toggle);

// The child-row modifier: a leading padding of 8 when inset, 0 otherwise.
void setChildRowInset(QWidget* row, bool isInset);

}  // namespace pelora
