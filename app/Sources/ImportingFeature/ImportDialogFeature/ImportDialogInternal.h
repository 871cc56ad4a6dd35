// What the import dialog's units share: the screening of requests, the
// batch write, and the two flows that the own reducer hands on.
#pragma once

#include <exception>
#include <optional>
#include <source_location>
#include <vector>

#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "URL/URL.h"

namespace pelora {

// The file URLs of a request, in order: the files of a files or drop
// request, a catalog file, the files of catalog photos, a transfer's files,
// a watched or transfer folder; none for photo-library assets.
std::vector<URL> importRequestURLs(const ImportRequest& request);
// Photo-library assets: no identifier. Any other request: no URL that is a
// file URL.
bool isEmptyImportRequest(const ImportRequest& request);
// Whether `url`'s path components begin with every component of `folder`
// (taken as given); a URL equal to the folder lies in it.
bool liesWithin(const URL& url, const URL& folder);

struct ScreenedImportRequest {
  // The request without the refused URLs, the others in their order.
  ImportRequest request;
  // The refused URLs whose extension names an image type, and the refused
  // folders (of images), in order.
  std::vector<URL> refusedImages;
};
// Only files and drop requests are screened: a URL inside a photo library
// (a ".photoslibrary" package, or the folder that holds this machine's
// library) or inside one of `temporaryDirectories` is refused.
ScreenedImportRequest removeUnaddableFiles(const ImportRequest& request, const std::vector<URL>& temporaryDirectories);

// The asset a refused file stands for: a provider folder's or library
// package's identifier, or the identifier of a file of this machine's
// library folder.
std::optional<PhotosAssetLocalIdentifier> refusedFileAssetIdentifier(const URL& url);

// Reports what a write or an effect threw, unless it is a cancellation.
void reportUnlessCancelled(const std::exception_ptr& error,
                           std::source_location location = std::source_location::current());

// The dialog's own reduce function, run inside the presentation of its
// destination.
Effect<ImportDialogFeature::Action> reduceImportDialog(ImportDialogFeature::State& state,
                                                       const ImportDialogFeature::Action& action);

// `requestImport` and `createImportBatch`.
Effect<ImportDialogFeature::Action> reduceRequestImport(ImportDialogFeature::State& state,
                                                        const ImportDialogFeature::requestImport& action);
Effect<ImportDialogFeature::Action> reduceCreateImportBatch(ImportDialogFeature::State& state,
                                                            const ImportDialogFeature::createImportBatch& action);

// `importAllFromLightroomCollection`: the project's read, then the
// catalog's off the main thread.
Effect<ImportDialogFeature::Action> reduceLightroomCollectionImport(ImportDialogFeature::State& state,
                                                                    std::int64_t collectionId);

// Whether the photo library may be read.
bool isPhotosAccessGranted(PhotosAuthorizationStatus status);

}  // namespace pelora
