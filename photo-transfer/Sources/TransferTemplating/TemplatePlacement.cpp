#include "TransferTemplating/TemplatePlacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Coding/UUID.h"
#include "Concurrency/Cancellation.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "IssueReporting/ErrorDescription.h"
#include "TransferCore/SourceScan.h"

namespace pelora {

namespace {

std::string errorText(int code) { return std::generic_category().message(code); }

// Writes all of `bytes` to a new file at `path`; throws std::system_error.
void writeNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), path);
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(descriptor);
      throw std::system_error(code, std::generic_category(), path);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(descriptor) != 0) throw std::system_error(errno, std::generic_category(), path);
}

// The shared runner's commands, without its kept answers: a card's files
// are placed once each and never read again at their paths, and over kept
// answers every command also asks what other readers ask along with any
// read of a photo (its lens and focus details), about a third of
// ExifTool's time a file, for nothing.
class UncachedReads final : public ExifToolBackend {
 public:
  explicit UncachedReads(std::shared_ptr<ExifToolBackend> runner) : runner_(std::move(runner)) {}
  std::string execute(const std::vector<std::string>& arguments) override { return runner_->execute(arguments); }
  std::string executeRead(const std::vector<std::string>& arguments, const std::string& absolutePath) override {
    return runner_->executeRead(arguments, absolutePath);
  }

 private:
  std::shared_ptr<ExifToolBackend> runner_;
};

// exiv2 for JPEG files; every other kind it leaves to ExifTool.
class InProcessJPEG final : public MetadataBackend {
 public:
  std::string name() const override { return backend_.name(); }
  bool supports(AnyMetadataField field, const UTType& contentType) const override {
    return contentType == UTType::jpeg() && backend_.supports(field, contentType);
  }
  MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const override {
    return backend_.read(fields, url);
  }

 private:
  ImageIOMetadataBackend backend_{"ImageIO"};
};

const std::vector<AnyMetadataField>& placementFields() {
  using namespace MetadataFields;
  static const std::vector<AnyMetadataField> fields{DateTimeOriginal, OffsetTimeOriginal, CameraMake, CameraModel};
  return fields;
}

