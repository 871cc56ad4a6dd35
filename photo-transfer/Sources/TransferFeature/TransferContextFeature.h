// The tags of a transfer and what follows it: the tags fill the `{tags}`
// token of the destination path template, trimmed; the next step (nothing,
// show the folder, or open with an application chosen in a file dialog) is
// carried out once the copy has finished. The tags of the last transfer are
// offered as a suggestion while the field is empty.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"
#include "TransferModel/TransferRequests.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

struct TransferContextFeature {
  struct State {
    // As typed, untrimmed.
    std::string tags;
    // None: do nothing.
    std::optional<TransferNextStep> nextStep;
    bool isChoosingApplication = false;
    // The "lastUsedTransferTags" preference.
    SharedReader<std::optional<std::string>> lastUsedTags;

    // From a context: its tags (or none) and next step.
    explicit State(const TransferContext& context = {});

    // The tags trimmed of white space and line breaks (none when nothing is
    // left) and the next step.
    TransferContext context() const;
    // The last used tags while the field is empty (not merely blank).
    std::optional<std::string> suggestedTags() const;
    // The field's placeholder: the suggestion and " (press tab to use)", or
    // "Enter tags for the images".
    std::string tagsPlaceholder() const;
    // Whether the field's trimmed text is empty (the row then carries the
    // warning icon).
    bool isTagsMissing() const { return !context().tags; }

    PELORA_RECORD(State, tags, nextStep, isChoosingApplication, lastUsedTags)
  };

  // The application dialog's answer: the chosen files, or the error's text.
  struct ImporterResult {
    std::vector<URL> urls;
    std::optional<std::string> error;
    static ImporterResult success(std::vector<URL> urls) { return {std::move(urls), std::nullopt}; }
    static ImporterResult failure(std::string error) { return {{}, std::move(error)}; }
    PELORA_RECORD(ImporterResult, urls, error)
  };

  struct tagsChanged {
    std::string text;
    PELORA_UNLABELLED_CASE(tagsChanged, "tagsChanged", text)
  };
  // Tab in the field while there is a suggestion.
  struct suggestedTagsAccepted {
    PELORA_EMPTY_CASE(suggestedTagsAccepted, "suggestedTagsAccepted")
  };
  struct nextStepChanged {
    std::optional<TransferNextStep> step;
    PELORA_UNLABELLED_CASE(nextStepChanged, "nextStepChanged", step)
  };
  struct chooseApplicationButtonTapped {
    PELORA_EMPTY_CASE(chooseApplicationButtonTapped, "chooseApplicationButtonTapped")
  };
  struct isChoosingApplication {
    bool value = false;
    PELORA_UNLABELLED_CASE(isChoosingApplication, "isChoosingApplication", value)
  };
  struct applicationImporterResponse {
    ImporterResult result;
    PELORA_UNLABELLED_CASE(applicationImporterResponse, "applicationImporterResponse", result)
  };
  struct applicationImporterCancelled {
    PELORA_EMPTY_CASE(applicationImporterCancelled, "applicationImporterCancelled")
  };
  using Action = std::variant<tagsChanged, suggestedTagsAccepted, nextStepChanged, chooseApplicationButtonTapped,
                              isChoosingApplication, applicationImporterResponse, applicationImporterCancelled>;

  // Plain state changes, no effects. A chosen application becomes the
  // `open` step (the first of several files; none keeps the step); a
  // dialog error keeps the step and is reported as a runtime issue
  // ("application importer").
  Effect<Action> reduce(State& state, const Action& action) const;

  // The name of the "Open in " entry: a desktop entry's Name= value, else
  // the file's name without its extension.
  static std::string applicationName(const URL& application);
};

}  // namespace pelora
