/*
 * Connects the folder picker to the folder index and turns index errors into sentences a user can
 * read. The index is opened once into a FolderCatalogIndex, which holds either a reader or the
 * reason there is none, so a failed opening is kept as a value and thrown only when an operation
 * calls get(). The client's three closures share that one index; each fetches the reader first,
 * then does its index work inside readingIndex. Photos also get the availability of their root,
 * checked on disk and not in the index.
 */
#include "CatalogPicker/Folder/FolderCatalogClient.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "CatalogPicker/Shared/CatalogErrorText.h"
#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FolderCatalog/FolderScanner.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/ReasonSentence.h"
#include "ApplicationResources/ApplicationResources.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

constexpr const char* kFailure = "The folder index could not be opened";

// Why the index at `file` could not be opened, in one sentence.
std::string openingFailure(const std::exception_ptr& error, const std::string& file) {
  // The more specific sentence wins; an error that gets none is described in general terms after
  // the same kFailure opening.
  if (auto sentence = catalogErrorSentence(error, kFailure, "Opening the folder index " + file)) return *sentence;
  return sentenceWithReason(kFailure, describeError(error));
}

// `read()`, the index's database errors made "The folder index could not be
// read: <SQLite's reason>." (the statement goes to the log).
template <class Read>
auto readingIndex(const char* what, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (...) {
    const auto error = std::current_exception();
    // Only the database kind is reworded here.
    if (auto sentence = catalogErrorSentence(error, "The folder index could not be read", what,
                                             CatalogErrorKinds::database))
      throw std::runtime_error(*sentence);
    // Rethrows the original exception with its type intact, so callers can still tell errors that
    // got no sentence apart.
    throw;
  }
}

}  // namespace

// Photos without images all get the same default URL, so they cannot be told apart by id.
AbsoluteURL FolderPickerPhoto::id() const {
  return photo.images.empty() ? AbsoluteURL() : photo.images.front().file.absoluteURL();
}

std::optional<URL> FolderPickerPhoto::thumbnail() const {
  if (photo.images.empty()) return std::nullopt;
  // For images A.CR2 and A.JPG the loop passes over the first and returns A.JPG; for A.CR2 alone
  // it finds nothing and the RAW file itself is returned below.
  for (const auto& image : photo.images)
    if (!image.file.contentType.conforms(UTType::rawImage())) return image.file.url();
  return photo.images.front().file.url();
}

std::string FolderPickerPhoto::toolTip() const {
  std::string text;
  for (const auto& image : photo.images) {
    if (!text.empty()) text += '\n';
    text += image.file.url().lastPathComponent();
  }
  // The line break is added only after file names, so a photo without images reads "Unavailable"
  // with no blank line above it.
  if (!isAvailable) text += text.empty() ? "Unavailable" : "\nUnavailable";
  return text;
}

const FolderCatalogReader& FolderCatalogIndex::get() const {
  if (!reader) throw FolderIndexUnavailable(failure);
  return *reader;
}

FolderCatalogIndex FolderCatalogIndex::open(const AbsoluteURL& file) {
  try {
    // The date generator is looked up inside the lambda, so only when the reader asks for a date.
    return {std::make_shared<const FolderCatalogReader>(
                FolderCatalogReader::openSettingAsideDamage(file, [] { return dependency<DateGenerator>()(); })),
            {}};
  } catch (const std::exception&) {
    // The failure becomes part of the value, so every later get() on this index throws the same
    // sentence.
    return {nullptr, openingFailure(std::current_exception(), file.path())};
  }
}

FolderCatalogIndex FolderCatalogIndex::inMemory() {
  try {
    return {std::make_shared<const FolderCatalogReader>(FolderCatalogReader::inMemory()), {}};
  } catch (const std::exception&) {
    return {nullptr, openingFailure(std::current_exception(), "in memory")};
  }
}

