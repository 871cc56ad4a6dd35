/*
 * Turns the import dialog's actions into changes of one optional destination (source list, catalog
 * picker, file panel or alert) and into effects. Images chosen in the file panel, the picker or a
 * photo collection become a requestImport action, which is handed on to be screened and written as
 * a batch. Looks take another way: they are read and written to the project inside the reduce
 * call, and their problems are gathered into one alert. Two orders matter: a source tapped in the
 * list waits in pendingSource until the list is dismissed, and a pending file import must be
 * cleared before open can put anything in its place. The state reads its sources from the settings
 * database and keeps the last source and panel directory as preferences.
 */
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"

#include <exception>
#include <string>
#include <utility>

#include "BaseModel/ContentType.h"
#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogInternal.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "LookDocument/LookDocument.h"
#include "ProjectModel/ProjectLook.h"
#include "SettingsModel/SettingsDatabase.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

using F = ImportDialogFeature;
using Action = F::Action;

// This machine's import sources; a settings database that was never set up
// (tests, previews) has none.
struct LocatedSourcesIfAny {
  LocatedImportSourcesRequest request;
  std::vector<LocatedImportSource> fetch(Connection& connection) const {
    // sqlite_master lists the tables of the database, so the check itself works in an empty one.
    // Selecting from a table that does not exist is an error in SQLite, hence the check before the
    // real fetch.
    const bool hasSources =
        connection
            .fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'importSources'")
            .value_or(0) > 0;
    if (!hasSources) return {};
    return request.fetch(connection);
  }
};

// The preference key in which the open panel remembers its last folder. It has to be built from
// the identifier that fileImportDialogConfiguration gives the panel for a chosen folder; with
// another one, clearing lastDirectory would not reach that panel.
std::string lastDirectoryKey() { return std::string(F::folderPanelIdentifier) + " - NSOSPLastRootDirectory"; }

URL picturesFolder() { return URL::fileURL(xdg::picturesDirectory(), true); }

Effect<Action> sendNow(Action action) { return Effect<Action>::send(std::move(action)); }

// Goes through requestImport rather than straight to createImportBatch, so that the URLs are
// screened and checked against camera cards first.
Effect<Action> request(ImportRequest request) {
  return sendNow(F::requestImport{std::move(request), CreateImportOption::addToProject()});
}

// Restricts the request to images; the two optional fields stay unset.
FilesImportRequest filesRequest(std::vector<URL> urls) {
  return FilesImportRequest{std::move(urls), {ContentType(UTType::image())}, std::nullopt, std::nullopt};
}

// Parses the raw text first, so that its encoding is kept as it stands, and falls back to the file
// URL where the text does not parse.
URL asURL(const AbsoluteURL& url) { return URL::fromString(url.rawValue()).value_or(url.fileURL()); }

// Puts `destination` in place unless a file import is pending, which
// nothing replaces.
void open(F::State& state, F::Destination::State destination) {
  // The new destination is dropped, not queued: an alert raised while a file import is pending
  // does not appear later. Code that means to follow a file import has to clear the destination
  // first.
  if (state.isFileImportPending()) return;
  state.destination = std::move(destination);
}

void openPicker(F::State& state, const CatalogPickerSource& source) { open(state, CatalogPickerFeature::State(source)); }

const Logger& lookImportLogger() {
  static const Logger logger("ImportDialogFeature");
  return logger;
}

// What kept chosen files out of the looks: files of another kind, and look
// files that could not be read, each with what is wrong with it.
struct LookImportRefusals {
  std::vector<std::string> otherKinds;
  std::vector<F::UnreadLook> unread;

  // The alert that says so, if any: the unread files, each named (the
  // other kinds among them), else the alert about other kinds.
  std::optional<F::Alert> alert() const {
    // Without unread files, the other kinds get the general alert, and no refusals at all give
    // none.
    if (unread.empty()) return otherKinds.empty() ? std::nullopt : std::optional(F::notALookAlert());
    std::vector<F::UnreadLook> files = unread;
    // The other kinds come after the unread files, whatever order they were chosen in. Choosing
    // a.cube and then a damaged b.peloralook gives an alert that lists b.peloralook first and
    // a.cube second; a.cube alone gives notALookAlert instead.
    for (const auto& name : otherKinds)
      files.push_back({name, "Only looks saved from Pelora (.peloralook files) can be imported."});
    return F::unreadLooksAlert(files);
  }
};

