// A look written as a stand-alone file: formation type, formation settings and
// look graph, with an identifier, a name and a format version. Looks travel
// between projects in this form (export, drag and drop, the import dialog,
// the default looks of a new project). Files carry the extension "peloralook"
// and the content type "co.sorvanel.pelora.look"; they are written
// pretty-printed with keys sorted by byte order, so the same document always
// gives the same bytes.
#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Concurrency/Task.h"
#include "EditingComponents/ResolvedLook.h"
#include "UniformTypes/UTType.h"
#include "URL/URL.h"

namespace pelora {

// The format version; a later version is refused, never read in part.
enum class LookDocumentDataVersion { v0 };
PELORA_ENUM_RAW_VALUES(LookDocumentDataVersion, {v0, 0})

// What a document-file exporter hands over or receives: the contents of a
// regular file, or nothing for anything else (a folder, for example).
struct FileWrapper {
  std::optional<std::string> regularFileContents;

  static FileWrapper regularFile(std::string contents) { return {std::move(contents)}; }
  static FileWrapper directory() { return {}; }
};

class LookDocument {
 public:
  using DataVersion = LookDocumentDataVersion;

  LookDocument(UUID id, std::optional<std::string> name, std::optional<PipelineFormationType> formationType,
               std::optional<EditFormations> formations, std::optional<IntermediateGraph> graph);
  // The look's three parts; formations and graph are always present.
  LookDocument(UUID id, std::optional<std::string> name, const ResolvedLook& look);

  // Reads a look file. Throws FileError when it cannot be read and
  // DecodingError when it is not a look document of a known version.
  static LookDocument read(const URL& file);
  // Decodes the bytes of a look file.
  static LookDocument decode(std::string_view data);
  // What is wrong with a file that `read` refused, as one sentence for an
  // alert under the file's name: for a FileError what is wrong with the
  // file itself ("It is a folder, not a file."), for a DecodingError "It is
  // not a look document." and the decoder's description, else the error's
  // own text.
  static std::string readProblem(const std::exception& error);
  // The bytes of a look file: pretty-printed, keys sorted. Throws
  // EncodingError for a number that is not finite.
  std::string encode() const;

  // Fixed when the document is made.
  const UUID& id() const { return id_; }
  DataVersion version() const { return version_; }

  std::optional<std::string> name;
  std::optional<PipelineFormationType> formationType;
  std::optional<EditFormations> formations;
  std::optional<IntermediateGraph> graph;

  // The look that renders: absent formations and graph take the defaults
  // (the empty look graph); id, name and version play no part.
  ResolvedLook resolvedLook() const;

  // Document-file exchange (the file exporter and file pickers).
  static const UTType& contentType();
  static const std::vector<UTType>& readableContentTypes();
  static const std::vector<UTType>& writableContentTypes();
  // Throws FileError(fileReadCorruptFile) for a wrapper without regular-file
  // contents, else as `decode`.
  static LookDocument read(const FileWrapper& wrapper);
  FileWrapper fileWrapper() const { return FileWrapper::regularFile(encode()); }

  // Transfers (drag and drop, copy and paste). Preferred: the document's
  // compact JSON under the look content type.
  std::string transferData() const;
  static LookDocument fromTransferData(std::string_view data);
  // Then a file: written as "<new UUID>.peloralook" into `directory` (the
  // temporary folder) and handed over as a copy; a failed write throws
  // FileError and hands nothing over.
  URL exportTransferFile(const std::filesystem::path& directory = std::filesystem::temp_directory_path()) const;
  static LookDocument importTransferFile(const URL& file) { return read(file); }
  // The same two, run as tasks off the caller's thread.
  Task<URL> exportTransferFileInBackground() const;
  static Task<LookDocument> importTransferFileInBackground(URL file);

  static constexpr auto codingFields() {
    using T = LookDocument;
    return std::make_tuple(field("id", &T::id_), field("name", &T::name), field("formationType", &T::formationType),
                           field("formations", &T::formations), field("graph", &T::graph),
                           field("version", &T::version_));
  }
  bool operator==(const LookDocument&) const = default;

 private:
  LookDocument() = default;
  friend struct Codable<LookDocument>;

  UUID id_;
  DataVersion version_ = DataVersion::v0;
};

}  // namespace pelora
