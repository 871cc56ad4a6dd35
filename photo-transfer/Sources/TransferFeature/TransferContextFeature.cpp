/*
 * Reduces edits of the tags field, the choice of a next step and the application dialog's answers
 * into plain state. The raw text stays in `tags`; `context()` passes it through `rememberedTags`
 * whenever a transfer's values are needed. Separately, `applicationName` turns a chosen
 * application's URL into a label, reading the file only for a desktop entry.
 */
#include "TransferFeature/TransferContextFeature.h"

#include <sstream>
#include <stdexcept>

#include "IssueReporting/IssueReporting.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

TransferContextFeature::State::State(const TransferContext& context)
    : tags(context.tags.value_or("")), nextStep(context.nextStep), lastUsedTags(lastUsedTransferTags().reader()) {}

TransferContext TransferContextFeature::State::context() const { return {rememberedTags(tags), nextStep}; }

std::optional<std::string> TransferContextFeature::State::suggestedTags() const {
  if (!tags.empty()) return std::nullopt;
  return lastUsedTags.get();
}

std::string TransferContextFeature::State::tagsPlaceholder() const {
  if (auto suggestion = suggestedTags()) return *suggestion + " (press tab to use)";
  return "Enter tags for the images";
}

Effect<TransferContextFeature::Action> TransferContextFeature::reduce(State& state, const Action& action) const {
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, tagsChanged>) {
          state.tags = a.text;
        } else if constexpr (std::is_same_v<A, suggestedTagsAccepted>) {
          // Asked again here, so a late or repeated accept cannot overwrite tags already typed:
          // with a non-empty field there is no suggestion.
          if (auto suggestion = state.suggestedTags()) state.tags = *suggestion;
        } else if constexpr (std::is_same_v<A, nextStepChanged>) {
          state.nextStep = a.step;
        } else if constexpr (std::is_same_v<A, chooseApplicationButtonTapped>) {
          state.isChoosingApplication = true;
        } else if constexpr (std::is_same_v<A, isChoosingApplication>) {
          state.isChoosingApplication = a.value;
        } else if constexpr (std::is_same_v<A, applicationImporterCancelled>) {
          state.isChoosingApplication = false;
        } else {
          // This branch takes whatever action is left, the importer's response. The flag is
          // cleared before the result is looked at, so an error or an empty choice ends the dialog
          // too.
          state.isChoosingApplication = false;
          if (a.result.error)
            reportIssue("application importer: " + *a.result.error);
          else if (!a.result.urls.empty())
            state.nextStep = TransferNextStep::open(a.result.urls.front());
        }
      },
      action);
  return Effect<Action>::none();
}

std::string TransferContextFeature::applicationName(const URL& application) {
  const std::string file = application.lastPathComponent();
  if (file.ends_with(".desktop")) {
    // The entry's own name, from its main group. An entry that is no
    // regular file of an entry's size (a FIFO, a device) is refused at once
    // and the file's name stands.
    std::istringstream entry;
    // A failed read leaves `entry` empty; the loop below then finds no line and the file's name is
    // used.
    try {
      entry.str(readUserFile(application.fileSystemPath(), userDocumentByteLimit));
    } catch (const std::exception&) {
    }
    std::string line;
    bool inMainGroup = false;
    while (std::getline(entry, line)) {
      if (!line.empty() && line.front() == '[') {
        inMainGroup = line == "[Desktop Entry]";
        continue;
      }
      // Only the main group counts, since other groups, such as those of desktop actions, have
      // `Name=` keys of their own. Localized keys like `Name[de]=` do not match the prefix, and a
      // bare `Name=` is exactly 5 characters and is passed over.
      if (inMainGroup && line.starts_with("Name=") && line.size() > 5) return line.substr(5);
    }
  }
  auto dot = file.rfind('.');
  // Only the last extension goes: `viewer.desktop` gives `viewer`, `a.b.c` gives `a.b`. A leading
  // dot is part of the name, so `.tool` stays whole.
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

}  // namespace pelora
