/*
 * Stores label visibility in the style environment and keeps a widget's foreground level matched
 * to its enabled state. Construction, setPrimary() and enabled changes all lead to apply(), which
 * after its first call writes a level only when it differs from the last one applied.
 */
#include "EditorControls/LabelVisibility.h"

#include <QEvent>
#include <QWidget>

namespace pelora {

LabelsVisibility backportLabelsVisibility(const QWidget* widget) {
  return styleEnvironment(widget).value<BackportLabelsVisibilityEnvironmentKey>();
}

QWidget* Backport::labelsVisibility(LabelsVisibility visibility) const {
  environment::set<BackportLabelsVisibilityEnvironmentKey>(content, visibility);
  return content;
}

ForegroundStyleModifier::ForegroundStyleModifier(QWidget* widget, bool isPrimary)
    : QObject(widget), widget_(widget), isPrimary_(isPrimary) {
  widget->installEventFilter(this);
  apply();
}

HierarchicalLevel ForegroundStyleModifier::level(bool isEnabled, bool isPrimary) {
  if (!isEnabled) return HierarchicalLevel::tertiary;
  return isPrimary ? HierarchicalLevel::primary : HierarchicalLevel::secondary;
}

void ForegroundStyleModifier::setPrimary(bool isPrimary) {
  if (isPrimary_ == isPrimary) return;
  isPrimary_ = isPrimary;
  // On a disabled widget the level stays tertiary, so this writes nothing; the new flag shows once
  // the widget is enabled.
  apply();
}

bool ForegroundStyleModifier::eventFilter(QObject* watched, QEvent* event) {
  // Qt also sends this event when a change to an ancestor enables or disables the widget.
  if (watched == widget_ && event->type() == QEvent::EnabledChange) apply();
  return QObject::eventFilter(watched, event);
}

void ForegroundStyleModifier::apply() {
  const HierarchicalLevel next = level(widget_->isEnabled(), isPrimary_);
  // The first call always applies: the widget may carry another setting.
  if (next == applied_ && hasApplied_) return;
  applied_ = next;
  hasApplied_ = true;
  hierarchicalForegroundStyle(widget_, next);
}

}  // namespace pelora
