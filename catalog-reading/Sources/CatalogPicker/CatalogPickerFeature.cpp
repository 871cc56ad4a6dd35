/*
 * Runs the picking of photos for one source and reports the outcome to the parent through a
 * delegate message. The kind of source decides at construction whether a Lightroom sheet, a folder
 * sheet or the photo library opens. A sheet finishes in two steps: its "did add" message stores
 * the choice in `pendingImport` and clears `destination`, and the later `destinationDismissed`
 * sends the import or, with nothing stored, a cancel. The photo library has no such store; its
 * selection is kept up to date and judged when its presentation ends.
 */
#include "CatalogPicker/CatalogPickerFeature.h"

#include <utility>

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using CatalogPickerAction = CatalogPickerFeature::Action;
using Destination = CatalogPickerFeature::Destination;

Effect<CatalogPickerAction> sendCatalogPickerDelegate(CatalogPickerFeature::Delegate message) { return Effect<CatalogPickerAction>::send(CatalogPickerFeature::delegate{std::move(message)}); }

// Handles what a presented sheet says to its parent; any other action of the child is ignored
// here. Nothing is sent from here: the result waits in `pendingImport` until the sheet has been
// dismissed, so the parent hears of an import only after that.
Effect<CatalogPickerAction> reduceChildMessage(CatalogPickerFeature::State& state, const Destination::Action& child) {
  if (const auto* folder = std::get_if<Destination::folder>(&child)) {
    const auto* message = std::get_if<FolderPickerFeature::delegate>(&folder->action);
    if (!message) return {};
    if (const auto* added = std::get_if<FolderPickerFeature::Delegate::didAdd>(&message->message.value)) {
      state.destination = std::nullopt;
      state.pendingImport = CatalogSelection::files(added->files);
    } else {
      // Any message but `didAdd` closes the sheet and stores nothing, so the dismissal that
      // follows is reported as a cancel.
      state.destination = std::nullopt;
    }
    return {};
  }
  // Whatever is not a folder action is taken to be a Lightroom one; `std::get` would throw for a
  // further case, so a new destination needs its own branch above.
  const auto& lightroom = std::get<Destination::lightroom>(child);
  const auto* message = std::get_if<LightroomPickerFeature::delegate>(&lightroom.action);
  if (!message) return {};
  if (const auto* added = std::get_if<LightroomPickerFeature::Delegate::didAdd>(&message->message.value)) {
    // The catalog is read before the sheet's state goes.
    std::optional<AbsoluteURL> catalog;
    if (const auto* presented = state.destination.get())
      if (const auto* picker = std::get_if<LightroomPickerFeature::State>(presented)) catalog = picker->catalog.url;
    state.destination = std::nullopt;
    // Lightroom files are only of use together with their catalog. Without one, no import is
    // stored and the dismissal ends as a cancel.
    if (catalog)
      state.pendingImport = CatalogSelection::lightroomPhotos(std::move(*catalog), added->files);
    else
      state.pendingImport = std::nullopt;
  } else {
    state.destination = std::nullopt;
  }
  return {};
}

Effect<CatalogPickerAction> reduceCatalogPickerOwn(CatalogPickerFeature::State& state, const CatalogPickerAction& action) {
  if (const auto* presentation = std::get_if<CatalogPickerFeature::destination>(&action)) {
    if (const auto* child = presentation->action.presentedAction()) return reduceChildMessage(state, *child);
    return {};
  }
  if (const auto* changed = std::get_if<CatalogPickerFeature::photosLibraryPresentationChanged>(&action)) {
    // Opening only records the flag. Closing is the moment of decision, so the last
    // `photosSelectionChanged` has to arrive before it: an empty selection at that point counts as
    // a cancel, while two chosen photos are sent as an import with the source's id.
    state.isPhotosLibraryPresented = changed->isPresented;
    if (changed->isPresented) return {};
    if (state.photosSelection.empty()) return sendCatalogPickerDelegate({CatalogPickerFeature::Delegate::didCancel{}});
    return sendCatalogPickerDelegate({CatalogPickerFeature::Delegate::didImport{CatalogSelection::photosAssets(state.photosSelection), state.sourceId}});
  }
  if (const auto* changed = std::get_if<CatalogPickerFeature::photosSelectionChanged>(&action)) {
    state.photosSelection = changed->selection;
    return {};
  }
  if (std::holds_alternative<CatalogPickerFeature::destinationDismissed>(action)) {
    if (!state.pendingImport) return sendCatalogPickerDelegate({CatalogPickerFeature::Delegate::didCancel{}});
    CatalogSelection selection = std::move(*state.pendingImport);
    // Moving out of the value leaves the optional engaged, so it needs this reset. Without it, a
    // second dismissal would report an import again instead of a cancel.
    state.pendingImport.reset();
    return sendCatalogPickerDelegate({CatalogPickerFeature::Delegate::didImport{std::move(selection), state.sourceId}});
  }
  return {};
}

}  // namespace

// Sets up exactly one route, so the picker starts out already presenting. A source that is neither
// Lightroom nor a folder falls to the photo library.
CatalogPickerFeature::State::State(const CatalogPickerSource& source) : sourceId(source.id) {
  if (const auto* catalog = std::get_if<CatalogSource::Lightroom>(&source.source.value)) {
    destination = Destination::State(LightroomPickerFeature::State(catalog->mapping, source.name));
  } else if (const auto* folder = std::get_if<CatalogSource::Folder>(&source.source.value)) {
    destination = Destination::State(FolderPickerFeature::State(folder->url, source.name));
  } else {
    isPhotosLibraryPresented = true;
  }
}

Effect<Destination::Action> Destination::reduce(State& state, const Action& action) const {
  // Built once on the first call and shared by later ones, which works because the state is passed
  // in with each call.
  static const auto body = oneOf<Destination>(enumCase(&lightroom::action, LightroomPickerFeature{}),
                                              enumCase(&folder::action, FolderPickerFeature{}));
  return body.reduce(state, action);
}

Effect<CatalogPickerAction> CatalogPickerFeature::reduce(State& state, const CatalogPickerAction& action) const {
  // Joins the parent's own logic with that of the presented sheet, which runs on the `destination`
  // part of the state.
  static const auto body = reducer<CatalogPickerFeature>(&reduceCatalogPickerOwn).ifLet(&State::destination, &destination::action, Destination{});
  return body.reduce(state, action);
}

CatalogPickerFeature::State::State(const State&) = default;
CatalogPickerFeature::State::State(State&&) noexcept = default;
CatalogPickerFeature::State& CatalogPickerFeature::State::operator=(const State&) = default;
CatalogPickerFeature::State& CatalogPickerFeature::State::operator=(State&&) noexcept = default;
CatalogPickerFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(CatalogPickerFeature::Destination)
PELORA_ACTION_DEFINITION(CatalogPickerFeature)

}  // namespace pelora
