/*
 * Lays out the rows that hold a label, a slider and an optional value, stacked or inline, and
 * lines up the label columns of inline rows. A collector object attached to a group widget gathers
 * the string labels of the rows below it, picks the longest and writes it to the style
 * environment. Each inline row reads that text back and reserves its width in the label area.
 * Changes of labels or of the widget tree only schedule a collection, which runs later from the
 * event loop; style and alignment setters write the environment first and then have the rows read
 * it again.
 */
#include "EditorControls/SliderControl.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTextBoundaryFinder>
#include <functional>
#include <typeinfo>

#include "PeloraStyles/Drawing.h"

namespace pelora {

// The type must match exactly: a subclass of QLabel is taken as a view, so nothing here treats it
// as plain text. `content` must not be null, as typeid of a dereferenced null pointer throws.
SliderControlLabel SliderControlLabel::fromContent(QWidget* content) {
  if (typeid(*content) == typeid(QLabel)) return text(static_cast<QLabel*>(content));
  return view(content);
}

// Only labels given as strings have a text here, so label widgets and views never count towards
// the longest label.
std::optional<QString> SliderControlLabel::string() const {
  if (const auto* s = std::get_if<String>(&content)) return s->text;
  return std::nullopt;
}

namespace {

// The rows below `widget`, in the order of the widget tree. (The row types
// carry no meta-object of their own, so Qt's typed search cannot tell them.)
std::vector<SliderControlRow*> rowsBelow(QWidget* widget) {
  std::vector<SliderControlRow*> rows;
  // The search covers all depths but not `widget` itself, which is why relayOutRows checks that
  // one separately.
  for (QWidget* child : widget->findChildren<QWidget*>())
    if (auto* row = dynamic_cast<SliderControlRow*>(child)) rows.push_back(row);
  return rows;
}

// Looks at direct children only, because a collector is made as a child of the group it serves;
// finding one keeps the setters from adding a second.
InlineSliderPlaceholderPreference* preferenceOf(QWidget* widget) {
  for (QObject* child : widget->children())
    if (auto* preference = dynamic_cast<InlineSliderPlaceholderPreference*>(child)) return preference;
  return nullptr;
}

void relayOutRows(QWidget* widget) {
  if (auto* row = dynamic_cast<SliderControlRow*>(widget)) row->environmentChanged();
  for (SliderControlRow* row : rowsBelow(widget)) row->environmentChanged();
}

// Characters as a reader counts them: grapheme clusters.
qsizetype characterCount(const QString& text) {
  // An "e" followed by a combining accent is two QChars but counts as 1; an empty text counts as
  // 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

}  // namespace

void sliderControlStyle(QWidget* widget, SliderControlStyle style) {
  // The rows read the style back from the environment, so it has to be written before they are
  // laid out again.
  environment::set<SliderControlStyleKey>(widget, std::move(style));
  relayOutRows(widget);
}

void inlineSliderAlignment(QWidget* widget, Qt::Alignment alignment) {
  environment::set<InlineSliderAlignmentKey>(widget, alignment);
  relayOutRows(widget);
}

void inlineSliderControlStyle(QWidget* widget, Qt::Alignment alignment) {
  // Written without a layout pass of its own: the alignment call below has the rows read both
  // values at once.
  environment::set<SliderControlStyleKey>(widget, SliderControlStyle::inlineStyle());
  inlineSliderAlignment(widget, alignment);
  // Owned by the widget through Qt's parent link. Its constructor collects at once, so rows
  // already present are served before this returns.
  if (!preferenceOf(widget)) new InlineSliderPlaceholderPreference(widget);
}

void inlineCompactSliderControlStyle(QWidget* widget, Qt::Alignment alignment) {
  environment::set<SliderControlStyleKey>(widget, SliderControlStyle::inlineCompact());
  inlineSliderAlignment(widget, alignment);
  if (!preferenceOf(widget)) new InlineSliderPlaceholderPreference(widget);
}

// MARK: - Collecting the longest label

InlineSliderPlaceholderPreference::InlineSliderPlaceholderPreference(QWidget* widget)
    : QObject(widget), widget_(widget) {
  // Child events go to the direct parent only, hence a filter on every widget of the subtree and
  // not just on the top one.
  watch(widget);
  collect();
}

void InlineSliderPlaceholderPreference::watch(QObject* object) {
  // Qt moves a filter that is installed again rather than doubling it, so walking the same widget
  // twice is harmless.
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) watch(child);
}

bool InlineSliderPlaceholderPreference::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) {
      // The added widget may bring a subtree along, which is watched too. Whether it is a row
      // cannot be asked yet, since its constructor may still be running.
      if (event->type() == QEvent::ChildAdded) watch(child);
      schedule();
    }
  }
  return QObject::eventFilter(watched, event);
}

// Starts at the widget itself and goes on past the first collector, so nested groups are all told.
void InlineSliderPlaceholderPreference::labelsChanged(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* preference = preferenceOf(w)) preference->schedule();
}

