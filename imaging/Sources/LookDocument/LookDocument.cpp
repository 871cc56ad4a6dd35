/*
 * Converts look documents to and from JSON and carries them through files, file wrappers and
 * transfers. The reading paths all end in decode, so they accept the same documents. Files are
 * written from encode's bytes under a fresh name, and their URL is returned only after the write
 * and the close have succeeded. The background forms run the same steps on values they own.
 */
#include "LookDocument/LookDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

// The one writer of look files: pretty-printed with sorted keys.
const JSONWriteOptions& fileWriterOptions() {
  static const JSONWriteOptions options{.coding = {}, .sortedKeys = true, .prettyPrinted = true};
  return options;
}


void writeWholeFile(const std::string& path, std::string_view data) {
  // O_EXCL makes an existing path an error, so nothing is overwritten and the unlinks below remove
  // only a file created by this call.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw FileError::fromErrno(errno, path, true);
  std::size_t written = 0;
  // A write may accept only part of the data: if 4096 of 10000 bytes go through, the next call
  // offers the remaining 5904. Empty data skips the loop and leaves an empty file.
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      // An interrupted call wrote nothing, so it is repeated from the same offset.
      if (errno == EINTR) continue;
      // Saved first, because close and unlink can overwrite errno.
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw FileError::fromErrno(error, path, true);
    }
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result decides whether the file
  // counts as written.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    throw FileError::fromErrno(error, path, true);
  }
}

}  // namespace

LookDocument::LookDocument(UUID id, std::optional<std::string> name, std::optional<PipelineFormationType> formationType,
                           std::optional<EditFormations> formations, std::optional<IntermediateGraph> graph)
    : name(std::move(name)),
      formationType(std::move(formationType)),
      formations(std::move(formations)),
      graph(std::move(graph)),
      id_(id) {}

LookDocument::LookDocument(UUID id, std::optional<std::string> name, const ResolvedLook& look)
    : LookDocument(id, std::move(name), look.formationType, look.formations, look.graph) {}

LookDocument LookDocument::decode(std::string_view data) { return decodeJSON<LookDocument>(data); }

std::string LookDocument::encode() const { return encodeJSON(*this, fileWriterOptions()); }

// A look file is a few kilobytes of JSON; one that is no regular file (a
// FIFO, a device) or is larger than any look fails before it is read.
LookDocument LookDocument::read(const URL& file) {
  // readProblem passes the same limit to userFileProblem; keep the two equal, or the message will
  // not match the limit applied here.
  return decode(readUserFile(file.fileSystemPath(), userDocumentByteLimit));
}

std::string LookDocument::readProblem(const std::exception& error) {
  if (const auto* file = dynamic_cast<const FileError*>(&error)) return userFileProblem(*file, userDocumentByteLimit);
  if (const auto* decoding = dynamic_cast<const DecodingError*>(&error))
    return "It is not a look document. " + decoding->description();
  return error.what();
}

ResolvedLook LookDocument::resolvedLook() const {
  // An absent formationType is passed on as absent; only the other two parts get defaults.
  return {formationType, formations ? *formations : EditFormations::defaultValue(),
          graph ? *graph : IntermediateGraph::defaultValue()};
}

const UTType& LookDocument::contentType() {
  static const UTType type("co.sorvanel.pelora.look");
  return type;
}

const std::vector<UTType>& LookDocument::readableContentTypes() {
  static const std::vector<UTType> types{contentType()};
  return types;
}

const std::vector<UTType>& LookDocument::writableContentTypes() { return readableContentTypes(); }

LookDocument LookDocument::read(const FileWrapper& wrapper) {
  // Empty contents still count as contents and go on to decode.
  if (!wrapper.regularFileContents) throw FileError(FileError::Code::fileReadCorruptFile);
  return decode(*wrapper.regularFileContents);
}

std::string LookDocument::transferData() const { return encodeJSON(*this); }

LookDocument LookDocument::fromTransferData(std::string_view data) { return decode(data); }

URL LookDocument::exportTransferFile(const std::filesystem::path& directory) const {
  // Encoding comes first, so a document that cannot be encoded throws before a file exists.
  const std::string data = encode();
  // A new name for each export, not the document's id, lets one document be exported repeatedly
  // without meeting its earlier file.
  const UUID name = dependency<UUIDGenerator>()();
  const std::filesystem::path path = directory / (name.uuidString() + ".peloralook");
  writeWholeFile(path.string(), data);
  return URL::fileURL(path.string(), false);
}

Task<URL> LookDocument::exportTransferFileInBackground() const {
  // The task holds a copy, so later changes to this document, or its end, do not reach the export.
  return Task<URL>([document = *this] { return document.exportTransferFile(); });
}

Task<LookDocument> LookDocument::importTransferFileInBackground(URL file) {
  return Task<LookDocument>([file = std::move(file)] { return importTransferFile(file); });
}

}  // namespace pelora
