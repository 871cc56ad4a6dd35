// The file-open panel windows share: a window-modal, non-native file dialog
// for existing files (of given extensions) or folders, which remembers the
// folder it showed last under the user preference
// "<identifier> - NSOSPLastRootDirectory" (the folder's path as bytes). A
// feature that wants a panel to open at a folder of its own clears that
// preference through `lastRootDirectory` and passes the folder.
//
// A feature asks by setting a flag in its state; the binding shows the panel
// while the flag turns true, and when the panel closes sends the action that
// clears the flag, then, when something was chosen, the action made of the
// chosen locations:
//
//   fileOpenPanel(view, store, [](const State& s) { return s.isPickerPresented; },
//                 [](bool shown) { return Action{binding{...isPickerPresented = shown}}; },
//                 {.identifier = "import:lut", .allowedExtensions = {"cube"}},
//                 [](std::vector<URL> urls) { return Action{picked{urls.front()}}; });
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include "Coding/Data.h"
#include "DialogHelpers/DialogPresenter.h"
#include "FeatureStore/Store.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

struct FileOpenPanelRequest {
  // Names the panel's remembered folder; empty remembers nothing.
  std::string identifier;
  // Folders instead of files.
  bool choosesDirectories = false;
  // Files and folders alike: the confirm button takes a selected folder
  // instead of opening it (a double click still opens it).
  bool choosesFilesAndDirectories = false;
  // Files with one of these extensions only (compared without case); empty
  // allows every file.
  std::vector<std::string> allowedExtensions;
  // The panel also offers every other file (a second filter, "All Files"),
  // and hands on what is chosen there, so that the caller can say why it
  // is not taken.
  bool offersOtherFiles = false;
  bool allowsMultipleSelection = false;
  // Where the panel opens; absent: the remembered folder, else
  // `defaultDirectory`, else home.
  std::optional<URL> directory;
  std::optional<URL> defaultDirectory;
  // The confirm button's text, and the panel's title; empty: the
  // platform's button and, for folders, "Choose Folder".
  std::string prompt;
  std::string message;
};

// "<identifier> - NSOSPLastRootDirectory".
std::string lastRootDirectoryKey(std::string_view identifier);
// The remembered folder of the panel `identifier`, shared with every holder
// of the same key.
Shared<std::optional<Data>> lastRootDirectory(std::string_view identifier);

// Shows the panel over `window` and calls `completion` once, on the main
// thread, with the chosen locations, or with nothing when the user
// cancelled or the window went away first. Answers the dialog, which
// deletes itself when closed.
QFileDialog* presentFileOpenPanel(const FileOpenPanelRequest& request, QWidget* window,
                                  std::function<void(std::optional<std::vector<URL>>)> completion);

namespace detail {
// The panel one binding shows, and whether its close is still to be reported.
struct FileOpenPanelShown {
  QPointer<QFileDialog> dialog;
  bool reports = true;
};
void withdrawFileOpenPanel(FileOpenPanelShown& shown);
}  // namespace detail

// Binds the panel to `widget`: each later change of `isPresented(state)` to
// true shows the panel (a flag already true when binding shows nothing); a
// change to false closes a panel still open without reporting. When the
// user closes it, `setPresented(false)` is sent, then `onChoose(urls)` when
// something was chosen.
template <class S, class A, class IsPresented, class SetPresented, class OnChoose>
void fileOpenPanel(QWidget* widget, StoreView<S, A> view, IsPresented isPresented, SetPresented setPresented,
                   FileOpenPanelRequest request, OnChoose onChoose) {
  auto* presenter = new detail::DialogPresenter(widget);
  auto first = std::make_shared<bool>(true);
  auto shown = std::make_shared<detail::FileOpenPanelShown>();
  auto shared = std::make_shared<const FileOpenPanelRequest>(std::move(request));
  QPointer<QWidget> guard(widget);
  presenter->keep(view.observe(std::move(isPresented), [=](bool presented) {
    if (std::exchange(*first, false)) return;
    if (!presented) {
      presenter->withdraw();
      detail::withdrawFileOpenPanel(*shown);
      return;
    }
    presenter->request([=] {
      if (!guard) return;
      detail::withdrawFileOpenPanel(*shown);
      shown->reports = true;
      shown->dialog = presentFileOpenPanel(*shared, guard->window(), [=](std::optional<std::vector<URL>> urls) {
        if (!std::exchange(shown->reports, false)) return;
        view.send(setPresented(false));
        if (urls) view.send(onChoose(std::move(*urls)));
      });
    });
  }));
}

}  // namespace pelora