void InlineSliderPlaceholderPreference::schedule() {
  // A widget being added is not made yet, one being removed not gone yet:
  // collect once the current turn of the event loop is over.
  if (scheduled_) return;
  // Adding twenty rows in one turn queues a single collection. With `this` as the context object,
  // Qt drops the call if the collector is destroyed first.
  scheduled_ = true;
  QMetaObject::invokeMethod(this, [this] { collect(); }, Qt::QueuedConnection);
}

std::optional<QString> InlineSliderPlaceholderPreference::longest(const std::vector<QString>& labels) {
  std::optional<QString> result;
  // Starting below zero lets an empty label win over no label at all. The strict comparison keeps
  // the first of equals: of "Hue", "Tint" and "Glow" it returns "Tint". Without labels the result
  // is nullopt.
  qsizetype length = -1;
  for (const QString& label : labels) {
    const qsizetype count = characterCount(label);
    if (count > length) {
      result = label;
      length = count;
    }
  }
  return result;
}

void InlineSliderPlaceholderPreference::collect() {
  // Cleared before the rows are laid out, so that a change they cause can schedule another
  // collection.
  scheduled_ = false;
  std::vector<QString> labels;
  for (SliderControlRow* row : rowsBelow(widget_))
    if (auto text = row->label().string()) labels.push_back(*text);
  // Only a change of the collected labels goes further.
  if (hasCollected_ && labels == collected_) return;
  // Without this flag a first collection that finds no labels would equal the empty initial list
  // and return before writing the key.
  hasCollected_ = true;
  collected_ = std::move(labels);
  longest_ = longest(collected_);
  environment::set<InlineSliderPlaceholderKey>(widget_, longest_);
  relayOutRows(widget_);
}

// MARK: - The row

// The label's place: in inline rows an overlay of the hidden placeholder and
// the label, so the column is as wide as the wider of the two.
class SliderControlRow::LabelArea final : public QWidget {
 public:
  explicit LabelArea(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
  }

  // Deleting a layout item leaves its widget alive; replaceLabel disposes of the old label.
  void setLabel(QWidget* label) {
    while (layout_->count() > 0) delete layout_->takeAt(0);
    layout_->addWidget(label);
    applyAlignment();
  }
  void setPlaceholder(const QString& placeholder, Qt::Alignment alignment) {
    if (placeholder == placeholder_ && alignment == alignment_) return;
    placeholder_ = placeholder;
    alignment_ = alignment;
    applyAlignment();
    // The size hint depends on the placeholder, which the surrounding layout cannot notice without
    // being told.
    updateGeometry();
  }
  QString placeholderText() const { return placeholder_; }
  // The placeholder is measured, never drawn, in the font that the row sets on this area.
  int placeholderWidth() const { return placeholder_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(placeholder_); }

  QSize sizeHint() const override {
    QSize size = QWidget::sizeHint();
    // A label 40 wide beside a placeholder 90 wide gives a column of 90. The longest label is
    // chosen by characters, so a label with wide letters can still exceed it and then sets its own
    // width.
    return {std::max(size.width(), placeholderWidth()), size.height()};
  }
  QSize minimumSizeHint() const override {
    // The same lower bound applies here, so a narrow row does not squeeze the column below the
    // placeholder.
    QSize size = QWidget::minimumSizeHint();
    return {std::max(size.width(), placeholderWidth()), size.height()};
  }

 private:
  void applyAlignment() {
    if (layout_->count() > 0) layout_->setAlignment(layout_->itemAt(0)->widget(), alignment_ | Qt::AlignVCenter);
  }

  QHBoxLayout* layout_;
  QString placeholder_;
  Qt::Alignment alignment_ = Qt::AlignLeading;
};

SliderControlRow::SliderControlRow(SliderControlLabel label, bool isEnabled, QWidget* value, QWidget* control,
                                     QWidget* parent)
    : QWidget(parent), label_(std::move(label)), isEnabled_(isEnabled), value_(value), control_(control) {
  const QFont font = systemFont(fontSize, QFont::Light);
  labelArea_ = new LabelArea(this);
  labelArea_->setFont(font);
  // Lets the row's eventFilter see double clicks on the label area, which reset the slider.
  labelArea_->installEventFilter(this);
  controlRow_ = new QWidget(this);
  controlRow_->setFont(font);
  auto* rowLayout = new QHBoxLayout(controlRow_);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(controlRowSpacing);
  // The slider draws no label of its own.
  backport(control_).labelsVisibility(LabelsVisibility::hidden);
  // The stretch of 1 gives spare width to the slider; the value keeps its own size.
  rowLayout->addWidget(control_, 1, Qt::AlignVCenter);
  if (value_) rowLayout->addWidget(value_, 0, Qt::AlignVCenter);
  labelEmphasis_ = new ForegroundStyleModifier(labelArea_, isEnabled_);
  valueEmphasis_ = new ForegroundStyleModifier(controlRow_, isEnabled_);
  // Needs labelArea_, which becomes the parent of the label widget.
  replaceLabel(label_);
  setEnabled(isEnabled_);
  layOut();
}