// ExifTool hands EXIF text on as UTF-8 in its own way (a Latin-1 byte, no
// UTF-8, comes back as no make at all), so a make or model beyond ASCII is
// left to it.
bool isASCII(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TemplatePlacementInputs placementInputs(const MetadataValues& values) {
  using namespace MetadataFields;
  TemplatePlacementInputs inputs;
  inputs.captureDate = values.value(DateTimeOriginal);
  inputs.captureOffset = values.value(OffsetTimeOriginal);
  inputs.make = values.value(CameraMake);
  inputs.model = values.value(CameraModel);
  return inputs;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading metadata

std::shared_ptr<const TemplatePlacementMetadataReader> TemplatePlacementMetadataReader::makeDefault() {
  return std::make_shared<TemplatePlacementMetadataReader>(
      MetadataReader(
          std::make_shared<ExifToolMetadataBackend>(std::make_shared<UncachedReads>(ExifToolStayOpen::shared()))),
      MetadataReader(inProcessBackend()));
}

std::shared_ptr<const MetadataBackend> TemplatePlacementMetadataReader::inProcessBackend() {
  return std::make_shared<InProcessJPEG>();
}

void TemplatePlacementMetadataReader::prepareDefault() {
  try {
    ExifToolStayOpen::shared()->startInBackground().wait();
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
  }
}

TemplatePlacementInputs TemplatePlacementMetadataReader::inputs(const URL& file) const {
  // The kind by the name, as the reader itself types a file: a card of RAW
  // files then costs the in-process reader no read of each file's type.
  const auto kind = UTType::fromFilenameExtension(file.pathExtension(), UTType::data());
  if (inProcess_ && kind && inProcess_->backend().supports(MetadataFields::DateTimeOriginal, *kind)) {
    try {
      TemplatePlacementInputs inputs = placementInputs(inProcess_->readOnThisThread(placementFields(), file));
      if (inputs.captureDate && inputs.make && inputs.model && isASCII(*inputs.make) && isASCII(*inputs.model))
        return inputs;
    } catch (const CancellationError&) {
      throw;
    } catch (...) {
      // ExifTool reads more than the in-process reader opens, and says
      // why in its own words when it cannot.
    }
  }
  return placementInputs(reader_.readOnThisThread(placementFields(), file));
}

// ---------------------------------------------------------------------------
// Placement

TemplatePlacement::TemplatePlacement(TransferPathTemplate pathTemplate, TransferBatchContext context,
                                     std::shared_ptr<const TemplatePlacementReading> reader,
                                     std::shared_ptr<const SourceContentProviding> contentProvider)
    : template_(std::move(pathTemplate)),
      context_(std::move(context)),
      reader_(std::move(reader)),
      contentProvider_(std::move(contentProvider)),
      parsed_(TemplateParser::parse(template_.rawValue).templateValue),
      readsMetadata_(template_.usesCaptureMetadata()),
      problems_(template_.problems(context_.tags)) {
  // A "." or ".." folder refuses each file by the path it gives, which the
  // run names ("The path template gives an unusable path: '../A.JPG'").
  std::erase_if(problems_, [](const TransferTemplateProblem& problem) {
    return std::holds_alternative<TransferTemplateProblem::UnusableFolder>(problem.value);
  });
}

TemplatePlacement::TemplatePlacement(TransferPathTemplate pathTemplate, TransferBatchContext context,
                                     std::shared_ptr<const SourceContentProviding> contentProvider)
    : TemplatePlacement(std::move(pathTemplate), std::move(context), TemplatePlacementMetadataReader::makeDefault(),
                        std::move(contentProvider)) {}

TemplatePlacement::Inputs TemplatePlacement::inputs(const SourceFile& file) const {
  // A template that cannot be rendered as written would put every file of
  // the card into a folder named after the mistake.
  if (!problems_.empty())
    throw PlacementError::templateRefused(file.url(), "The path template is not valid: " + problems_.front().message());
  if (!readsMetadata_) return {};
  FileKind kind = file.kind();
  if (kind != FileKind::raw && kind != FileKind::image) return {};
  try {
    if (file.root.folderRoot()) return reader_->inputs(file.url());
    return cameraInputs(file);
  } catch (const PlacementError&) {
    throw;
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    throw PlacementError(file.url(), describeError(std::current_exception()));
  }
}

TemplatePlacement::Inputs TemplatePlacement::cameraInputs(const SourceFile& file) const {
  auto content = contentProvider_ ? contentProvider_->content(file) : nullptr;
  if (!content) throw PlacementError(file.url(), errorText(ENOENT));
  std::unique_ptr<SourceFileStream> stream = content->open();
  struct Closing {
    SourceFileStream& stream;
    ~Closing() { stream.close(); }
  } closing{*stream};

  std::vector<std::uint8_t> head;
  while (static_cast<std::int64_t>(head.size()) < headByteLimit) {
    auto chunk = stream->read(headByteLimit - static_cast<std::int64_t>(head.size()));
    if (!chunk) break;
    head.insert(head.end(), chunk->begin(), chunk->end());
  }

  // The metadata reader takes the file's type from its extension.
  std::string name = "transfer-head-" + UUID::random().uuidString();
  std::string extension = file.url().pathExtension();
  if (!extension.empty()) name += "." + extension;
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  writeNewFile(path, head);
  struct Removing {
    std::string path;
    ~Removing() { ::unlink(path.c_str()); }
  } removing{path};
  return reader_->inputs(URL::fileURL(path));
}

TransferItemContext TemplatePlacement::itemContext(const SourceFile& file, const SourceSurvey& survey) {
  URL url = file.url();
  TransferItemContext item;
  item.original = url.lastPathComponent();
  item.filename = url.deletingPathExtension().lastPathComponent();
  item.ext = url.pathExtension();
  item.kind = file.kind();
  const RootURL* folder = survey.root.folderRoot();
  // A file the survey's own scan found carries its path below the root,
  // its links resolved already; only a file of another root is resolved.
  std::string relative =
      folder && file.root != survey.root ? mirroredRelativePath(url, *folder) : file.path.path();
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    if (slash > start) pieces.push_back(relative.substr(start, slash - start));
    start = slash + 1;
  }
  if (!pieces.empty()) pieces.pop_back();
  for (const auto& piece : pieces) {
    if (!item.directory.empty()) item.directory += '/';
    item.directory += piece;
  }
  item.position = survey.photoPosition(file);
  return item;
}

std::string TemplatePlacement::relativePath(const SourceFile& file, const SourceSurvey& survey,
                                            const Inputs& inputs) const {
  TransferTokenResolver resolver(context_, itemContext(file, survey), inputs);
  return parsed_.resolvePath(resolver, TokenFallback::token(), Template::defaultSeparators());
}

}  // namespace pelora
