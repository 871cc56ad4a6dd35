/*
 * Edits the stored project template and follows this machine's folder binding. Most setting
 * actions write one column to the database and leave the state alone; the getters show the new
 * value once `configuration` delivers it, and a default where nothing is stored. `task` follows
 * the configuration and sends each binding id as `observeBinding`, which starts a status stream
 * that reports back through `pathBindingStatus`. The folder picker writes through `chooseFolder`,
 * which also keeps the error text.
 */
#include "SettingsFeature/ProjectTemplatesFeature.h"

#include <source_location>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Database/JSONColumn.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

using ProjectTemplatesAction = ProjectTemplatesFeature::Action;
using ProjectTemplatesState = ProjectTemplatesFeature::State;

namespace {

// A default argument of `source_location::current()` is evaluated at the call, so the report names
// the line that called this function and not the one below.
void reportProjectTemplatesFailure(std::exception_ptr error,
                                   std::source_location location = std::source_location::current()) {
  reportIssue("SettingsFeature/ProjectTemplatesFeature: " + describeError(error), location);
}

// One write transaction; a cancellation is dropped, any other failure reported.
void writeProjectTemplates(const std::function<void(Connection&)>& body) {
  try {
    // The bodies passed in capture locals of their callers by reference, so this relies on `write`
    // having finished with the body when it returns. The handlers below likewise see only what is
    // thrown before then.
    dependency<DefaultDatabaseKey>().write(body);
  } catch (const CancellationError&) {
  } catch (...) {
    reportProjectTemplatesFailure(std::current_exception());
  }
}

// Sets one column of the configuration's template, selected by its id alone;
// nothing without a configuration.
template <class V>
void updateColumn(const ProjectTemplatesState& state, std::string_view column, const V& value) {
  // Holds the configuration in a local, so the id used in the write belongs to the same
  // configuration that was checked.
  const auto configuration = state.configuration.get();
  if (!configuration) return;
  // The column name becomes part of the SQL text, since a placeholder can stand only for a value;
  // callers must pass fixed names, as the ones here do. The value and the id are bound. For
  // `defaultSortInvert` the text is UPDATE "projectTemplates" SET "defaultSortInvert" = ? WHERE
  // "id" = ?.
  const std::string sql = R"(UPDATE "projectTemplates" SET ")" + std::string(column) + R"(" = ? WHERE "id" = ?)";
  writeProjectTemplates([&](Connection& c) { c.execute(sql, value, configuration->projectTemplate.id); });
}

// The pointer leads into the argument, so the caller must keep the configuration in a named local
// for as long as it uses the result. Passing `configuration.get()` directly could leave it
// dangling.
const ProjectTemplate* storedTemplate(const std::optional<ProjectConfiguration>& configuration) {
  return configuration ? &configuration->projectTemplate : nullptr;
}

// No configuration and a configuration without a binding both give `nullopt`, so `followBinding`
// treats a change from one to the other as no change.
std::optional<PathBinding::ID> bindingID(const std::optional<ProjectConfiguration>& configuration) {
  if (!configuration || !configuration->pathBinding) return std::nullopt;
  return configuration->pathBinding->id;
}

// Follows the configuration, sending each new identifier of this machine's
// binding (the current one first).
Effect<ProjectTemplatesAction> followBinding(const ProjectTemplatesState& state) {
  // Captures the shared configuration itself, not the state, so the loop can run on after `reduce`
  // has returned. `next` gives an optional around an optional id: an empty outer one ends the
  // loop, while an empty inner one is sent on as "no binding". Dropping duplicates keeps an edit
  // of another column, such as the canvas color, from restarting the status stream.
  return Effect<ProjectTemplatesAction>::run([configuration = state.configuration](Send<ProjectTemplatesAction> send) {
    auto ids = configuration.changes()
                   .map([](const std::optional<ProjectConfiguration>& c) { return bindingID(c); })
                   .removeDuplicates();
    while (auto id = ids.next()) send(ProjectTemplatesFeature::observeBinding{std::move(*id)});
  });
}

// A later id takes over from the earlier stream under the same cancel id, so statuses of the old
// binding do not mix with those of the new one. An absent id is passed to the client as well.
Effect<ProjectTemplatesAction> observe(const std::optional<PathBinding::ID>& id) {
  return Effect<ProjectTemplatesAction>::run([id](Send<ProjectTemplatesAction> send) {
           auto stream = dependency<PathBindingsObserverClient>().statusStream(id);
           while (auto status = stream.next()) send(ProjectTemplatesFeature::pathBindingStatus{std::move(*status)});
         })
      .cancellable(ProjectTemplatesFeature::CancelID::observeBinding, true);
}

void chooseFolder(ProjectTemplatesState& state, const ProjectTemplatesFeature::FileImporterResult& result) {
  // Comes first so that the picker closes on every path below, the early returns included.
  state.isDirectoryPickerPresented = false;
  // A picker error is logged in detail, while the pane gets only a short text.
  if (const auto* error = std::get_if<std::exception_ptr>(&result.value)) {
    reportIssue("project template settings file picker: " + describeError(*error));
    state.fileImporterError = "Could not access folder";
    return;
  }
  const auto& urls = std::get<std::vector<URL>>(result.value);
  // An empty selection changes nothing, and an error text already shown stays.
  if (urls.empty()) return;
  // Only the first folder counts.
  const auto folder = RootURL::fromURL(urls.front());
  const auto configuration = state.configuration.get();
  // Without a usable folder or a template to attach it to, there is nothing to write.
  if (!folder || !configuration) return;
  try {
    dependency<DefaultDatabaseKey>().write(
        [&](Connection& c) { setProjectsFolder(c, configuration->projectTemplate, *folder); });
    // Reached only when the write did not throw, so a success removes the message of an earlier
    // failure.
    state.fileImporterError.reset();
  } catch (...) {
    // Shown in the pane; the transaction leaves nothing behind.
    state.fileImporterError = "Could not access folder";
  }
}

Effect<ProjectTemplatesAction> reduceProjectTemplatesCore(ProjectTemplatesState& state,
                                                          const ProjectTemplatesAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<ProjectTemplatesAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ProjectTemplatesFeature::askForNameEveryTimeChanged>) {
          updateColumn(state, "askForNameEveryTime", a.value);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::canvasColorChanged>) {
          updateColumn(state, "defaultCanvasColor", a.value);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::gridColumnsChanged>) {
          updateColumn(state, "defaultGridColumns", a.value);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::filePathChanged>) {
          updateColumn(state, "relativePathTemplate", ProjectPathTemplate{a.text});
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::filterFieldToggled>) {
          // The set as last delivered, the field added or removed.
          std::set<FilterField> fields = state.filterFields();
          // The column holds the whole set, so a toggle rewrites all of it: with one field stored,
          // turning on a second writes both. Turning on a field already in the set, or turning off
          // one that is not, writes the same set again. Turning off the last field writes an empty
          // set and does not clear the column.
          if (a.isOn)
            fields.insert(a.field);
          else
            fields.erase(a.field);
          updateColumn(state, "defaultFilterFields", JSONColumn<std::set<FilterField>>{fields});
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::sortInvertChanged>) {
          updateColumn(state, "defaultSortInvert", a.value);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::sortOrderChanged>) {
          updateColumn(state, "defaultSortOrder", a.value);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::fileImporterResult>) {
          chooseFolder(state, a.result);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::observeBinding>) {
          return observe(a.id);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::pathBindingStatus>) {
          state.pathBindingStatus = a.status;
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::createDefaultTemplate>) {
          writeProjectTemplates([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); });
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::fileImporterCancelled>) {
          // Cancelling only closes the picker; the folder and any error text stay as they were.
          state.isDirectoryPickerPresented = false;
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::locationButtonTapped>) {
          state.isDirectoryPickerPresented = true;
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::revealInFileManagerButtonTapped>) {
          const auto configuration = state.configuration.get();
          // Both guards end without an effect: with no configuration there is no root, and a root
          // whose text does not parse as a URL cannot be revealed.
          if (!configuration) return Effect<ProjectTemplatesAction>::none();
          const auto url = URL::fromString(configuration->rootURL().rawValue());
          if (!url) return Effect<ProjectTemplatesAction>::none();
          return Effect<ProjectTemplatesAction>::run(
              [url = *url](Send<ProjectTemplatesAction>) { dependency<RevealInFileManagerKey>()(url); });
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::task>) {
          return followBinding(state);
        } else if constexpr (std::is_same_v<A, ProjectTemplatesFeature::onDisappear>) {
          // Stops the status stream; the last `pathBindingStatus` stays in the state.
          return Effect<ProjectTemplatesAction>::cancel(ProjectTemplatesFeature::CancelID::observeBinding);
        }
        // Reached by the branches that finish their work within the call, and by an action without
        // a branch, such as `binding`.
        return Effect<ProjectTemplatesAction>::none();
      },
      action);
}

}  // namespace

