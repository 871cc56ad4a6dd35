/*
 * Builds drafts of project rows with fixed sample content, so that callers supply just ids and the
 * few values that vary. File places and the RAW types come from one SampleMedia value, resolved
 * from the preview fixtures on first use and kept until the program ends. Edits and looks are put
 * together by two shared helpers, whose result some public builders then adjust. Building a draft
 * touches no database; insertWithImage alone writes, through the connection it is given. The one
 * piece of changing state is the creation date last handed to a project draft, which a mutex
 * protects.
 */
#include "ProjectModel/Samples/SampleRecords.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "Database/Connection.h"
#include "EditsModel/Tools/Contrast.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotographyPreviewing/PreviewFixtures.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/Tables/ProjectLooks.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

// Packaging faults, not input: they stop the program.
[[noreturn]] void stopOnBadSamples(const char* message) {
  // The message goes out before the abort, which runs no destructors or exit handlers that could
  // still print it.
  std::fprintf(stderr, "Fatal error: %s\n", message);
  std::abort();
}

// Where the two sample files lie and how rows refer to them.
struct SampleMedia {
  // The default place of sample import folders and batches. The relative names below are resolved
  // against it, so a folder row and an item row together give the file's full place.
  RootURL folder;
  RelativeURL jpg;
  RelativeURL raw;
  ContentType rawContentType;
  ImageType rawImageType;

  // The lambda runs once, on the first call, and C++ makes concurrent first callers wait for it. A
  // packaging fault therefore shows when the first builder needs the media, not at program start.
  static const SampleMedia& shared() {
    static const SampleMedia media = [] {
      auto jpgPath = previewFixtures::ggbridge_jpg();
      auto rawPath = previewFixtures::desert_leicaM10_DNG();
      // The RAW file lies beside the JPEG: the folder is the JPEG's.
      auto folder = RootURL::fromFileSystemPath(jpgPath.parent_path().string());
      auto jpg = RelativeURL::fromPath(jpgPath.filename().string());
      auto raw = RelativeURL::fromPath(rawPath.filename().string());
      // Both optionals are dereferenced in the return statement, so this check has to come before
      // it.
      if (!jpg || !raw) stopOnBadSamples("the sample file names do not form relative URLs");
      // Stored type texts are those of the extension's type, as an import
      // of the file would store them.
      auto dng = UTType::fromFilenameExtension("dng", UTType::data());
      auto dngImage = UTType::fromFilenameExtension("DNG");
      if (!dng || !dngImage) stopOnBadSamples("no type is known for the extension \"dng\"");
      return SampleMedia{folder, *jpg, *raw, ContentType(*dng), ImageType(dngImage->identifier())};
    }();
    return media;
  }
};

// The folder id decides first, then the file name. With folder 1 and no name the result is the
// sample file in folder 1; with folder 1 and a usable name it is that name in folder 1; with
// folder 1 and an unusable name the issue is reported and the sample file stays.
std::optional<ImportItemLocation> sampleLocation(std::optional<std::int64_t> folderId,
                                                 const std::optional<std::string>& fileName,
                                                 const RelativeURL& sampleFile) {
  // An item without a folder has no location at all: a file name given along with it is dropped
  // without a report.
  if (!folderId) return std::nullopt;
  RelativeURL relative = sampleFile;
  if (fileName) {
    if (auto given = RelativeURL::fromRawValue(*fileName)) {
      relative = *given;
    } else {
      reportIssue("A sample import item's file name \"" + *fileName + "\" is no relative URL; the sample file's name is used.");
    }
  }
  return ImportItemLocation{ImportItemFile{*folderId, relative}};
}

// The base of every edit builder. The RAW flag switches the balance context, its default
// temperature and tint, and the input type together, because an edit whose balance and input
// disagreed would describe no real photo. A status of current makes the database's triggers take
// that status from the image's other edits; an absent status becomes current when the image has no
// current edit yet.
ProjectEdit::Draft sampleEdit(std::optional<std::int64_t> id, std::int64_t projectImageId,
                              std::optional<AdjustmentVersionStatus> status, bool isRAW) {
  ProjectEdit::Draft edit{.id = id,
                          .dataVersion = ProjectEdit::DataVersion::v4,
                          .editVersion = EditVersion{0},
                          .projectImageId = projectImageId,
                          .status = status};
  edit.balanceComponentFields.contextType = isRAW ? BalanceContextType::libRAW : BalanceContextType::display;
  edit.balanceComponentFields.isEnabled = true;
  edit.balanceComponentFields.defaultTemperature = isRAW ? 3000 : 0;
  edit.balanceComponentFields.defaultTint = isRAW ? 50 : 0;
  edit.inputComponentFields.inputType =
      isRAW ? PipelineInputType::usingLibRAW() : PipelineInputType::displayDomainInput();
  return edit;
}