// Reads each chosen file as a look document and adds it to the top of the
// project's looks, one write each; what is of another kind or cannot be
// read is left out and answered.
LookImportRefusals importLooks(const F::State& state, const std::vector<URL>& urls) {
  LookImportRefusals refusals;
  for (const auto& url : urls) {
    const auto type = UTType::fromFilenameExtension(url.pathExtension());
    // A name whose extension yields no type counts as another kind, just like a type that does not
    // conform to the look type. The file is not opened for this.
    if (!type || !type->conforms(LookDocument::contentType())) {
      refusals.otherKinds.push_back(url.lastPathComponent());
      continue;
    }
    // Declared outside the try block so that the document outlives it, and optional because there
    // is nothing to hold until the read succeeds.
    std::optional<LookDocument> document;
    try {
      document = LookDocument::read(url);
    } catch (const std::exception& error) {
      // The problem text goes to both the log and the alert; it is logged before unread is moved
      // away.
      F::UnreadLook unread{url.lastPathComponent(), LookDocument::readProblem(error)};
      lookImportLogger().notice("The look %s cannot be read: %s", url.fileSystemPath().c_str(), unread.problem.c_str());
      refusals.unread.push_back(std::move(unread));
      continue;
    }
    const ResolvedLook look = document->resolvedLook();
    ProjectLook::Draft draft;
    draft.projectId = state.projectId;
    draft.dataVersion = ProjectLook::DataVersion::v1;
    draft.name = document->name;
    draft.position = 0;
    draft.shortcut = std::nullopt;
    draft.editVersion = EditVersion{};
    draft.lookComponentFields = LookComponentFields{look.formationType, look.formations, look.graph};
    try {
      // Each look has a write of its own, so a failure leaves the looks written before it in place
      // and the loop goes on. Such a failure is reported as an issue and is not among the returned
      // refusals.
      dependency<DefaultDatabaseKey>().write([&](Connection& connection) { insert(connection, draft); });
    } catch (...) {
      reportUnlessCancelled(std::current_exception());
    }
  }
  return refusals;
}

void importLooksAndTell(F::State& state, const std::vector<URL>& urls) {
  // open drops the alert while a file import is pending, so the answer to a file panel must clear
  // the destination before calling this.
  if (auto alert = importLooks(state, urls).alert()) open(state, std::move(*alert));
}

// Asks for access first; without it only the alert follows.
Effect<Action> importPhotosAssets(std::vector<PhotosAssetLocalIdentifier> assets) {
  return Effect<Action>::run(
      [assets = std::move(assets), photos = dependency<PhotosLibraryClient>()](Send<Action> send) {
        // Runs inside the effect, since asking for authorization may have to wait for an answer.
        if (!isPhotosAccessGranted(photos.requestAuthorization())) {
          if (!isCancelled()) send(F::photosLibraryAccessDenied{});
          return;
        }
        // Checked again after the wait, so that an effect cancelled in the meantime sends nothing.
        if (!isCancelled())
          send(F::requestImport{ApplePhotosImportRequest{assets}, CreateImportOption::addToProject()});
      },
      [](std::exception_ptr error, Send<Action>) { reportUnlessCancelled(error); });
}

// Like importPhotosAssets, but the collection is resolved to its image identifiers inside the
// effect, once access is granted.
Effect<Action> importPhotosCollection(PhotosCollectionLocalIdentifier collection) {
  return Effect<Action>::run(
      [collection = std::move(collection), photos = dependency<PhotosLibraryClient>()](Send<Action> send) {
        if (!isPhotosAccessGranted(photos.requestAuthorization())) {
          if (!isCancelled()) send(F::photosLibraryAccessDenied{});
          return;
        }
        auto assets = photos.imageLocalIdentifiers(collection);
        // An empty collection ends here without an alert or a request.
        if (assets.empty() || isCancelled()) return;
        send(F::requestImport{ApplePhotosImportRequest{std::move(assets)}, CreateImportOption::addToProject()});
      },
      [](std::exception_ptr error, Send<Action>) { reportUnlessCancelled(error); });
}

