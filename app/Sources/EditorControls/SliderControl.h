// The row of every slider of the editing panels: a label naming the setting,
// the slider and a view of its value, laid out stacked (label above), inline
// (label left of the slider, value right of it) or inline compact (no value
// view). The style comes from the style environment, set once by a panel for
// all rows below it; inline labels of a group share one column, as wide as
// the group's longest label. Label and value take their emphasis from the
// enabled state and whether the value differs from its default; the label is
// an audition handle, and a double click on it writes the default.
#pragma once

#include <QLabel>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/LabelControl.h"
#include "EditorControls/LabelVisibility.h"

class QBoxLayout;

namespace pelora {

struct SliderControlStyle {
  enum class Kind { inline_, inlineCompact, stacked };
  Kind kind = Kind::stacked;
  // The text whose width the inline label column reserves (inline cases).
  std::optional<QString> placeholder;

  static SliderControlStyle inlineStyle(std::optional<QString> placeholder = std::nullopt) {
    return {Kind::inline_, std::move(placeholder)};
  }
  static SliderControlStyle inlineCompact(std::optional<QString> placeholder = std::nullopt) {
    return {Kind::inlineCompact, std::move(placeholder)};
  }
  static SliderControlStyle stacked() { return {}; }

  bool isInline() const { return kind != Kind::stacked; }

  friend bool operator==(const SliderControlStyle& a, const SliderControlStyle& b) {
    if (a.kind != b.kind) return false;
    return a.kind == Kind::stacked || a.placeholder == b.placeholder;
  }
};

// What a row's label shows: a text drawn as it is (the only kind that takes
// part in the column of a group), a ready-made text label, or any widget.
struct SliderControlLabel {
  struct String {
    QString text;
  };
  struct Text {
    QLabel* label;
  };
  struct View {
    QWidget* view;
  };
  std::variant<String, Text, View> content;

  static SliderControlLabel string(QString text) { return {String{std::move(text)}}; }
  static SliderControlLabel text(QLabel* label) { return {Text{label}}; }
  static SliderControlLabel view(QWidget* view) { return {View{view}}; }
  // A label from a built widget: `text` when it is exactly a QLabel, else
  // `view`.
  static SliderControlLabel fromContent(QWidget* content);

  // The text that takes part in column alignment.
  std::optional<QString> string() const;
};

struct SliderControlStyleKey {
  using Value = SliderControlStyle;
  static Value defaultValue() { return SliderControlStyle::stacked(); }
};
struct InlineSliderAlignmentKey {
  using Value = Qt::Alignment;
  static Value defaultValue() { return Qt::AlignLeading; }
};
struct InlineSliderPlaceholderKey {
  using Value = std::optional<QString>;
  static Value defaultValue() { return std::nullopt; }
};

// Setters for `widget` and everything inside it; rows below re-lay out.
void sliderControlStyle(QWidget* widget, SliderControlStyle style);
void inlineSliderAlignment(QWidget* widget, Qt::Alignment alignment);
// `inline` without placeholder and the alignment, with the longest label of
// the rows below shared as every inline row's placeholder.
void inlineSliderControlStyle(QWidget* widget, Qt::Alignment alignment = Qt::AlignLeading);
void inlineCompactSliderControlStyle(QWidget* widget, Qt::Alignment alignment = Qt::AlignLeading);

// Collects the `string` labels of the rows below its widget, in the order of
// the widget tree, and sets the one with most characters (the earlier one of
// equal length) as the widget's `InlineSliderPlaceholderKey`. Recollects,
// after the event loop's current turn, whenever a widget is added or removed
// below or a row is relabelled.
class InlineSliderPlaceholderPreference final : public QObject {
 public:
  explicit InlineSliderPlaceholderPreference(QWidget* widget);

  const std::optional<QString>& longestPlaceholder() const { return longest_; }
  // Asks the preferences above `widget` to collect again.
  static void labelsChanged(QWidget* widget);
  // The longest of `labels` by characters; the earlier wins a tie.
  static std::optional<QString> longest(const std::vector<QString>& labels);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QObject* object);
  void schedule();
  void collect();