// The base of every look builder; only name, shortcut, formation type and content differ between
// them. Position 0 is meant for the top of the list: with the project triggers in place, each such
// insert moves the project's other looks down by one. Inserting A, B and C in that order leaves C
// at 0, B at 1 and A at 2.
ProjectLook::Draft sampleLook(std::optional<std::int64_t> id, std::int64_t projectId, std::optional<std::string> name,
                              std::optional<LookShortcut> shortcut,
                              const std::optional<PipelineFormationType>& formationType, const ResolvedLook& look) {
  ProjectLook::Draft row{.id = id,
                         .projectId = projectId,
                         .dataVersion = ProjectLook::DataVersion::v1,
                         .name = std::move(name),
                         .position = 0,
                         .shortcut = shortcut,
                         .editVersion = EditVersion{0}};
  // An absent formation type stays absent in the row; it is not replaced by one derived from the
  // look's content.
  row.lookComponentFields.formationType = formationType;
  row.lookComponentFields.formations = look.formations;
  row.lookComponentFields.graph = look.graph;
  return row;
}

}  // namespace

// The reference stays valid until the program ends, since the object is a function-local static;
// callers copy it into their drafts.
const ImageMetadata& ImageMetadataSamples::sampleJPG() {
  static const ImageMetadata metadata{.originalFileName = "ggbridge.jpg",
                                      .orientedPixelSize = PixelSize(2000, 1333),
                                      .pixelSize = PixelSize(2000, 1333),
                                      .imageType = ImageType(UTType::jpeg().identifier())};
  return metadata;
}

// The first call also resolves the sample media, because the image type is taken from there. The
// file name here is fixed text, while an item's location takes its name from the fixture's path,
// so the two are independent.
const ImageMetadata& ImageMetadataSamples::sampleRAW() {
  static const ImageMetadata metadata{.originalFileName = "desert_leicaM10.DNG",
                                      .orientedPixelSize = PixelSize(5952, 3968),
                                      .pixelSize = PixelSize(5952, 3968),
                                      .imageType = SampleMedia::shared().rawImageType};
  return metadata;
}

// Keeps creation dates strictly rising within one run of the program, across threads too. If three
// drafts all read the clock as t, the first gets t, the second the next representable number above
// t, and the third the one after that.
Project::Draft ProjectSamples::draft(std::optional<std::int64_t> id, std::string name) {
  // Two reads of the clock a few dozen nanoseconds apart can give one date
  // (a date holds about a tenth of a microsecond today): each draft is
  // created strictly after the one before, so no two drafts share a date.
  static std::mutex mutex;
  // Minus infinity lets the first draft keep the time it read.
  static double last = -std::numeric_limits<double>::infinity();
  // Read outside the lock, so another thread may take the lock first with a later time. The
  // comparison under the lock covers that case, as it does a clock that was set back.
  Date createdAt = Date::now();
  {
    std::lock_guard lock(mutex);
    // Equal dates must take this branch as well, hence the negated comparison. The step is one
    // unit in the last place, the smallest that still gives a different number.
    if (!(createdAt.secondsSinceReferenceDate > last))
      createdAt = Date(std::nextafter(last, std::numeric_limits<double>::infinity()));
    last = createdAt.secondsSinceReferenceDate;
  }
  return Project::Draft{.id = id, .uuid = UUID::random(), .name = std::move(name), .createdAt = createdAt};
}

// Photo and image refer to each other, so one of the two references is open after the first
// insert. A deferred foreign key is checked at commit: the caller needs an open transaction around
// both inserts, or the photo would be committed alone and refused.
void ProjectItemSamples::insertWithImage(Connection& connection, std::int64_t id, std::int64_t imageId,
                                         std::int64_t projectId, std::int64_t importItemId, XMPRating rating) {
  // The deferred foreign key of the primary image lets the photo come first.
  insert(connection, ProjectItem{.id = id, .projectId = projectId, .primaryImageId = imageId, .rating = rating});
  // This insert closes the circle: the image named as primary now exists and names the photo in
  // turn.
  insert(connection, ProjectImage{.id = imageId, .importItemId = importItemId, .projectItemId = id, .role = std::nullopt});
}