Effect<Action> importCatalogSelection(F::State& state, const CatalogSelection& selection, const UUID& from) {
  // The built-in library is not one of the stored sources, so remembering its id would leave
  // lastImportSource with nothing to find. The id remembered before stays in place.
  if (from != F::builtInPhotosLibrarySource().id)
    state.lastImportSourceId.withLock([&](std::optional<UUID>& id) { id = from; });
  return std::visit(
      [&](const auto& chosen) -> Effect<Action> {
        using C = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<C, CatalogSelection::Files>) {
          std::vector<URL> urls;
          for (const auto& url : chosen.urls) urls.push_back(asURL(url));
          return request(filesRequest(std::move(urls)));
        } else if constexpr (std::is_same_v<C, CatalogSelection::LightroomPhotos>) {
          LightroomCatalogPhotosImportRequest photos;
          photos.catalog = asURL(chosen.catalog);
          // Keeps each file's photoId beside its URL, which a plain files request could not carry.
          for (const auto& file : chosen.files) photos.files.push_back({asURL(file.url), file.photoId});
          return request(std::move(photos));
        } else {
          // Leaves before the effect, so that nobody is asked for photo access with nothing to
          // import.
          if (chosen.identifiers.empty()) return Effect<Action>::none();
          return importPhotosAssets(chosen.identifiers);
        }
      },
      selection.value);
}

Effect<Action> reduceDestination(F::State& state, const PresentationAction<F::Destination::Action>& action) {
  const auto* presented = action.presentedAction();
  // A dismissal carries no presented action and needs nothing further here.
  if (!presented) return Effect<Action>::none();
  if (const auto* list = std::get_if<F::Destination::sourceList>(presented)) {
    if (const auto* edit = std::get_if<SourceListFeature::editButtonTapped>(&list->action)) {
      std::optional<ImportSource::ID> id;
      if (edit->sourceId) id = ImportSource::ID(*edit->sourceId);
      // The list stays open; the edit request only goes out as a delegate message, without an id
      // when the button belongs to no source.
      return sendNow(F::delegate{F::Delegate{F::Delegate::didRequestEditImportSource{id}}});
    }
    if (const auto* tapped = std::get_if<SourceListFeature::sourceTapped>(&list->action)) {
      // Closes the list and puts the source aside instead of opening the picker at once. The
      // picker follows when sourceListDismissed arrives, so the one is gone before the other is
      // presented.
      state.destination = std::nullopt;
      state.pendingSource = tapped->source;
    } else if (std::holds_alternative<SourceListFeature::cancelButtonTapped>(list->action)) {
      // pendingSource is left alone, so the dismissal that follows a cancel finds no source and
      // opens nothing.
      state.destination = std::nullopt;
    }
    return Effect<Action>::none();
  }
  // std::get throws if the action is neither of the list nor of the picker. A further destination
  // with actions of its own needs a branch before this line.
  const auto& picker = std::get<F::Destination::catalogPicker>(*presented);
  const auto* delegate = std::get_if<CatalogPickerFeature::delegate>(&picker.action);
  if (!delegate) return Effect<Action>::none();
  // Whatever the picker's delegate message says, it closes the picker; didImport alone goes on to
  // an import. The message lives in the action, not in the state, so it outlasts this reset.
  state.destination = std::nullopt;
  if (const auto* imported = std::get_if<CatalogPickerFeature::Delegate::didImport>(&delegate->message.value))
    return importCatalogSelection(state, imported->selection, imported->from);
  return Effect<Action>::none();
}