  QWidget* widget_;
  std::optional<QString> longest_;
  std::vector<QString> collected_;
  bool hasCollected_ = false;
  bool scheduled_ = false;
};

// The part of a row that does not depend on the value's type.
class SliderControlRow : public QWidget {
 public:
  static constexpr int stackedSpacing = 4;
  static constexpr int inlineSpacing = 6;
  static constexpr int controlRowSpacing = 2;
  static constexpr qreal fontSize = 11;

  const SliderControlLabel& label() const { return label_; }
  QWidget* labelWidget() const { return labelWidget_; }
  QWidget* labelArea() const;
  // The width the label column asks for.
  int labelColumnWidth() const;
  QWidget* controlRow() const { return controlRow_; }
  QWidget* valueView() const { return value_; }
  QWidget* control() const { return control_; }
  bool isRowEnabled() const { return isEnabled_; }
  void setRowEnabled(bool isEnabled);

  // The style in effect, as last read from the environment.
  const SliderControlStyle& style() const { return style_; }
  // The placeholder the label column reserves: the style's own, else the
  // environment's, else empty (always empty when stacked).
  QString placeholder() const;
  HierarchicalLevel labelLevel() const { return labelEmphasis_->level(); }
  HierarchicalLevel valueLevel() const { return valueEmphasis_->level(); }

  // Reads the style and placeholder again and lays out anew if needed.
  void environmentChanged();

  ~SliderControlRow() override;

  virtual bool isModified() const = 0;
  // Writes the default value.
  virtual void reset() = 0;

 protected:
  SliderControlRow(SliderControlLabel label, bool isEnabled, QWidget* value, QWidget* control, QWidget* parent);

  // Takes a new label; the caller attaches the audition handle to it.
  void replaceLabel(SliderControlLabel label);
  void valueChanged();
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class LabelArea;
  void layOut();

  SliderControlLabel label_;
  bool isEnabled_;
  QWidget* value_;
  QWidget* control_;
  QWidget* labelWidget_ = nullptr;
  LabelArea* labelArea_;
  QWidget* controlRow_;
  ForegroundStyleModifier* labelEmphasis_;
  ForegroundStyleModifier* valueEmphasis_;
  SliderControlStyle style_;
  bool isLaidOut_ = false;
};

template <class T>
class SliderControl : public SliderControlRow {
 public:
  SliderControl(SliderControlLabel label, ControlBinding<T> currentValue, T defaultValue, bool isEnabled,
                QWidget* value, QWidget* control, QWidget* parent = nullptr)
      : SliderControlRow(std::move(label), isEnabled, value, control, parent),
        currentValue_(std::move(currentValue)),
        defaultValue_(std::move(defaultValue)) {
    attachAuditioning();
    observation_ = currentValue_.observeChanges([this] { valueChanged(); });
    valueChanged();
  }
  // A row labelled with a text drawn as it is.
  SliderControl(const QString& title, ControlBinding<T> currentValue, T defaultValue, bool isEnabled, QWidget* value,
                QWidget* control, QWidget* parent = nullptr)
      : SliderControl(SliderControlLabel::string(title), std::move(currentValue), std::move(defaultValue), isEnabled,
                      value, control, parent) {}

  const ControlBinding<T>& currentValue() const { return currentValue_; }
  const T& defaultValue() const { return defaultValue_; }
  LabelControlModifier<T>* auditioning() const { return auditioning_; }

  bool isModified() const override { return !(currentValue_.get() == defaultValue_); }
  void reset() override { currentValue_.set(defaultValue_); }

  void setLabel(SliderControlLabel label) {
    delete auditioning_;
    auditioning_ = nullptr;
    replaceLabel(std::move(label));
    attachAuditioning();
  }

 private:
  void attachAuditioning() {
    auditioning_ = new LabelControlModifier<T>(labelWidget(), currentValue_, defaultValue_);
  }

  ControlBinding<T> currentValue_;
  T defaultValue_;
  LabelControlModifier<T>* auditioning_ = nullptr;
  ObservationToken observation_;
};

}  // namespace pelora

template <>
struct std::hash<pelora::SliderControlStyle> {
  std::size_t operator()(const pelora::SliderControlStyle& style) const noexcept;
};