// Starts from an absent configuration, a case that each getter below answers with its default.
ProjectTemplatesFeature::State::State()
    : configuration(std::nullopt, DefaultProjectConfiguration(), dependency<DefaultDatabaseKey>()) {}

std::string ProjectTemplatesFeature::State::filePath() const {
  const auto c = configuration.get();
  // Two things may be absent, the template and its path; either way the default path template is
  // shown. The local `c` must outlive `t`, which points into it, and the other getters follow the
  // same pattern.
  if (const auto* t = storedTemplate(c); t && t->relativePathTemplate) return t->relativePathTemplate->rawValue;
  return ProjectPathTemplate::defaultValue().rawValue;
}

bool ProjectTemplatesFeature::State::askForNameEveryTime() const {
  const auto c = configuration.get();
  const auto* t = storedTemplate(c);
  return t && t->askForNameEveryTime;
}

CanvasColor ProjectTemplatesFeature::State::canvasColor() const {
  const auto c = configuration.get();
  const auto* t = storedTemplate(c);
  // The column is optional: unset means dark gray, and nothing is written to the database for it.
  return t && t->defaultCanvasColor ? *t->defaultCanvasColor : CanvasColor::darkGray;
}

int ProjectTemplatesFeature::State::gridColumns() const {
  const auto c = configuration.get();
  const auto* t = storedTemplate(c);
  // The cast covers both sources, the stored number and the default count, so they need not share
  // one integer type.
  return int(t && t->defaultGridColumns ? *t->defaultGridColumns : PhotoGridColumns::defaultValue().count());
}