SliderControlRow::~SliderControlRow() {
  // The groups above collect again once this row is gone.
  InlineSliderPlaceholderPreference::labelsChanged(this);
}

void SliderControlRow::setRowEnabled(bool isEnabled) {
  // Has to be stored before valueChanged below, which reads it.
  isEnabled_ = isEnabled;
  setEnabled(isEnabled);
  labelEmphasis_->setPrimary(isEnabled);
  valueChanged();
}

// The row takes over the widget inside `label`, which must not be null, and deletes the one it
// replaces.
void SliderControlRow::replaceLabel(SliderControlLabel label) {
  QWidget* old = labelWidget_;
  label_ = std::move(label);
  labelWidget_ = std::visit(
      [this](auto& content) -> QWidget* {
        using C = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<C, SliderControlLabel::String>) {
          auto* text = new QLabel(content.text, labelArea_);
          // Keeps QLabel from guessing rich text, so a label containing tags is shown literally.
          text->setTextFormat(Qt::PlainText);
          return text;
        } else if constexpr (std::is_same_v<C, SliderControlLabel::Text>) {
          return content.label;
        } else {
          return content.view;
        }
      },
      label_.content);
  labelWidget_->setParent(labelArea_);
  labelArea_->setLabel(labelWidget_);
  // Qt hides a widget when its parent is set, so it has to be shown again.
  labelWidget_->show();
  // The same widget may be passed again and must then survive.
  if (old && old != labelWidget_) delete old;
  InlineSliderPlaceholderPreference::labelsChanged(this);
}

QWidget* SliderControlRow::labelArea() const { return labelArea_; }
int SliderControlRow::labelColumnWidth() const { return labelArea_->sizeHint().width(); }

// Stacked rows reserve nothing. Otherwise the style's own placeholder wins over the group's
// longest label, and with neither the text is empty and adds no width.
QString SliderControlRow::placeholder() const {
  if (!style_.isInline()) return {};
  if (style_.placeholder) return *style_.placeholder;
  return styleEnvironment(this).value<InlineSliderPlaceholderKey>().value_or(QString());
}

// The value is emphasised only while the row is enabled and its value is modified.
void SliderControlRow::valueChanged() { valueEmphasis_->setPrimary(isEnabled_ && isModified()); }

void SliderControlRow::environmentChanged() {
  const SliderControlStyle style = styleEnvironment(this).value<SliderControlStyleKey>();
  if (!isLaidOut_ || !(style == style_)) {
    // Stored first, because layOut and placeholder() both read style_.
    style_ = style;
    layOut();
  }
  const Qt::Alignment alignment =
      style_.isInline() ? styleEnvironment(this).value<InlineSliderAlignmentKey>() : Qt::AlignLeading;
  // Done even when the style is unchanged, since the longest label or the alignment may have
  // changed; equal values return early.
  labelArea_->setPlaceholder(placeholder(), alignment);
}

void SliderControlRow::layOut() {
  isLaidOut_ = true;
  // Qt does not accept a second layout on a widget that still has one. Deleting the old one keeps
  // the label area and control row, which are children of the row.
  delete layout();
  QBoxLayout* outer = nullptr;
  if (style_.isInline()) {
    outer = new QHBoxLayout(this);
    outer->setSpacing(inlineSpacing);
    outer->addWidget(labelArea_, 0, Qt::AlignVCenter);
    outer->addWidget(controlRow_, 1, Qt::AlignVCenter);
  } else {
    outer = new QVBoxLayout(this);
    outer->setSpacing(stackedSpacing);
    outer->addWidget(labelArea_, 0, Qt::AlignLeading);
    outer->addWidget(controlRow_);
  }
  outer->setContentsMargins(0, 0, 0, 0);
  // The compact inline style hides the value widget without removing it, so another style can
  // bring it back.
  if (value_) value_->setVisible(style_.kind != SliderControlStyle::Kind::inlineCompact);
}

bool SliderControlRow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    // The environment comes from the ancestors, so a row made before it was placed in its group
    // picks up the group's style here.
    case QEvent::ParentChange: environmentChanged(); break;
    default: break;
  }
  return QWidget::event(event);
}

bool SliderControlRow::eventFilter(QObject* watched, QEvent* event) {
  // A double click the label itself leaves (the audition press takes the
  // mouse while it is live) reaches the label's area.
  if (watched == labelArea_ && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
    // isEnabled() is also false when an ancestor is disabled, so such a row does not reset.
    // Returning true stops the event from going further.
    reset();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora

std::size_t std::hash<pelora::SliderControlStyle>::operator()(const pelora::SliderControlStyle& style) const noexcept {
  std::size_t seed = std::size_t(style.kind);
  auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  // Stacked styles hash by kind alone, whatever placeholder they carry. For the others, presence
  // is mixed in first and then the text, if there is one.
  if (style.kind != pelora::SliderControlStyle::Kind::stacked) {
    combine(style.placeholder ? 1 : 0);
    if (style.placeholder) combine(qHash(*style.placeholder));
  }
  return seed;
}