AbsoluteURL FolderCatalogReaderKey::liveFile() {
  const auto& identifier = ApplicationResources::application().applicationIdentifier;
  const URL folder = applicationDataDirectory().appending(identifier ? *identifier : "CatalogPicker",
                                                                  DirectoryHint::isDirectory);
  return AbsoluteURL::fromUnsafeURL(folder.appending("FolderCatalog.sqlite", DirectoryHint::notDirectory));
}

FolderCatalogIndex FolderCatalogReaderKey::liveValue() {
  try {
    // liveFile() runs before open() is entered and so outside its try block; this outer one
    // catches a failure to work out the path, which is why the message below names no file.
    return FolderCatalogIndex::open(liveFile());
  } catch (const std::exception&) {
    return {nullptr, openingFailure(std::current_exception(), "of the application")};
  }
}

FolderCatalog::Sort folderCatalogSort(const PhotoSort& sort) {
  // Any field other than fileName sorts by capture time.
  return {sort.field == PhotoSort::Field::fileName ? FolderCatalog::Sort::Field::fileName
                                                   : FolderCatalog::Sort::Field::captureTime,
          sort.isAscending};
}

FolderCatalogClient FolderCatalogClient::over(FolderCatalogIndex index) {
  // The closures own the index jointly, so the reader lives as long as any copy of any of them.
  auto shared = std::make_shared<const FolderCatalogIndex>(std::move(index));
  return {
      .contents =
          [shared](const RootURL& root) {
            // get() stays outside readingIndex, so the reason for a failed opening is thrown as it
            // was stored.
            const FolderCatalogReader& reader = shared->get();
            // Looking up the root's entry is inside the lambda too, so a database error there is
            // reworded like one from the read itself.
            return readingIndex("Reading the folder index's contents",
                                [&] { return reader.contents(reader.root(root)); });
          },
      .sync =
          [shared](const RootURL& root, Progress progress) {
            const FolderCatalogReader& reader = shared->get();
            const FolderCatalog::FolderScanner scanner(root);
            // A cancelled caller stops the sync at its next stored batch:
            // what was stored stays, and the next sync reads the rest.
            checkCancellation();
            readingIndex("Syncing the folder index", [&] {
              reader.sync(scanner, 8, 100, [&](const FolderCatalogReader::SyncProgress& report) {
                checkCancellation();
                // The caller may pass an empty function, and calling that would throw.
                if (progress) progress(report);
              });
            });
          },
      .photos =
          [shared](const RootURL& root, const FolderCatalog::Scope& scope, const FolderCatalog::Filter& filter,
                   const PhotoSort& sort) {
            const FolderCatalogReader& reader = shared->get();
            // One look at the disk for the whole list, before the index is read.
            std::error_code error;
            // The error_code overload reports a failed check instead of throwing, and such a root
            // counts as unavailable; its indexed photos are still listed.
            const bool isAvailable = std::filesystem::exists(root.path(), error) && !error;
            std::vector<FolderPickerPhoto> photos;
            auto found = readingIndex("Reading the folder index's photos", [&] {
              return reader.photos(reader.root(root), scope, filter, folderCatalogSort(sort));
            });
            for (auto& photo : found) photos.push_back({std::move(photo), isAvailable});
            return photos;
          },
  };
}

FolderCatalogClient FolderCatalogClient::liveValue() { return over(dependency<FolderCatalogReaderKey>()); }

FolderCatalogClient FolderCatalogClient::testValue() {
  return {
      .contents = unimplementedThrowing<FolderCatalog::Contents(const RootURL&)>("FolderCatalogClient.contents"),
      .sync = unimplementedThrowing<void(const RootURL&, Progress)>("FolderCatalogClient.sync"),
      .photos = unimplementedThrowing<std::vector<FolderPickerPhoto>(const RootURL&, const FolderCatalog::Scope&,
                                                             const FolderCatalog::Filter&, const PhotoSort&)>(
          "FolderCatalogClient.photos"),
  };
}

}  // namespace pelora