WorkingSetSort ProjectTemplatesFeature::State::sortOrder() const {
  const auto c = configuration.get();
  const auto* t = storedTemplate(c);
  return t && t->defaultSortOrder ? *t->defaultSortOrder : WorkingSetSort::originalDateTime;
}

bool ProjectTemplatesFeature::State::sortInvert() const {
  const auto c = configuration.get();
  const auto* t = storedTemplate(c);
  // An unset column and a missing template both mean not inverted.
  return t && t->defaultSortInvert.value_or(false);
}

std::set<FilterField> ProjectTemplatesFeature::State::filterFields() const {
  const auto c = configuration.get();
  const auto* t = storedTemplate(c);
  // Returns a copy, which the toggle branch can change without touching the configuration.
  return t && t->defaultFilterFields ? *t->defaultFilterFields : std::set<FilterField>{};
}

Effect<ProjectTemplatesAction> ProjectTemplatesFeature::reduce(ProjectTemplatesState& state,
                                                               const ProjectTemplatesAction& action) const {
  // Bound fields are applied to the state first. The core has no branch for `binding`, so such an
  // action then passes through it without an effect.
  if (const auto* b = std::get_if<binding>(&action)) b->action.apply(state);
  return reduceProjectTemplatesCore(state, action);
}

}  // namespace pelora
