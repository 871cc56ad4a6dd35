/*
 * Derives a group name from an import request and converts the request to and from JSON. Both work
 * on the payload variant: the name is chosen by the kind it holds, and the coding hands the whole
 * variant to the generic coder.
 */
#include "ProjectModel/Tables/ImportRequest.h"

#include "ProjectModel/ProjectGroup.h"

namespace pelora {

namespace {

// An empty event name counts as absent, so a group never takes it as its name.
std::string eventNameOr(const std::optional<std::string>& eventName, const std::string& fallback) {
  return eventName && !eventName->empty() ? *eventName : fallback;
}

}  // namespace

// A moved request must stay nothrow-movable for the containers that hold
// it, as the implicit members were.
static_assert(std::is_nothrow_move_constructible_v<ImportRequest::Payload>);
static_assert(std::is_nothrow_move_assignable_v<ImportRequest::Payload>);

ImportRequest::ImportRequest(const ImportRequest&) = default;
ImportRequest::ImportRequest(ImportRequest&&) noexcept = default;
ImportRequest& ImportRequest::operator=(const ImportRequest&) = default;
ImportRequest& ImportRequest::operator=(ImportRequest&&) noexcept = default;
ImportRequest::~ImportRequest() = default;
bool operator==(const ImportRequest&, const ImportRequest&) = default;

std::string ImportRequest::groupName(Date date) const {
  auto chosenFolderOr = [&](const std::vector<URL>& urls) {
    // Only a lone directory lends its name; one file, two folders or an empty list all get the
    // dated name.
    if (urls.size() == 1 && urls.front().hasDirectoryPath()) return urls.front().lastPathComponent();
    return ProjectGroup::importedName(date);
  };
  return std::visit(
      [&](const auto& request) -> std::string {
        using R = std::decay_t<decltype(request)>;
        if constexpr (std::is_same_v<R, FilesImportRequest> || std::is_same_v<R, FilesDragAndDropImportRequest>) {
          return chosenFolderOr(request.urls);
        } else if constexpr (std::is_same_v<R, TransferImportRequest>) {
          // Checked by hand because `eventNameOr` needs its fallback computed first, and `front()`
          // must not be called on an empty list.
          if (request.eventName && !request.eventName->empty()) return *request.eventName;
          if (request.urls.empty()) return ProjectGroup::importedName(date);
          return request.urls.front().deletingLastPathComponent().lastPathComponent();
        } else if constexpr (std::is_same_v<R, TransferWatchRequest>) {
          return eventNameOr(request.eventName, request.folder.lastPathComponent());
        } else if constexpr (std::is_same_v<R, TransferCopyRequest>) {
          return eventNameOr(request.eventName, request.destination.url().lastPathComponent());
        } else if constexpr (std::is_same_v<R, WatchedFolderRequest>) {
          return request.folder.url().lastPathComponent();
        } else {
          // Both Lightroom kinds and the photo-library kind end here, as would a newly added kind,
          // without a compile error.
          return ProjectGroup::importedName(date);
        }
      },
      payload);
}

// Encodes the variant itself, so no "payload" key appears in the stored document.
void Codable<ImportRequest>::encode(Encoder& e, const ImportRequest& value) { encodeValue(e, value.payload); }

ImportRequest Codable<ImportRequest>::decode(const Decoder& d) {
  // Checked before the variant is decoded, so a document that is an array or a number fails with
  // this message.
  if (d.kind() != Decoder::Kind::object) d.fail(DecodingError::Kind::typeMismatch, std::string(kInvalidNumberOfKeys));
  return ImportRequest(decodeValue<ImportRequest::Payload>(d));
}

}  // namespace pelora
