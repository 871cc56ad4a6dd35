// The editor of one set of transfer settings, for the transfer preset
// editor of the settings window: the destination folders (in the order they
// were added, each once), the path template as typed, and how copies are
// verified and existing files recognised. The parent reads `settings`.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "TransferCore/FilePolicies.h"
#include "TransferFeature/TransferContextFeature.h"
#include "TransferModel/TransferSettings.h"

namespace pelora {

// Roots in the order they were added, each once (by their raw text).
class OrderedRootURLs {
 public:
  OrderedRootURLs() = default;
  // The first of repeated roots keeps its place.
  explicit OrderedRootURLs(const std::vector<RootURL>& roots);

  // Appends the root unless it is a member; whether it was added.
  bool insert(const RootURL& root);
  void erase(const RootURL& root);
  bool contains(const RootURL& root) const;

  const std::vector<RootURL>& elements() const { return members; }
  std::size_t size() const { return members.size(); }
  bool empty() const { return members.empty(); }
  auto begin() const { return members.begin(); }
  auto end() const { return members.end(); }

  std::vector<RootURL> members;
  PELORA_SINGLE_VALUE(OrderedRootURLs, members)
};

struct TransferSettingsFeature {
  using ImporterResult = TransferContextFeature::ImporterResult;

  struct State {
    // As typed: not trimmed, not checked.
    std::string templateText = TransferPathTemplate::defaultValue().rawValue;
    CopiedFilePolicy copiedFilePolicy = CopiedFilePolicy::verifyDestination;
    bool isChoosingDestination = false;
    OrderedRootURLs rootURLs;
    ExistingFilePolicy existingFilePolicy = ExistingFilePolicy::verifyBySize;

    State() = default;
    explicit State(const TransferSettings& settings);

    // The settings the form describes.
    TransferSettings settings() const;

    PELORA_STATE(State, templateText, copiedFilePolicy, isChoosingDestination, rootURLs, existingFilePolicy)
  };

  struct copiedFilePolicyChanged {
    CopiedFilePolicy policy = CopiedFilePolicy::verifyDestination;
    PELORA_UNLABELLED_CASE(copiedFilePolicyChanged, "copiedFilePolicyChanged", policy)
  };
  struct existingFilePolicyChanged {
    ExistingFilePolicy policy = ExistingFilePolicy::verifyBySize;
    PELORA_UNLABELLED_CASE(existingFilePolicyChanged, "existingFilePolicyChanged", policy)
  };
  struct removeDestinationTapped {
    RootURL root;
    PELORA_UNLABELLED_CASE(removeDestinationTapped, "removeDestinationTapped", root)
  };
  struct revealInFileManagerButtonTapped {
    RootURL root;
    PELORA_UNLABELLED_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", root)
  };
  struct templateTextChanged {
    std::string text;
    PELORA_UNLABELLED_CASE(templateTextChanged, "templateTextChanged", text)
  };
  struct fileImporterResponse {
    ImporterResult result;
    PELORA_UNLABELLED_CASE(fileImporterResponse, "fileImporterResponse", result)
  };
  struct isChoosingDestination {
    bool value = false;
    PELORA_UNLABELLED_CASE(isChoosingDestination, "isChoosingDestination", value)
  };
  // "Choose Folder…" and "Add Folder…".
  struct addDestinationButtonTapped {
    PELORA_EMPTY_CASE(addDestinationButtonTapped, "addDestinationButtonTapped")
  };
  struct fileImporterCancelled {
    PELORA_EMPTY_CASE(fileImporterCancelled, "fileImporterCancelled")
  };
  struct Action : std::variant<copiedFilePolicyChanged, existingFilePolicyChanged, removeDestinationTapped,
                               revealInFileManagerButtonTapped, templateTextChanged, fileImporterResponse,
                               isChoosingDestination, addDestinationButtonTapped, fileImporterCancelled> {
    PELORA_ACTION(Action)
  };

  // Plain state changes; chosen folders are appended in order, each root
  // once (URLs that are no file URL skipped); a dialog error is reported as
  // "file importer" and changes nothing; "Show in File Manager" reveals the
  // root's folder.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
