// What an import batch was asked to import. Stored as JSON in the batch's
// `request` column: an object with exactly one member named after the kind
// of request, holding that kind's payload. The payloads are held unread until
// the import engine's model of them exists, and written back unchanged.
#pragma once

#include <string_view>

#include "Coding/Coding.h"
#include "Coding/JSONDocument.h"

namespace pelora {

struct ImportRequest {
  enum class Kind {
    files,
    filesDragAndDrop,
    lightroomClassicCatalog,
    lightroomCatalogPhotos,
    transfer,
    transferWatch,
    transferCopy,
    applePhotos,
    watchedFolder,
  };

  Kind kind = Kind::files;
  // The kind's payload, an object.
  JSONDocument payload = JSONDocument::fromText("{}");

  friend bool operator==(const ImportRequest&, const ImportRequest&) = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(kind);
    hasher.combine(payload);
  }
};
PELORA_ENUM_TEXTS(ImportRequest::Kind, {files, "files"}, {filesDragAndDrop, "filesDragAndDrop"},
                  {lightroomClassicCatalog, "lightroomClassicCatalog"},
                  {lightroomCatalogPhotos, "lightroomCatalogPhotos"}, {transfer, "transfer"},
                  {transferWatch, "transferWatch"}, {transferCopy, "transferCopy"}, {applePhotos, "applePhotos"},
                  {watchedFolder, "watchedFolder"})

// Decoding fails with a type mismatch "Invalid number of keys found, expected
// one." unless exactly one member names a kind (other members are ignored),
// and with a type mismatch when the payload is not an object.
template <>
struct Codable<ImportRequest> {
  static void encode(Encoder& e, const ImportRequest& value);
  static ImportRequest decode(const Decoder& d);
};

}  // namespace pelora
