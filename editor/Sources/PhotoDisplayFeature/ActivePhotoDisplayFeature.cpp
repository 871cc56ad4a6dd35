/*
 * Reduces the actions of the large photo display and runs the streams that feed it. The task
 * action starts three: one turns changes of item, activity and audition into renderItem or
 * clearDisplay, one prepares the upcoming photo without sending anything, and one reports a photo
 * that has become readable again. Processed photos go through a render request to the image model,
 * and unprocessed ones through a thumbnail fetch whose response returns as an action. Parents may
 * also call the State operations directly, so the request kept in the render service is compared
 * with each new one to avoid drawing the same thing twice.
 */
#include "PhotoDisplayFeature/ActivePhotoDisplayFeature.h"

#include <memory>
#include <stop_token>
#include <string>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "FeatureStore/EachValue.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageThumbnailClient/ImageThumbnailClient.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoDisplayFeature/ZoomProjection.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"

namespace pelora {

using ActiveDisplay = ActivePhotoDisplayFeature;
using Action = ActiveDisplay::Action;
using Caching = RenderConfig::CachingMode;

namespace {

bool isProcessed(const ResolvedPhoto& item) { return item.importItemStatus == ImportItemStatus::processed; }

// What the rendering stream knows of the item before the current one.
struct ItemTriple {
  // Empty before the first item and again after a value without a photo, so the photo that follows
  // counts as a change.
  std::optional<std::int64_t> previousId;
  bool previousWasProcessed = false;
  std::optional<ResolvedPhoto> item;
};

// A change of item: another photo, or the same one now processed.
bool didChangeItem(const ItemTriple& triple) {
  // The item must be present; renderingStream checks that before calling.
  const ResolvedPhoto& item = *triple.item;
  // Photo 7 after photo 5 is a change, and so is 7 going from unprocessed to processed. 7
  // processed twice in a row, as after an edit, is not.
  return !triple.previousId || *triple.previousId != item.projectItemId ||
         (isProcessed(item) && !triple.previousWasProcessed);
}

Effect<Action> renderingStream(const ActiveDisplay::State& state) {
  // The fold as a stateful map: each item with what came before it.
  auto combined = AsyncStream<std::pair<std::pair<ItemTriple, bool>, std::optional<Audition>>>::deferred(
      [currentItem = state.currentItem, isActive = state.isActive, audition = state.audition] {
        // The lambda keeps the fold's memory, and being created inside the deferred closure it
        // starts empty for each stream built.
        auto triples = currentItem.changes().map(
            [previous = ItemTriple{}](std::optional<ResolvedPhoto> item) mutable {
              // Reads the previous values before they are overwritten below. The item is moved
              // into the triple, so the next two lines must look at triple.item and not at the
              // parameter.
              ItemTriple triple{previous.previousId, previous.previousWasProcessed, std::move(item)};
              previous.previousId = triple.item ? std::optional(triple.item->projectItemId) : std::nullopt;
              previous.previousWasProcessed = triple.item && isProcessed(*triple.item);
              return triple;
            });
        // Emits when any of the three inputs changes, with the latest of the others. A change of
        // activity or audition therefore repeats the last triple, with the same answer from
        // didChangeItem.
        return combineLatest(combineLatest(std::move(triples), isActive.changes()), audition.changes());
      });
  return eachValueEffect<Action>(std::move(combined), [](const auto& value, const Send<Action>& send) {
    const auto& [itemAndActive, currentAudition] = value;
    const auto& [triple, active] = itemAndActive;
    // A missing photo clears the display even while it is inactive. A present photo is passed over
    // while inactive, and becoming active emits a value again with the latest item, so nothing is
    // lost.
    if (!triple.item) {
      send(ActiveDisplay::clearDisplay{});
    } else if (active) {
      send(ActiveDisplay::renderItem{*triple.item, currentAudition.has_value(), didChangeItem(triple)});
    }
  });
}

// The photo on show, found unreadable, whose note goes without a picture of
// this display's (its file changed since: UnreadablePhotos.h) is shown again
// from scratch, which asks for its picture anew.
Effect<Action> readableAgainStream(const ActiveDisplay::State& state) {
  // The source and its note as of the preceding value, for telling a note that went from a photo
  // that was switched.
  struct Seen {
    std::optional<ImageSourceReference> source;
    bool unreadable = false;
  };
  auto changes = AsyncStream<std::optional<ActiveDisplay::readsAgain>>::deferred(
      [currentItem = state.currentItem, isActive = state.isActive, unreadable = state.unreadablePhotos] {
        // Each input value must map to something, so an empty optional stands for nothing to
        // report and is dropped by the handler below.
        return combineLatest(combineLatest(currentItem.changes(), isActive.changes()), unreadable.changes())
            .map([seen = Seen{}](const auto& value) mutable -> std::optional<ActiveDisplay::readsAgain> {
              const auto& [itemAndActive, notes] = value;
              const auto& [item, active] = itemAndActive;
              const auto source = item ? item->imageSourceReference() : std::nullopt;
              const bool unreadableNow = source && notes.sentence(*source).has_value();
              // Needs the same source in both values, noted then and not now. If source A was
              // noted and the photo switches to B, the sources differ and this stays false: the
              // switch belongs to the rendering stream. The check on source keeps two missing
              // sources from counting as equal.
              const bool readsAgain = source && seen.source == source && seen.unreadable && !unreadableNow;
              // Updated before the activity check, so a note that goes while the display is
              // inactive is used up here and not reported later; becoming active renders the photo
              // through the rendering stream.
              seen = Seen{source, unreadableNow};
              if (!readsAgain || !active || !item) return std::nullopt;
              return ActiveDisplay::readsAgain{*item};
            });
      });
  return eachValueEffect<Action>(std::move(changes), [](const auto& render, const Send<Action>& send) {
    if (render) send(*render);
  });
}

// Each new upcoming photo (not the one present at the start) is prepared at
// the scale the display draws at; the next one cancels its preparation.
Effect<Action> prefetchLoop(const ActiveDisplay::State& state) {
  struct Preparing {
    // The outer optional tells whether any value has arrived, the inner one whether that value was
    // a photo. Flattened, a start without an upcoming photo would look like no start at all.
    std::optional<std::optional<ResolvedPhoto>> last;
    std::optional<Task<void>> task;
  };
  auto preparing = std::make_shared<Preparing>();  // touched by one value at a time
  return eachValueEffect<Action>(
      AsyncStream<std::optional<ResolvedPhoto>>::deferred([upcomingItem = state.upcomingItem] { return upcomingItem.changes(); }),
      [preparing, renderScale = state.renderScale, dependencies = state.renderService->dependencies](
          std::optional<ResolvedPhoto> value, const Send<Action>&) {
        if (!preparing->last) {
          preparing->last = std::move(value);
          return;
        }
        // An equal value must not cancel a preparation that is still useful.
        if (value == *preparing->last) return;
        preparing->last = value;
        // Comes before the check for an empty value, so losing the upcoming photo also stops its
        // preparation.
        if (preparing->task) preparing->task->cancel();
        preparing->task.reset();
        if (!value) return;
        preparing->task = Task<void>::detached([photo = *value, renderScale, dependencies] {
          // The task runs detached from this display's context, so the captured dependencies are
          // put in force inside it, before the rendering client is looked up.
          withDependencies(dependencies, [&] {
            // Read when the task runs, not when the photo was announced, so a scale written in
            // between is used.
            const double scale = renderScale.get();
            // Stops at the initial 0, before any scale has been written, and written this way it
            // also rejects a NaN.
            if (!(scale > 0)) return;
            // The last argument is the audition flag elsewhere in this code: the photo is prepared
            // as without an audition, and with minimum caching where the display itself asks for
            // maximum.
            const auto config = makeRenderConfig(Caching::minimum, photo, true, false);
            if (!config) return;
            try {
              dependency<PhotoRenderingClient>().resolveForDisplay(scale, *config);
            } catch (...) {
              // A preparation that fails leaves nothing to show or report.
            }
          });
        });
      });
}

// The id travels with the image so that reduceThumbnail can tell whether the photo is still
// current. The cancel id is the one reduceRenderItem uses when a thumbnail is no longer wanted.
// Without a thumbnail nothing is sent and the display stays empty.
Effect<Action> fetchThumbnailEffect(const ActiveDisplay::fetchThumbnail& fetch) {
  return Effect<Action>::run([id = fetch.id, reference = fetch.reference](Send<Action> send) {
                           auto thumbnail = dependency<ImageThumbnailClient>().fetchThumbnailImage(reference);
                           if (!thumbnail) return;
                           ImagePtr image =
                               Image::make(std::move(*thumbnail), ColorProfile::named(NamedColorSpace::sRGB));
                           checkCancellation();
                           // The store drops it if the fetch was cancelled before it arrives.
                           send(ActiveDisplay::fetchThumbnailResponse{id, std::move(image)});
                         })
      .cancellable(ActiveDisplay::CancelID::fetchThumbnail, true);
}

// Decides by the item's condition: an unreachable photo empties the display, a processed one is
// rendered, and an unprocessed one gets its thumbnail. The order matters, since a processed photo
// can be offline too.
Effect<Action> reduceRenderItem(ActiveDisplay::State& state, const ActiveDisplay::renderItem& render) {
  const ResolvedPhoto& item = render.item;
  if (item.isVolumeOffline || item.isFileMissing) {
    state.image->reset();
    // Also when the item kept its id: an unprocessed photo that went offline
    // must not get its thumbnail shown.
    return Effect<Action>::cancel(ActiveDisplay::CancelID::fetchThumbnail);
  }
  if (isProcessed(item)) {
    // A photo whose file could not be read is shown from scratch, which
    // asks for its picture again.
    if (!state.isUnreadable(item) && (!render.didChangeItem || state.isDisplaying(item, render.isGlobalAudition))) {
      // Taken after an edit of the photo on show, and when a parent has already displayed the new
      // photo; in the second case the request is equal and refreshRender does nothing. No fetch is
      // cancelled here, because reduceThumbnail turns away a response for another or a processed
      // photo.
      state.refreshRender(item, render.isGlobalAudition);
      return Effect<Action>::none();
    }
    state.displayItem(item);
    return Effect<Action>::cancel(ActiveDisplay::CancelID::fetchThumbnail);
  }
  // A further report of the same unprocessed photo keeps the thumbnail shown or on its way.
  if (!render.didChangeItem) return Effect<Action>::none();
  // The former photo goes at once, so it is not seen while the thumbnail loads. An item without a
  // source reference leaves the display empty.
  state.image->reset();
  if (auto reference = item.imageSourceReference())
    return Effect<Action>::send(ActiveDisplay::fetchThumbnail{item.projectItemId, std::move(*reference)});
  return Effect<Action>::none();
}

void reduceThumbnail(ActiveDisplay::State& state, const ActiveDisplay::fetchThumbnailResponse& response) {
  // Read anew, because the current photo may have changed or been processed while the fetch ran. A
  // processed photo is drawn by its render, which a late thumbnail must not replace.
  const auto current = state.currentItem.get();
  if (!current || current->projectItemId != response.id || isProcessed(*current)) return;
  if (current->isVolumeOffline || current->isFileMissing) return;
  if (!response.image) return;
  const Rect& extent = response.image->extent();
  // There is no render request to give an output size, so the thumbnail's own extent serves: one
  // of 300 by 200 makes content of 300 by 200.
  state.image->setContent(ImageContent{Size{extent.width, extent.height}});
  state.image->setPlaceholder(response.image);
}

}  // namespace

ActiveDisplay::State::State(SharedReader<bool> isActive, SharedReader<std::optional<ResolvedPhoto>> currentItem,
                SharedReader<std::optional<ResolvedPhoto>> upcomingItem, Shared<ZoomSettings> zoomSettings,
                Shared<double> renderScale)
    : isActive(std::move(isActive)),
      currentItem(std::move(currentItem)),
      upcomingItem(std::move(upcomingItem)),
      renderService(std::make_shared<ActiveRenderService>(DependencyValues::current())),
      zoomSettings(std::move(zoomSettings)),
      audition(sharedAudition()),
      unreadablePhotos(sharedUnreadablePhotos()),
      renderScale(std::move(renderScale)) {
  // The parameters share their names with the members and have been moved from by now, so the body
  // has to go through this-> to reach the live values.
  image = std::make_shared<InteractiveImageModel>(
      std::nullopt,
      this->zoomSettings.computed([](const ZoomSettings& zoom) { return imageScalePreference(zoom); },
                                  [](ZoomSettings& zoom, const ImageScalePreference& preference) {
                                    // Qualified because the member of the same name hides the
                                    // conversion function here. Writing a preference replaces the
                                    // whole zoom settings value.
                                    zoom = pelora::zoomSettings(preference);
                                  }),
      this->renderScale, nullptr);
}

InteractionState ActiveDisplay::State::interactionState() const { return image->interactionState(); }

void ActiveDisplay::State::restoreInteractionState(const std::optional<InteractionState>& stored) {
  InteractionState state;
  state.imagePosition = stored ? stored->imagePosition : ImagePosition::center();
  state.lastTouchedPosition = stored ? stored->lastTouchedPosition : ImagePosition::center();
  state.imageScale = imageScalePreference(zoomSettings.get()).imageScale();
  // Positions and scale are gathered first and handed over together, so the model is not set to
  // new positions at an old scale.
  image->setInteractionState(state);
}

void ActiveDisplay::State::displayItem(const std::optional<ResolvedPhoto>& item) {
  // Comes before every early return, so a photo that cannot be shown leaves an empty display and
  // not the picture before it.
  image->reset();
  if (!item || !isProcessed(*item) || item->isVolumeOffline || item->isFileMissing) return;
  const auto config = makeRenderConfig(Caching::maximum, *item, true, audition.get().has_value());
  if (!config) return;
  const auto size = config->outputSize();
  if (!size) return;
  // The output size comes from the request, so the content has its final size before any pixels
  // exist. The cached placeholder follows, and the generator for the real render goes in last.
  image->setContent(ImageContent{*size});
  showCachedPlaceholder(*config);
  applyRenderConfig(*config);
}

bool ActiveDisplay::State::isDisplaying(const ResolvedPhoto& item, bool isGlobalAudition) const {
  // Resetting the image elsewhere in this code does not clear the stored request, so the request
  // alone does not prove that a picture is being drawn; the generator is asked for as well.
  if (!renderService->config || !image->hasGenerator()) return false;
  // Built with the same caching mode and flags as in displayItem and refreshRender. If one of the
  // three changes alone, equal photos stop comparing equal and are drawn again.
  const auto config = makeRenderConfig(Caching::maximum, item, true, isGlobalAudition);
  return config && *config == *renderService->config;
}

void ActiveDisplay::State::applyRenderConfig(const RenderConfig& config) {
  // Stored first, because generator() is given no request of its own.
  renderService->config = config;
  image->setGenerator(renderService->generator());
}

void ActiveDisplay::State::refreshRender(const ResolvedPhoto& item, bool isGlobalAudition) {
  if (item.isVolumeOffline || item.isFileMissing) return;
  const auto config = makeRenderConfig(Caching::maximum, item, true, isGlobalAudition);
  // With no request stored yet the two differ, and the render goes ahead.
  if (!config || config == renderService->config) return;
  const auto size = config->outputSize();
  if (!size) return;
  image->setContent(ImageContent{*size});
  applyRenderConfig(*config);
}

void ActiveDisplay::State::renderCurrentRecordNow() {
  // Without a stored request no photo has been rendered by this display, so there is nothing to
  // refresh.
  if (!isActive.get() || !renderService->config) return;
  const auto item = currentItem.get();
  if (!item || !isProcessed(*item) || item->isVolumeOffline || item->isFileMissing) return;
  const auto shown = item->imageSourceReference();
  // The current item may already be another photo while the stored request still belongs to the
  // one on show; comparing sources tells the two apart.
  if (!shown || *shown != renderService->config->source) return;
  refreshRender(*item, audition.get().has_value());
}

void ActiveDisplay::State::showCachedPlaceholder(const RenderConfig& config) {
  // A parent may call this under other dependencies, so the ones captured with the state are put
  // in force for the look-up.
  withDependencies(renderService->dependencies, [&] {
    try {
      if (auto response = dependency<PhotoRenderingClient>().fulfillAnyForDisplay(config))
        image->setPlaceholder(response->ciImage);
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
      // A cancelled look-up passes silently through the handler above. Any other standard
      // exception is reported, and the display goes on without a placeholder.
      reportIssue(std::string("The render service could not look up a placeholder: ") + error.what());
    }
  });
}

bool ActiveDisplay::State::isUnreadable(const ResolvedPhoto& item) const {
  // Notes are kept by source, so an item without one is never unreadable.
  const auto source = item.imageSourceReference();
  return source &&
         unreadablePhotos.read([&](const UnreadablePhotos& photos) { return photos.sentence(*source).has_value(); });
}

// The image model is the display's own object, made with each state: two
// displays showing the same thing at the same settings are equal whichever
// model draws them (so two freshly made parents compare equal).
bool operator==(const ActiveDisplay::State& a, const ActiveDisplay::State& b) {
  // The render services are compared by what they hold and not by pointer, so both must be set, as
  // the constructor ensures.
  return a.isActive == b.isActive && a.currentItem == b.currentItem && a.upcomingItem == b.upcomingItem &&
         *a.renderService == *b.renderService && a.zoomSettings == b.zoomSettings && a.audition == b.audition &&
         a.unreadablePhotos == b.unreadablePhotos && a.renderScale == b.renderScale;
}

// Each action type has its branch, and the last one takes whatever remains, which is clearDisplay.
// A new action type without a branch of its own would end up there and reset the image.
Effect<Action> ActiveDisplay::reduce(State& state, const Action& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, renderItem>) {
          return reduceRenderItem(state, a);
        } else if constexpr (std::is_same_v<A, fetchThumbnail>) {
          return fetchThumbnailEffect(a);
        } else if constexpr (std::is_same_v<A, fetchThumbnailResponse>) {
          reduceThumbnail(state, a);
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, readsAgain>) {
          // Activity is checked again, since it may have changed between the stream's sending and
          // this point.
          if (state.isActive.get()) state.displayItem(a.item);
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, task>) {
          return Effect<Action>::merge(renderingStream(state), prefetchLoop(state), readableAgainStream(state));
        } else {
          // A thumbnail still under way needs no cancelling here: its response is dropped unless
          // its photo is current again.
          state.image->reset();
          return Effect<Action>::none();
        }
      },
      action);
}

PELORA_ACTION_DEFINITION(ActivePhotoDisplayFeature)

}  // namespace pelora
