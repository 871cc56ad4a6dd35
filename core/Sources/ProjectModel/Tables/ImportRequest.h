// What an import batch was asked to import, stored as JSON in the batch's
// `request` column. The document is an object with exactly one member named
// after the kind of request, holding {"_0": <payload>}:
//   {"files": {"_0": {"urls": ["file:///a/"], "contentTypes": []}}}
// Members whose keys name no kind are ignored on reading.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "ProjectModel/Tables/ImportRequestPayloads.h"

namespace pelora {

// A Lightroom Classic catalog to import; the criteria are applied by the
// import engine when it reads the catalog.
struct LightroomClassicCatalogImportRequest {
  URL url = importRequestPlaceholderURL();  // the catalog file
  std::set<ContentType> contentTypes;
  std::optional<std::int64_t> rating;
  std::optional<bool> picked;
  std::optional<std::string> rootFolderName;
  std::optional<std::string> pathPrefix;
  PELORA_PAYLOAD_CASE("lightroomClassicCatalog")
  PELORA_RECORD(LightroomClassicCatalogImportRequest, url, contentTypes, rating, picked, rootFolderName, pathPrefix)
};

// Equal when of the same kind with equal payloads. Not hashable: nothing
// keys by a request.
struct ImportRequest {
  // In declaration order; the order is part of no stored form.
  using Payload = std::variant<FilesImportRequest, FilesDragAndDropImportRequest,
                               LightroomClassicCatalogImportRequest, LightroomCatalogPhotosImportRequest,
                               TransferImportRequest, TransferWatchRequest, TransferCopyRequest,
                               ApplePhotosImportRequest, WatchedFolderRequest>;

  Payload payload;

  // A `files` request for nothing.
  ImportRequest() = default;
  template <class P>
    requires std::is_constructible_v<Payload, P&&> && (!std::is_same_v<std::decay_t<P>, ImportRequest>)
  ImportRequest(P&& payload)  // NOLINT: a payload is a request of its kind
      : payload(std::forward<P>(payload)) {}
  // Copied, moved and destroyed wherever a batch is held: each visits the
  // nine kinds, so they are compiled once, in ImportRequest.cpp.
  ImportRequest(const ImportRequest&);
  ImportRequest(ImportRequest&&) noexcept;
  ImportRequest& operator=(const ImportRequest&);
  ImportRequest& operator=(ImportRequest&&) noexcept;
  ~ImportRequest();

  // The payload when the request is of kind P.
  template <class P>
  const P* as() const {
    return std::get_if<P>(&payload);
  }

  // The name proposed for a new group that collects the photos of an import
  // of this request started at `date`: a folder name where the request names
  // one folder (the single directory chosen, the folder of a transfer's
  // first file, a watched folder, a transfer's destination), a transfer's
  // event name when it has a non-empty one, and otherwise the name
  // "Imported <time>" of `ProjectGroup::importedName`.
  std::string groupName(Date date) const;

  friend bool operator==(const ImportRequest&, const ImportRequest&);
};

// Reading fails with a type mismatch "Invalid number of keys found, expected
// one." when the document is not an object or does not hold exactly one
// member named after a kind; a payload that does not match its record fails
// with the reader's error for it.
template <>
struct Codable<ImportRequest> {
  static void encode(Encoder& e, const ImportRequest& value);
  static ImportRequest decode(const Decoder& d);
};

}  // namespace pelora
