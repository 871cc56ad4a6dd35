// Where a transfer reads from: the memory cards mounted as volumes, the
// connected cameras with their card slots and the folders the photographer
// chose. While the picker is on screen it follows cards and cameras as they
// come and go, chooses a source by itself when none is chosen (or the chosen
// one went away), and tells the form each time the chosen source changes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "TransferFeature/TransferDumping.h"
#include "SharedState/Shared.h"
#include "TransferCore/SourceRoot.h"
#include "TransferFeature/TransferContextFeature.h"
#include "TransferModel/SourceCameraClient.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

struct SourcePickerFeature {
  enum class CancelID { loadCameras, loadVolumes };

  // The folder dialog's answer: the chosen folders, or the error's text.
  using ImporterResult = TransferContextFeature::ImporterResult;

  // The chosen source as the views show it.
  struct SelectedSource {
    struct Folder {
      URL url;
      bool operator==(const Folder&) const = default;
    };
    struct Volume {
      SourceVolume volume;
      bool operator==(const Volume&) const = default;
    };
    struct Camera {
      ConnectedCamera camera;
      std::optional<std::string> slotName;
      bool operator==(const Camera&) const = default;
    };
    std::variant<Folder, Volume, Camera> value;
    bool operator==(const SelectedSource&) const = default;
  };

  struct State {
    // The mounted memory cards as last listed; none until the first listing.
    std::optional<std::vector<SourceVolume>> volumes;
    // In the order they were added; only grows.
    std::vector<URL> folders;
    std::vector<ConnectedCamera> cameras;
    // The card slots of each connected camera, by camera id.
    std::map<std::string, std::vector<std::string>> slotNames;
    std::optional<SourceRoot> selection;
    bool isChoosingFolder = false;
    // The "lastUsedTransferSourceFolder" preference.
    Shared<std::optional<URL>> lastUsedFolder;

    // The remembered folder is appended to `folders` unless an equal URL is
    // already there.
    explicit State(std::optional<SourceRoot> selection = std::nullopt, std::vector<URL> folders = {});
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // The roots on offer, in order: each card, each camera as a whole then
    // each of its slots, each folder (URLs that are no file URL left out).
    std::vector<SourceRoot> availableRoots() const;
    // The selection's card, folder or connected camera; none when the
    // selection names none of them.
    std::optional<SelectedSource> selectedSource() const;

    PELORA_STATE(State, volumes, folders, cameras, slotNames, selection, isChoosingFolder, lastUsedFolder)
  };

  struct Delegate {
    // The new selection; none when nothing is chosen any more.
    struct didChangeSource {
      std::optional<SourceRoot> source;
      PELORA_UNLABELLED_CASE(didChangeSource, "didChangeSource", source)
    };
    using Case = std::variant<didChangeSource>;
  };

  struct camerasLoaded {
    std::vector<ConnectedCamera> cameras;
    PELORA_UNLABELLED_CASE(camerasLoaded, "camerasLoaded", cameras)
  };
  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct isChoosingFolder {
    bool value = false;
    PELORA_UNLABELLED_CASE(isChoosingFolder, "isChoosingFolder", value)
  };
  struct revealInFileManagerButtonTapped {
    URL url;
    PELORA_UNLABELLED_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", url)
  };
  struct slotsLoaded {
    std::string cameraID;
    std::vector<std::string> slotNames;
    PELORA_CASE(slotsLoaded, "slotsLoaded", cameraID, slotNames)
  };
  // A whole camera without a slot name.
  struct sourceCameraButtonTapped {
    std::string cameraID;
    std::optional<std::string> slotName;
    PELORA_CASE(sourceCameraButtonTapped, "sourceCameraButtonTapped", cameraID, slotName)
  };
  // A listed card's mount point or a listed folder.
  struct sourceFolderButtonTapped {
    URL url;
    PELORA_UNLABELLED_CASE(sourceFolderButtonTapped, "sourceFolderButtonTapped", url)
  };
  struct sourceImporterResponse {
    ImporterResult result;
    PELORA_UNLABELLED_CASE(sourceImporterResponse, "sourceImporterResponse", result)
  };
  struct volumesLoaded {
    std::vector<SourceVolume> volumes;
    PELORA_UNLABELLED_CASE(volumesLoaded, "volumesLoaded", volumes)
  };
  struct camerasDidChange {
    PELORA_EMPTY_CASE(camerasDidChange, "camerasDidChange")
  };
  // The view came on screen: follows the connected cameras until it goes.
  struct camerasTask {
    PELORA_EMPTY_CASE(camerasTask, "camerasTask")
  };
  struct chooseFolderButtonTapped {
    PELORA_EMPTY_CASE(chooseFolderButtonTapped, "chooseFolderButtonTapped")
  };
  struct sourceImporterCancelled {
    PELORA_EMPTY_CASE(sourceImporterCancelled, "sourceImporterCancelled")
  };
  // The view came on screen: follows the mounted cards until it goes.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct volumesDidChange {
    PELORA_EMPTY_CASE(volumesDidChange, "volumesDidChange")
  };
  struct Action
      : std::variant<camerasLoaded, delegate, isChoosingFolder, revealInFileManagerButtonTapped, slotsLoaded,
                     sourceCameraButtonTapped, sourceFolderButtonTapped, sourceImporterResponse, volumesLoaded,
                     camerasDidChange, camerasTask, chooseFolderButtonTapped, sourceImporterCancelled, task,
                     volumesDidChange> {
    PELORA_ACTION(Action)
  };

  // - task / camerasTask: a listing now and after every change notice;
  //   each listing cancels the one still running (only the latest lands).
  // - volumesLoaded / camerasLoaded: the lists, then the selection is
  //   reconciled: a card or camera that went away gives way to the first
  //   card or whole camera on offer; a change is told to the form. New
  //   cameras load their slots (a failure is reported as "camera slots").
  // - a card, folder or camera tapped is chosen and told, also when it was
  //   chosen already.
  // - the folder dialog's first folder is chosen, listed (once per root)
  //   and remembered; a dialog error is reported as "source importer".
  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(SourcePickerFeature::CancelID, {loadCameras, "loadCameras"}, {loadVolumes, "loadVolumes"})

}  // namespace pelora
