// The project window's name and its nested types, declared only, and the
// one it sends out of itself, its delegate's messages, defined: enough for
// the application's shell to carry a window's request, and for a header to
// name the window's state and actions, without compiling the window's
// children, its shared values and its queries. ProjectFeature.h defines the
// rest.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

struct ProjectFeature {
  // The buttons of the window's confirmation alert that confirm.
  enum class AlertAction { confirmMoveToTrashButtonTapped, confirmReImportButtonTapped, confirmRemoveFromProjectButtonTapped };

  struct PendingOperation;
  struct MoveToTrashResult;

  using Alert = AlertState<AlertAction>;

  struct State;
  struct External;
  struct Delegate;

  struct alert;
  struct appWindowFeature;
  struct binding;
  struct delegate;
  struct export_;
  struct keyAction;
  struct primary;
  struct sidebar;
  struct projects;
  struct importing;
  struct externalActionRequested;
  struct pastedFiles;
  struct toasts;
  struct toolbarPanel;
  struct moveToTrashResult;
  struct trashedItemsRecorded;
  struct trashedItemsForgotten;
  struct navConfigSidebarItemChanged;
  struct editsWaitingChanged;
  struct undoManager;
  struct task;
  struct pasteCommand;
  struct reImportCommand;
  struct rejectCommand;
  struct removeCommand;
  struct removeFromProjectCommand;
  struct moveToTrashCommand;
  struct selectAllCommand;
  struct selectNoneCommand;
  struct selectNextCommand;
  struct selectPreviousCommand;
  struct toggleDebugHUDCommand;
  struct Action;

  // Bindings, the undo bridge, the children (each before the root), then
  // the root's own handling with the confirmation alert, closed after it.
  Effect<Action> reduce(State& state, const Action& action) const;
};

// Requests from the window to its owner.
struct ProjectFeature::Delegate {
  struct didRequestEditExportPreset {
    std::optional<UUID> presetId;
    PELORA_UNLABELLED_CASE(didRequestEditExportPreset, "didRequestEditExportPreset", presetId)
  };
  struct didRequestEditImportSource {
    std::optional<UUID> sourceId;
    PELORA_UNLABELLED_CASE(didRequestEditImportSource, "didRequestEditImportSource", sourceId)
  };
  struct didRequestOpenProject {
    URL url;
    PELORA_UNLABELLED_CASE(didRequestOpenProject, "didRequestOpenProject", url)
  };
  struct didRequestNewExportPreset {
    PELORA_EMPTY_CASE(didRequestNewExportPreset, "didRequestNewExportPreset")
  };
  struct didRequestNewProject {
    PELORA_EMPTY_CASE(didRequestNewProject, "didRequestNewProject")
  };
  struct didRequestOpenExportSettings {
    PELORA_EMPTY_CASE(didRequestOpenExportSettings, "didRequestOpenExportSettings")
  };
  struct didRequestOpenKeyboardSettings {
    PELORA_EMPTY_CASE(didRequestOpenKeyboardSettings, "didRequestOpenKeyboardSettings")
  };
  struct didRequestOpenProjectsWindow {
    PELORA_EMPTY_CASE(didRequestOpenProjectsWindow, "didRequestOpenProjectsWindow")
  };
  struct didRequestOpenTransferWindow {
    PELORA_EMPTY_CASE(didRequestOpenTransferWindow, "didRequestOpenTransferWindow")
  };
  struct didRequestSaveProject {
    PELORA_EMPTY_CASE(didRequestSaveProject, "didRequestSaveProject")
  };
  std::variant<didRequestEditExportPreset, didRequestEditImportSource, didRequestOpenProject,
               didRequestNewExportPreset, didRequestNewProject, didRequestOpenExportSettings,
               didRequestOpenKeyboardSettings, didRequestOpenProjectsWindow, didRequestOpenTransferWindow,
               didRequestSaveProject>
      value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

PELORA_ENUM_TEXTS(ProjectFeature::AlertAction,
                  {confirmMoveToTrashButtonTapped, "confirmMoveToTrashButtonTapped"},
                  {confirmReImportButtonTapped, "confirmReImportButtonTapped"},
                  {confirmRemoveFromProjectButtonTapped, "confirmRemoveFromProjectButtonTapped"})

}  // namespace pelora