Effect<Action> reduceFileImporterResponse(F::State& state, const F::FileImporterResult& result) {
  if (const auto* failure = std::get_if<F::FileImporterFailure>(&result)) {
    reportIssue(failure->localizedDescription);
    // A failed panel closes the destination whatever it holds, and the reason goes to issue
    // reporting rather than into an alert.
    state.destination = std::nullopt;
    return Effect<Action>::none();
  }
  const auto* pending = state.destination ? std::get_if<F::FileImport>(&*state.destination) : nullptr;
  // A response with no pending file import, such as one that arrives after a cancel, is ignored.
  if (!pending) return Effect<Action>::none();
  // Copied, because pending points into the destination that the next line destroys.
  const F::FileImport::Kind kind = pending->kind;
  // Cleared before the looks are read; otherwise the file import would still be pending and open
  // would drop their alert.
  state.destination = std::nullopt;
  const auto& urls = std::get<F::FileImporterURLs>(result).urls;
  if (std::holds_alternative<F::FileImport::Looks>(kind)) {
    importLooksAndTell(state, urls);
    return Effect<Action>::none();
  }
  // The chosen URLs go on as they are, folders included; screening happens in requestImport.
  return request(filesRequest(urls));
}

}  // namespace

// One branch for each action type, chosen at compile time. A new action type lands in the last
// branch, whose static_assert stops the build until it has a branch of its own. Branches that do
// not return an effect themselves fall through to the shared none at the end.
Effect<Action> reduceImportDialog(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::createImportBatch>) {
          return reduceCreateImportBatch(state, a);
        } else if constexpr (std::is_same_v<A, F::requestImport>) {
          return reduceRequestImport(state, a);
        } else if constexpr (std::is_same_v<A, F::delegate>) {
          // Delegate messages are meant for the parent, so the dialog does nothing with its own.
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, F::destination>) {
          return reduceDestination(state, a.action);
        } else if constexpr (std::is_same_v<A, F::excludedFilesNotAdded>) {
          open(state, F::excludedFilesAlert());
        } else if constexpr (std::is_same_v<A, F::sharedWithYouFilesNotAdded>) {
          open(state, F::sharedWithYouAlert());
        } else if constexpr (std::is_same_v<A, F::photosLibraryAccessDenied>) {
          open(state, F::photosLibraryAccessAlert());
        } else if constexpr (std::is_same_v<A, F::fileImporterCancelled>) {
          state.destination = std::nullopt;
        } else if constexpr (std::is_same_v<A, F::fileImporterIsPresented>) {
          // Hiding the panel changes the flag but keeps the destination: the import stays pending
          // until a response or a cancel clears it, and the kind is still there when the response
          // comes.
          if (auto* pending = state.destination ? std::get_if<F::FileImport>(&*state.destination) : nullptr)
            pending->isPresented = a.isPresented;
        } else if constexpr (std::is_same_v<A, F::fileImporterResponse>) {
          return reduceFileImporterResponse(state, a.result);
        } else if constexpr (std::is_same_v<A, F::importAllFromLightroomCollection>) {
          return reduceLightroomCollectionImport(state, a.collectionId);
        } else if constexpr (std::is_same_v<A, F::importAllFromPhotosCollection>) {
          return importPhotosCollection(a.collection);
        } else if constexpr (std::is_same_v<A, F::importCatalogSelection>) {
          return importCatalogSelection(state, a.selection, a.from);
        } else if constexpr (std::is_same_v<A, F::importCommand>) {
          open(state, SourceListFeature::State(state.sources.reader().map(&catalogPickerSources), true));
        } else if constexpr (std::is_same_v<A, F::importFilesCommand>) {
          open(state, F::FileImport{F::FileImport::Images{std::nullopt}, true});
        } else if constexpr (std::is_same_v<A, F::importImagesFromFolder>) {
          // The folder travels with the destination and becomes the panel's starting place in
          // fileImportDialogConfiguration.
          open(state, F::FileImport{F::FileImport::Images{a.folder}, true});
          // Else the panel would start where it was last left, not in the folder.
          state.lastDirectory.withLock([](std::optional<Data>& directory) { directory = std::nullopt; });
        } else if constexpr (std::is_same_v<A, F::importLookFiles>) {
          importLooksAndTell(state, a.urls);
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, F::importLooksCommand>) {
          open(state, F::FileImport{F::FileImport::Looks{}, true});
        } else if constexpr (std::is_same_v<A, F::importFromLastSourceCommand>) {
          // Does nothing when no source is remembered or the remembered one is no longer listed.
          if (auto source = state.lastImportSource()) openPicker(state, catalogPickerSource(*source));
        } else if constexpr (std::is_same_v<A, F::importFromPhotosLibraryCommand>) {
          openPicker(state, state.photosLibrarySource());
        } else if constexpr (std::is_same_v<A, F::importFromLightroomCatalog>) {
          // Opens the picker only for a catalog that can be matched to one of the known sources;
          // any other leaves the dialog as it is.
          if (auto found = LocatedImportSource::findLightroomCatalog(a.catalog, state.sources.get()))
            openPicker(state, catalogPickerSource(found->first));
        } else {
          static_assert(std::is_same_v<A, F::sourceListDismissed>);
          // The exchange takes the source and empties pendingSource in one step, so a second
          // dismissal does not open the picker again.
          if (auto source = std::exchange(state.pendingSource, std::nullopt))
            state.destination = CatalogPickerFeature::State(*source);
        }
        return Effect<Action>::none();
      },
      static_cast<const Action::variant&>(action));
}

