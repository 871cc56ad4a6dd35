/*
 * Ties two flags of the Folders section's state to folder panels, so that a panel opens when its
 * flag turns on and closes when it turns off. Both constructors hand bindFolderPanel a flag to
 * read, a request to build and the actions to send. Control then runs from the store's observation
 * to a presenter, on to the panel, and back to the store as actions. Callbacks made for one host
 * share a record of the panel shown, which decides whether an answer still counts.
 */
#include "SidebarFeatureViews/FolderPanels.h"

#include <memory>
#include <utility>

#include "DialogHelpers/FileOpenPanel.h"

namespace pelora {

namespace {

// Shows the folder panel `makeRequest(state)` over `host`'s window each
// time `isPresented(state)` turns true, and closes a panel still open,
// without an answer, when it turns false. When the user closes the panel,
// `setPresented(false)` is sent, then `onChoose(urls)` or, when nothing was
// chosen, `onCancel()` when it gives an action.
template <class IsPresented, class SetPresented, class MakeRequest, class OnChoose, class OnCancel>
void bindFolderPanel(QWidget* host, FoldersStoreView view, IsPresented isPresented, SetPresented setPresented,
                     MakeRequest makeRequest, OnChoose onChoose, OnCancel onCancel) {
  // The callbacks below hold copies of the view and of the functions, not the modifier object, so
  // the binding does not depend on the modifier's members. The presenter keeps the observation.
  auto* presenter = new detail::DialogPresenter(host);
  auto shown = std::make_shared<detail::FileOpenPanelShown>();
  auto first = std::make_shared<bool>(true);
  QPointer<QWidget> guard(host);
  presenter->keep(view.observe(std::move(isPresented), [=](bool presented) {
    // A flag already set when the host is made belongs to no panel of ours.
    if (std::exchange(*first, false)) return;
    if (!presented) {
      presenter->withdraw();
      detail::withdrawFileOpenPanel(*shown);
      return;
    }
    presenter->request([=] {
      // Tested when the request runs rather than when it is made, since the host or the store may
      // have gone in between.
      if (!guard || !view.isAvailable()) return;
      detail::withdrawFileOpenPanel(*shown);
      shown->reports = true;
      // The request is built from the state at the moment of showing, so a start directory set
      // together with the flag is picked up.
      shown->dialog =
          presentFileOpenPanel(makeRequest(view.state()), guard->window(), [=](std::optional<std::vector<URL>> urls) {
            // Lets a shown panel report once. The mark is cleared before the first send, because
            // sending setPresented(false) can bring control back to the closing branch above.
            if (!std::exchange(shown->reports, false)) return;
            view.send(setPresented(false));
            if (urls) {
              view.send(onChoose(std::move(*urls)));
            } else if (std::optional<FoldersFeature::Action> cancelled = onCancel()) {
              view.send(std::move(*cancelled));
            }
          });
    });
  }));
}

FileOpenPanelRequest folderRequest(const char* identifier, std::string prompt, std::string message) {
  FileOpenPanelRequest request;
  request.identifier = identifier;
  request.choosesDirectories = true;
  request.allowsMultipleSelection = false;
  request.prompt = std::move(prompt);
  request.message = std::move(message);
  return request;
}

}  // namespace

LocateFolderModifier::LocateFolderModifier(FoldersStoreView store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host) {
  // Passes the member store_, because the parameter was moved from in the initializer list.
  bindFolderPanel(
      host, store_, [](const FoldersFeature::State& s) { return s.isLocatePickerPresented; },
      [](bool shown) { return FoldersFeature::Action(FoldersFeature::locatePickerIsPresented{shown}); },
      [](const FoldersFeature::State& s) {
        auto request =
            folderRequest(FoldersFeature::locatePanelIdentifier, "Update Location", "Choose where this folder is now");
        // Without a start directory the request keeps its default one.
        if (s.locatePickerDirectory) request.directory = s.locatePickerDirectory->url();
        return request;
      },
      [](std::vector<URL> urls) {
        return FoldersFeature::Action(
            FoldersFeature::locatePickerResponse{FoldersFeature::PickedURLs{std::move(urls)}});
      },
      [] { return std::optional<FoldersFeature::Action>(FoldersFeature::locatePickerCancelled{}); });
}

WatchFolderModifier::WatchFolderModifier(FoldersStoreView store, QWidget* host)
    : QObject(host), store_(std::move(store)), host_(host) {
  // Differs from the locate panel in two ways: no start directory is set, and the cancel function
  // gives an empty optional, so closing without a choice sends just the flag's end.
  bindFolderPanel(
      host, store_, [](const FoldersFeature::State& s) { return s.isWatchPickerPresented; },
      [](bool shown) { return FoldersFeature::Action(FoldersFeature::watchPickerIsPresented{shown}); },
      [](const FoldersFeature::State&) {
        return folderRequest(FoldersFeature::watchPanelIdentifier, "Watch Folder",
                             "Choose a folder to add images from as they arrive");
      },
      [](std::vector<URL> urls) {
        return FoldersFeature::Action(FoldersFeature::watchPickerResponse{FoldersFeature::PickedURLs{std::move(urls)}});
      },
      [] { return std::optional<FoldersFeature::Action>(); });
}

}  // namespace pelora
