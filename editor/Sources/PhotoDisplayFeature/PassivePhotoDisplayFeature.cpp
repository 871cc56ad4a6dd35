/*
 * Keeps a still picture in step with a shared photo. The task action starts an effect that turns
 * each value of the photo's change stream into an editableItemChanged action, and the reducer
 * answers by rebuilding the request and the display image. Construction and crop changes go
 * through the same update.
 */
#include "PhotoDisplayFeature/PassivePhotoDisplayFeature.h"

#include <stop_token>

#include "Concurrency/AsyncStream.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"

namespace pelora {

using PassiveDisplay = PassivePhotoDisplayFeature;

PassiveDisplay::State::State(SharedReader<std::optional<ResolvedPhoto>> editableItem, bool isCropEnabled)
    : editableItem(std::move(editableItem)),
      renderService(std::make_shared<PassiveRenderService>(DependencyValues::current())),
      audition(sharedAudition()),
      isCropEnabled_(isCropEnabled) {
  update(this->editableItem.get());
}

void PassiveDisplay::State::setCropEnabled(bool isCropEnabled) {
  isCropEnabled_ = isCropEnabled;
  update(editableItem.get());
}

void PassiveDisplay::State::update(const std::optional<ResolvedPhoto>& photo) {
  if (!photo || photo->isVolumeOffline || photo->isFileMissing) return;
  const auto config =
      makeRenderConfig(RenderConfig::CachingMode::minimum, *photo, isCropEnabled_, audition.get().has_value());
  if (!config) return;
  // The size follows the crop switch: the output size with the crop, the whole oriented photo
  // without it.
  const auto size = isCropEnabled_ ? config->outputSize() : config->orientedNativeSize();
  if (!size) return;
  if (!displayImage) displayImage.emplace(PassiveDisplayImage<PassivePhotoGenerator>{std::nullopt, *size});
  displayImage->orientedNativeSize = *size;
  // Set before generator() is called, which copies the request held at that moment.
  renderService->config = config;
  displayImage->generator = renderService->generator();
}

bool operator==(const PassiveDisplay::State& a, const PassiveDisplay::State& b) {
  return a.isCropEnabled_ == b.isCropEnabled_ && a.editableItem == b.editableItem &&
         *a.renderService == *b.renderService && a.displayImage == b.displayImage && a.audition == b.audition;
}

Effect<PassiveDisplay::Action> PassiveDisplay::reduce(State& state, const Action& action) const {
  if (std::holds_alternative<editableItemChanged>(action)) {
    // Reads the shared photo, not the action's item, so a delayed action still shows the current
    // value.
    state.update(state.editableItem.get());
    return Effect<Action>::none();
  }
  return Effect<Action>::run([item = state.editableItem](Send<Action> send, std::stop_token stop) {
    auto values = item.changes();
    // Declared after values, so it is destroyed first and the callback cannot reach a stream that
    // is gone.
    std::stop_callback ending(stop, [&values] { values.cancel(); });
    // The value at the start too: the photo may have changed since the state
    // was made, while nothing was shown; an unchanged one renders nothing new.
    while (auto value = values.next()) send(editableItemChanged{std::move(*value)});
  });
}

PELORA_ACTION_DEFINITION(PassivePhotoDisplayFeature)

}  // namespace pelora