CatalogPickerSource catalogPickerSource(const LocatedImportSource& source) {
  // The id is carried over raw, so that the one a selection brings back can be stored and later
  // matched by lastImportSource.
  return CatalogPickerSource{source.id.rawValue, source.name, source.catalogSource()};
}

std::vector<CatalogPickerSource> catalogPickerSources(const std::vector<LocatedImportSource>& sources) {
  std::vector<CatalogPickerSource> converted;
  converted.reserve(sources.size());
  for (const auto& source : sources) converted.push_back(catalogPickerSource(source));
  return converted;
}

const CatalogPickerSource& ImportDialogFeature::builtInPhotosLibrarySource() {
  // Static, so that the id stays the same for the whole run; importCatalogSelection compares
  // against it to tell this source from a stored one.
  static const CatalogPickerSource source{UUID(), "Photo Library", CatalogSource::photosLibrary()};
  return source;
}

// The sources begin as an empty list with a fetch from the settings database behind it, and both
// preferences begin as unset.
ImportDialogFeature::State::State(std::int64_t projectId)
    : projectId(projectId),
      lastDirectory(SharedKey::preference(lastDirectoryKey()), std::nullopt),
      lastImportSourceId(SharedKey::preference(lastImportSourceIdKey), std::nullopt),
      sources(std::vector<LocatedImportSource>(), FetchRequest<std::vector<LocatedImportSource>>(LocatedSourcesIfAny{}),
              dependency<SettingsDatabaseKey>()) {}

std::optional<LocatedImportSource> ImportDialogFeature::State::lastImportSource() const {
  const auto id = lastImportSourceId.get();
  if (!id) return std::nullopt;
  // A remembered id can outlive its source. If the source has been removed, the search ends
  // without a match and the result is empty.
  return sources.read([&](const std::vector<LocatedImportSource>& all) -> std::optional<LocatedImportSource> {
    for (const auto& source : all)
      if (source.id.rawValue == *id) return source;
    return std::nullopt;
  });
}

CatalogPickerSource ImportDialogFeature::State::photosLibrarySource() const {
  // The first photo library among the stored sources wins, so its own name and id are used; the
  // built-in one stands in when there is none.
  return sources.read([](const std::vector<LocatedImportSource>& all) {
    for (const auto& source : all)
      if (std::holds_alternative<LocatedImportSource::Location::PhotosLibrary>(source.location.value))
        return catalogPickerSource(source);
    return builtInPhotosLibrarySource();
  });
}