// The sample folder's URL is set first and replaced only by a text that parses, so a bad text
// leaves a usable request. The second, empty list of the request holds the content types.
ImportBatch::Draft ImportBatchSamples::sample(std::optional<std::int64_t> id, std::int64_t projectId,
                                              const std::optional<std::string>& rootUrl, ImportBatchStatus status) {
  URL url = SampleMedia::shared().folder.url();
  if (rootUrl) {
    if (auto parsed = URL::fromString(*rootUrl)) {
      url = *parsed;
    } else {
      reportIssue("A sample import batch's URL \"" + *rootUrl + "\" does not parse; the sample folder is used.");
    }
  }
  return ImportBatch::Draft{.id = id,
                            .projectId = projectId,
                            .status = status,
                            .request = FilesImportRequest{{url}, {}},
                            .didCreateGroup = false};
}

// Works like the batch builder but wants a root, so a URL that is not a file URL is refused here.
// Nothing compares the two rows: a caller that passes its own root to one of them should pass the
// matching one to the other.
ImportFolder::Draft ImportFolderSamples::sample(std::optional<std::int64_t> id, std::int64_t projectId,
                                                const std::optional<std::string>& rootUrl) {
  RootURL root = SampleMedia::shared().folder;
  if (rootUrl) {
    if (auto given = RootURL::fromRawValue(*rootUrl)) {
      root = *given;
    } else {
      reportIssue("A sample import folder's root \"" + *rootUrl + "\" is no file URL; the sample folder is used.");
    }
  }
  return ImportFolder::Draft{.id = id, .projectId = projectId, .rootUrl = root};
}

// The capture time gives the item a capture day: the facts trigger keeps the first ten characters
// of its stored text. The metadata, rendering metadata and pipeline document describe the sample
// JPEG even when another file name is given.
ImportItem::Draft ImportItemSamples::sampleJPG(std::optional<std::int64_t> id, std::int64_t importBatchId,
                                               std::optional<std::int64_t> importFolderId, ImportItemStatus status,
                                               const std::optional<std::string>& fileName) {
  return ImportItem::Draft{.id = id,
                           .dataVersion = ImportItem::DataVersion::v2,
                           .importBatchId = importBatchId,
                           .location = sampleLocation(importFolderId, fileName, SampleMedia::shared().jpg),
                           .contentType = ContentType(UTType::jpeg()),
                           .extractedMetadata = ExtractedMetadata{ImageMetadataSamples::sampleJPG()},
                           .status = status,
                           .originalDateTime = CaptureDateTime{2009, 2, 13, 23, 31, 30},
                           .pipelineImageMetadata = ImageRenderingMetadata::sampleJPG(),
                           .pipelineDocument = PipelineDocument::sampleDisplayDomain()};
}

// No capture time is set, so the item's facts row gets a NULL capture day. That gives previews
// both cases, dated and undated photos.
ImportItem::Draft ImportItemSamples::sampleRAW(std::optional<std::int64_t> id, std::int64_t importBatchId,
                                               std::optional<std::int64_t> importFolderId, ImportItemStatus status,
                                               const std::optional<std::string>& fileName) {
  const auto& media = SampleMedia::shared();
  return ImportItem::Draft{.id = id,
                           .dataVersion = ImportItem::DataVersion::v2,
                           .importBatchId = importBatchId,
                           .location = sampleLocation(importFolderId, fileName, media.raw),
                           .contentType = media.rawContentType,
                           .extractedMetadata = ExtractedMetadata{ImageMetadataSamples::sampleRAW()},
                           .status = status,
                           .pipelineImageMetadata = ImageRenderingMetadata::sampleRAW(),
                           .pipelineDocument = PipelineDocument::sampleOpenDomain()};
}

ProjectEdit::Draft ProjectEditSamples::sampleDisplay(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                                     std::optional<AdjustmentVersionStatus> status) {
  return sampleEdit(id, projectImageId, status, false);
}

ProjectEdit::Draft ProjectEditSamples::sampleLibRAW(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                                    std::optional<AdjustmentVersionStatus> status) {
  return sampleEdit(id, projectImageId, status, true);
}

