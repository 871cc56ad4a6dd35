// The open photo, large and interactive: it follows the current item and
// renders it through the render service whenever its record changes (every
// committed edit does), whenever an audition starts or ends, and whenever the
// display becomes active. Until a render arrives it shows what the render
// service already holds in memory or, for a photo not processed yet, its
// thumbnail. It also prepares the photo expected next. The parents create the
// state, hand it their shared values and call its operations when they switch
// photos; pan and zoom belong to the image model. A photo whose file its
// last render could not read as an image is rendered from scratch whenever
// it comes to be rendered again (the display becomes active, its record
// changes): the file may read now.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "AuditionModel/Audition.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ImageEngine/Image.h"
#include "ImageSource/ImageSource.h"
#include "InteractiveImageView/InteractiveImageModel.h"
#include "PhotoDisplayFeature/ActiveRenderService.h"
#include "PhotoDisplayFeature/UnreadablePhotos.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

struct ActivePhotoDisplayFeature {
  struct State {
    // Whether changes are rendered.
    SharedReader<bool> isActive;
    SharedReader<std::optional<ResolvedPhoto>> currentItem;
    // Only prepared, never shown.
    SharedReader<std::optional<ResolvedPhoto>> upcomingItem;
    std::shared_ptr<InteractiveImageModel> image;
    std::shared_ptr<ActiveRenderService> renderService;
    // The image model's scale preference is a writable view of it.
    Shared<ZoomSettings> zoomSettings;
    Shared<std::optional<Audition>> audition;
    // The photos whose file a render could not read, as every display's
    // renders note them.
    Shared<UnreadablePhotos> unreadablePhotos;
    // Written by the image model with the scale it draws at; read by the
    // prefetch. The parents create it at 0.
    Shared<double> renderScale;

    // Captures the dependencies in force now for every render, look-up and
    // prefetch of this display.
    State(SharedReader<bool> isActive, SharedReader<std::optional<ResolvedPhoto>> currentItem,
          SharedReader<std::optional<ResolvedPhoto>> upcomingItem, Shared<ZoomSettings> zoomSettings,
          Shared<double> renderScale);

    // Positions and scale as shown, for the parents to keep per photo.
    InteractionState interactionState() const;
    // The given positions (none: centred) at the scale of the current zoom
    // settings, never a stored scale.
    void restoreInteractionState(const std::optional<InteractionState>& state);
    // Shows a photo from scratch: reset, placeholder from memory, render.
    // Only a processed, reachable photo with a request and an output size
    // shows anything; otherwise the display stays empty.
    void displayItem(const std::optional<ResolvedPhoto>& item);
    // Whether the display shows `item` by the request it would be displayed
    // with: a parent that switched photos displayed it at once, and the
    // stream's later report of the same switch leaves the frame alone.
    bool isDisplaying(const ResolvedPhoto& item, bool isGlobalAudition) const;
    // Shows a request the caller built itself.
    void applyRenderConfig(const RenderConfig& config);
    // Renders a change of the photo on show over the image shown, without
    // reset or placeholder; a request that cannot be built, has no output
    // size, or equals the one shown, leaves the shown image and the stored
    // request as they are.
    void refreshRender(const ResolvedPhoto& item, bool isGlobalAudition);
    // Renders the current record of the photo on show at once, when the
    // display is active: for the parent that has just written a new record
    // of that photo, so that the change does not wait for the record to
    // travel through the rendering stream. The stream's own render of the
    // same record then finds the request unchanged and leaves the display as
    // it is. Another photo, or one not shown, is left to the stream.
    void renderCurrentRecordNow();
    // The best image the render service already holds for `config`, as
    // placeholder; looks up, never renders.
    void showCachedPlaceholder(const RenderConfig& config);
    // Whether the last render of `item` could not read its file.
    bool isUnreadable(const ResolvedPhoto& item) const;

    PELORA_FIELDS(State, isActive, currentItem, upcomingItem, zoomSettings, audition, unreadablePhotos, renderScale)
    friend bool operator==(const State& a, const State& b);
  };

  struct renderItem {
    ResolvedPhoto item;
    bool isGlobalAudition = false;
    bool didChangeItem = false;
    PELORA_CASE(renderItem, "renderItem", item, isGlobalAudition, didChangeItem)
  };
  struct fetchThumbnail {
    std::int64_t id = 0;
    ImageSourceReference reference;
    PELORA_CASE(fetchThumbnail, "fetchThumbnail", id, reference)
  };
  struct fetchThumbnailResponse {
    std::int64_t id = 0;
    ImagePtr image;
    PELORA_CASE(fetchThumbnailResponse, "fetchThumbnailResponse", id, image)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct clearDisplay {
    PELORA_EMPTY_CASE(clearDisplay, "clearDisplay")
  };
  // The photo on show was found unreadable, and its file has changed since:
  // it is shown again from scratch.
  struct readsAgain {
    ResolvedPhoto item;
    PELORA_CASE(readsAgain, "readsAgain", item)
  };
  struct Action : std::variant<renderItem, fetchThumbnail, fetchThumbnailResponse, task, clearDisplay, readsAgain> {
    PELORA_ACTION(Action)
  };

  enum class CancelID { fetchThumbnail };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