bool ImportDialogFeature::State::isFileImportPending() const {
  // True even while the panel is hidden, unlike isFileImporterPresented. open relies on this wider
  // test to protect an import whose response is still to come.
  return destination && std::holds_alternative<FileImport>(*destination);
}

bool ImportDialogFeature::State::isFileImporterPresented() const {
  const auto* pending = destination ? std::get_if<FileImport>(&*destination) : nullptr;
  return pending && pending->isPresented;
}

FileImportDialogConfiguration ImportDialogFeature::State::fileImportDialogConfiguration() const {
  const auto* pending = destination ? std::get_if<FileImport>(&*destination) : nullptr;
  // The configuration is asked for as a value even when no file import is pending, so an idle one
  // that accepts images is returned.
  if (!pending) {
    static const FileImportDialogConfiguration idle{{UTType::image()}, false, "", "", std::nullopt, ""};
    return idle;
  }
  if (std::holds_alternative<FileImport::Looks>(pending->kind))
    return {{LookDocument::contentType()}, true, looksPanelIdentifier, "Import", picturesFolder(), "Import Looks"};
  // The kind is not Looks here, so std::get holds as long as Looks and Images are the two kinds.
  const auto& images = std::get<FileImport::Images>(pending->kind);
  // Without a folder the panel starts in the pictures folder and uses the images identifier. With
  // one it uses folderPanelIdentifier, the identifier lastDirectoryKey is built from.
  if (!images.from)
    return {{UTType::folder(), UTType::image()}, true, imagesPanelIdentifier, "Add", picturesFolder(), "Add Images"};
  // The root's own text: already encoded, never encoded again.
  return {{UTType::folder(), UTType::image()}, true, folderPanelIdentifier, "Add",
          URL::fromString(images.from->rawValue()).value_or(images.from->url()), "Add Images"};
}

// Names both places a refused file may come from, since the action that leads here does not say
// which one applied.
ImportDialogFeature::Alert ImportDialogFeature::excludedFilesAlert() {
  return {"Some images weren\u2019t added",
          "Images in temporary folders (such as /tmp) or inside a photo library can\u2019t be added. Move them "
          "to a folder of your own first.",
          {}};
}

ImportDialogFeature::Alert ImportDialogFeature::sharedWithYouAlert() {
  return {"Some images weren\u2019t added",
          "Images in Shared with You need to be saved to your Photos Library. In Photos, choose Image \u203a Save "
          "Shared Photo, then add them again.",
          {}};
}

ImportDialogFeature::Alert ImportDialogFeature::notALookAlert() {
  return {"Only looks can be imported",
          "Import Looks adds looks saved from Pelora (.peloralook files) to this project. To use a LUT such as a "
          ".cube file, choose it in the editor under Formation \u203a Custom LUT.",
          {}};
}

// Expects at least one file; LookImportRefusals::alert calls it only when something was unread.
// One file puts its name in the title and its problem in the message. Two files give the title "2
// files couldn’t be imported as looks" and one line each, name before problem.
ImportDialogFeature::Alert ImportDialogFeature::unreadLooksAlert(const std::vector<UnreadLook>& files) {
  const auto quoted = [](const std::string& name) { return "\u201c" + name + "\u201d"; };
  if (files.size() == 1)
    return {quoted(files.front().fileName) + " couldn\u2019t be imported as a look", files.front().problem, {}};
  std::string message;
  for (const auto& file : files) {
    // The line break goes before each entry but the first, so the message does not end in an empty
    // line.
    if (!message.empty()) message += '\n';
    message += quoted(file.fileName) + ": " + file.problem;
  }
  return {std::to_string(files.size()) + " files couldn\u2019t be imported as looks", message, {}};
}

ImportDialogFeature::Alert ImportDialogFeature::photosLibraryAccessAlert() {
  // Built anew on each call, so the text names the folder that photosLibraryFolder gives at that
  // moment.
  return {"Pelora can\u2019t access the photo library",
          "The photo library folder \u201c" + photosLibraryFolder().string() + "\u201d is missing or cannot be read.",
          {}};
}


}  // namespace pelora