// Starts from the display-domain edit, so the exposure is changed in the display-domain part of
// the inputs. The whole default inputs are stored with that one change, where sampleDisplay leaves
// the inputs untouched.
ProjectEdit::Draft ProjectEditSamples::sampleCropped(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                                     std::optional<std::int64_t> lookId,
                                                     std::optional<AdjustmentVersionStatus> status) {
  auto edit = sampleEdit(id, projectImageId, status, false);
  edit.lookId = lookId;
  EditInputs inputs = EditInputs::defaultValue();
  inputs.displayDomain.exposure.value.amount = 2.0;
  edit.inputComponentFields.inputs = inputs;
  edit.geometryComponentFields.cropRatio = CropRatio(0.8);
  return edit;
}

// The inputs stay as sampleDisplay leaves them; the contrast node in the pre-look graph is the
// only adjustment.
ProjectEdit::Draft ProjectEditSamples::sampleWithGraph(std::optional<std::int64_t> id, std::int64_t projectImageId,
                                                       std::optional<std::int64_t> lookId,
                                                       std::optional<AdjustmentVersionStatus> status) {
  auto edit = sampleEdit(id, projectImageId, status, false);
  edit.lookId = lookId;
  Contrast contrast = Contrast::defaultValue();
  contrast.gain.value.amount = 4.0;
  IntermediateGraph graph;
  // The id is a default-constructed UUID and not a random one, so repeated calls give equal
  // graphs. The last argument is the node's boolean flag, passed as true.
  graph.nodes.append(IntermediateNode(UUID(), IntermediateNode::Tool(contrast), true));
  edit.intermediateComponentFields.preLookGraph = graph;
  return edit;
}

// A nullopt name is stored as no name; it is not filled in from the look.
ProjectLook::Draft ProjectLookSamples::sample(std::optional<std::int64_t> id, std::int64_t projectId,
                                              std::optional<std::string> name, std::optional<LookShortcut> shortcut) {
  return sampleLook(id, projectId, std::move(name), shortcut, std::nullopt, ResolvedLook::defaultValue());
}

ProjectLook::Draft ProjectLookSamples::samplePop(std::optional<std::int64_t> id, std::int64_t projectId,
                                                 std::optional<LookShortcut> shortcut) {
  return sampleLook(id, projectId, "Pop", shortcut, PipelineFormationType::using2499(),
                    ResolvedLookSamples::samplePop());
}

// Has the same content and formation type as sampleLoFi2499 and differs from it in name only. All
// five Lo-Fi builders share one resolved look, so differences between them in a preview come from
// the formation type.
ProjectLook::Draft ProjectLookSamples::sampleLoFi(std::optional<std::int64_t> id, std::int64_t projectId,
                                                  std::optional<LookShortcut> shortcut) {
  return sampleLook(id, projectId, "Lo-Fi", shortcut, PipelineFormationType::using2499(),
                    ResolvedLookSamples::sampleLoFi());
}

ProjectLook::Draft ProjectLookSamples::sampleLoFi2499(std::optional<std::int64_t> id, std::int64_t projectId,
                                                      std::optional<LookShortcut> shortcut) {
  return sampleLook(id, projectId, "Lo-Fi 2499", shortcut, PipelineFormationType::using2499(),
                    ResolvedLookSamples::sampleLoFi());
}

ProjectLook::Draft ProjectLookSamples::sampleLoFiLUT(std::optional<std::int64_t> id, std::int64_t projectId,
                                                     std::optional<LookShortcut> shortcut) {
  return sampleLook(id, projectId, "Lo-Fi LUT", shortcut, PipelineFormationType::usingLUT(),
                    ResolvedLookSamples::sampleLoFi());
}

ProjectLook::Draft ProjectLookSamples::sampleLoFiDisplay(std::optional<std::int64_t> id, std::int64_t projectId,
                                                         std::optional<LookShortcut> shortcut) {
  return sampleLook(id, projectId, "Lo-Fi Display", shortcut, PipelineFormationType::displayDomain(),
                    ResolvedLookSamples::sampleLoFi());
}

// Leaves the formation type absent, as sample does, but with the Lo-Fi content in place of the
// default look.
ProjectLook::Draft ProjectLookSamples::sampleLoFiAny(std::optional<std::int64_t> id, std::int64_t projectId,
                                                     std::optional<LookShortcut> shortcut) {
  return sampleLook(id, projectId, "Lo-Fi Any", shortcut, std::nullopt, ResolvedLookSamples::sampleLoFi());
}

}  // namespace pelora
