/*
 * Turns slider actions and the shared end-of-tracking notice into binding writes and one begin and
 * end report per edit.
 */
#include "EditorControls/ResettableSliderRepresentable.h"

namespace pelora {

std::shared_ptr<ResettableSliderCoordinator> ResettableSliderCoordinator::make(
    ControlBinding<double> value, std::function<void(bool)> onEditingChanged) {
  std::shared_ptr<ResettableSliderCoordinator> coordinator(
      new ResettableSliderCoordinator(std::move(value), std::move(onEditingChanged)));
  // The observer list keeps this function, so a strong capture would keep the coordinator alive
  // through its own subscription.
  std::weak_ptr<ResettableSliderCoordinator> weak = coordinator;
  coordinator->subscription = observeDidEndContinuousTracking([weak](ResettableSliderWidget&) {
    if (auto strong = weak.lock()) strong->endEditing();
  });
  return coordinator;
}

void ResettableSliderCoordinator::changed(ResettableSliderWidget* sender) {
  if (!sender) return;
  // The value is written before the state is looked at, so an action that begins no edit still
  // reaches the binding.
  value.set(sender->doubleValue());
  if (isEndingEditing) {
    isEndingEditing = false;
    return;
  }
  if (!isEditing) {
    isEditing = true;
    if (onEditingChanged) onEditingChanged(true);
  }
}

void ResettableSliderCoordinator::endEditing() {
  if (!isEditing) return;
  if (onEditingChanged) onEditingChanged(false);
  isEditing = false;
  isEndingEditing = true;
}

}  // namespace pelora
