/*
 * Checks how MetadataReader splits a request between a backend and the unsupported set, using a
 * backend that records its calls instead of reading files. The reader takes the file's content
 * type, asks the backend which fields it serves for that type, and calls it once for those, or not
 * at all when none remain. The tests then look at the recorded calls and the returned values
 * together. A file must exist before it is read, since a failed look at its type ends the read
 * before the backend is reached.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "CameraMetadata/MetadataFields.h"
#include "CameraMetadata/MetadataReader.h"
#include "FileEnumeration/FileEnumeration.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace F = MetadataFields;

// Serves the fields it is given, for RAW files only when `rawOnly`; answers
// each served field with a fixed value and records every call.
class RecordingBackend final : public MetadataBackend {
 public:
  // One read as the backend saw it; the thread is kept so that a test can compare it with its own.
  struct Call {
    std::vector<AnyMetadataField> fields;
    URL url;
    std::thread::id thread;
  };

  RecordingBackend(std::vector<AnyMetadataField> served, bool rawOnly = false)
      : served_(std::move(served)), rawOnly_(rawOnly) {}

  std::string name() const override { return "Recording"; }
  // The content type is checked first, so with `rawOnly` a JPEG is refused even for a field on the
  // served list.
  bool supports(AnyMetadataField field, const UTType& contentType) const override {
    if (rawOnly_ && !contentType.conforms(UTType::rawImage())) return false;
    return std::find(served_.begin(), served_.end(), field) != served_.end();
  }
  // The call is recorded before the failure is thrown, so failed reads count too. The answer is
  // the same whatever was asked, and marks Artist unsupported to show whether that mark gets
  // through.
  MetadataValues read(const std::vector<AnyMetadataField>& fields, const URL& url) const override {
    std::lock_guard lock(mutex_);
    calls_.push_back({fields, url, std::this_thread::get_id()});
    if (failure) throw std::runtime_error(*failure);
    // Its own unsupported set is replaced by the reader's.
    return MetadataValues({MetadataEntry(F::LensModel, "EF 50mm"), MetadataEntry(F::Rating, 4)}, {F::Artist});
  }
  // Returns a copy made under the lock, so a test can go through it while another thread is
  // reading.
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // When set, read throws a runtime_error with this text. The lock does not cover writes to it, so
  // set it before starting a read.
  std::optional<std::string> failure;

 private:
  std::vector<AnyMetadataField> served_;
  bool rawOnly_;
  // Reads arrive on a thread other than the test's, and read is const; hence a lock, and mutable
  // members.
  mutable std::mutex mutex_;
  mutable std::vector<Call> calls_;
};

class Reader : public ::testing::Test {
 protected:
  // The reader needs a file it can examine. The contents do not matter here, because the backend
  // never opens it.
  void SetUp() override { std::ofstream(directory.path() / "IMG_0001.jpg") << "not really a JPEG"; }
  URL file() const { return URL::fileURL((directory.path() / "IMG_0001.jpg").string()); }

  testing::TemporaryDirectory directory;
};

// Rating is asked for twice but passed on once, at its first place: {Rating, LensModel, Aperture,
// Rating} becomes a call for {Rating, LensModel}, with Aperture left as unsupported.
TEST_F(Reader, AsksTheBackendOnceForTheFieldsItServes) {
  auto backend = std::make_shared<RecordingBackend>(std::vector<AnyMetadataField>{F::LensModel, F::Rating});
  MetadataReader reader(backend);
  auto values = reader.read({F::Rating, F::LensModel, F::Aperture, F::Rating}, file());
  // Stops the test if there is no call, because the next lines index the first one.
  ASSERT_EQ(backend->calls().size(), 1u);
  EXPECT_EQ(backend->calls()[0].fields, (std::vector<AnyMetadataField>{F::Rating, F::LensModel}));
  EXPECT_EQ(backend->calls()[0].url, file());
  EXPECT_NE(backend->calls()[0].thread, std::this_thread::get_id()) << "never on the caller's thread";
  EXPECT_EQ(values.value(F::LensModel), "EF 50mm");
  EXPECT_EQ(values.unsupported(), (MetadataFieldSet{F::Aperture}));
  EXPECT_EQ(values.value(F::Artist), std::nullopt) << "the backend's own unsupported set is dropped";
  EXPECT_THROW(values.value(F::Aperture), MissingField);

  // The plan shows the same split without reading: duplicates vanish from both lists and the order
  // of the request stays.
  EXPECT_EQ(reader.plan({F::Aperture, F::Rating, F::Aperture, F::LensModel, F::Rating}, UTType::jpeg()),
            (ReadPlan{"Recording", {F::Rating, F::LensModel}, {F::Aperture}}));
}

TEST_F(Reader, NothingToAskMeansNoBackendCall) {
  auto backend = std::make_shared<RecordingBackend>(std::vector<AnyMetadataField>{F::LensModel});
  auto empty = MetadataReader(backend).read({}, file());
  EXPECT_TRUE(backend->calls().empty());
  // LensModel was not requested, so it reads as nothing and does not throw; only requested fields
  // can end up unsupported.
  EXPECT_EQ(empty.value(F::LensModel), std::nullopt);

  // With this backend every requested field comes back unsupported, and the read itself still
  // succeeds. The exception appears only when a value is looked up.
  MetadataReader unavailable(std::make_shared<UnavailableBackend>());
  EXPECT_EQ(unavailable.backend().name(), "Unavailable");
  auto values = unavailable.read({F::LensModel, F::ISO}, file());
  try {
    values.value(F::LensModel);
    FAIL();
  } catch (const MissingField& missing) {
    EXPECT_EQ(missing.reason, MissingField::Reason::unsupported);
  }
  EXPECT_THROW(values.requiredValue(F::ISO), MissingField);
  EXPECT_EQ(values.value(F::Rating), std::nullopt) << "a field that was not requested";
  EXPECT_EQ(UnavailableBackend("Off").name(), "Off");
}

// Two failures at different points: the file's type cannot be found, or the backend throws. Both
// must arrive as the same kind of error with the same content.
TEST_F(Reader, FailuresReachTheCallerUnchanged) {
  auto backend = std::make_shared<RecordingBackend>(std::vector<AnyMetadataField>{F::LensModel});
  MetadataReader reader(backend);
  URL missing = URL::fileURL((directory.path() / "gone" / "IMG_0002.cr3").string());
  // The expected error is taken from the system at run time by asking for the content type
  // directly; the code given here only fills the variable until then.
  FileError expected(FileError::Code::fileReadUnknown);
  try {
    resourceValues(missing, {URLResourceKey::contentType});
  } catch (const FileError& error) {
    expected = error;
  }
  try {
    reader.read({F::LensModel}, missing);
    FAIL() << "a file that cannot be examined";
  } catch (const FileError& error) {
    EXPECT_EQ(error, expected);
  }
  EXPECT_TRUE(backend->calls().empty());

  // The backend throws on its own thread, and the exception still has to reach the caller with its
  // type and text intact.
  backend->failure = "runner failed";
  try {
    reader.read({F::LensModel}, file());
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "runner failed");
  }
}

// The backend serves RAW files only, so the recorded calls show how each file was classed: a RAW
// file adds one call, a JPEG adds none and gets LensModel as unsupported.
TEST(ReaderOnFixtures, PlansByEachFilesContentType) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  auto backend =
      std::make_shared<RecordingBackend>(std::vector<AnyMetadataField>{F::LensModel, F::Orientation}, true);
  MetadataReader reader(backend);
  struct Case {
    const char* file;
    bool isRAW;
  } cases[] = {{"exiftool/CanonRaw.cr2", true}, {"exiftool/CanonRaw.cr3", true}, {"exiftool/DNG.dng", true},
               {"exiftool/FujiFilm.raf", true}, {"exiftool/Nikon.nef", true},    {"exiftool/Panasonic.rw2", true},
               {"exiftool/GPS.jpg", false},     {"exiv2/exiv2-nikon-d70.jpg", false}};
  for (const auto& c : cases) {
    auto path = fixtures / c.file;
    // A skip leaves the whole test, so files later in the table go unchecked as well.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixture missing: " << path;
    // The backend is shared by all cases, so each one counts only the calls added since this
    // point.
    auto before = backend->calls().size();
    auto values = reader.read({F::LensModel, F::Orientation}, URL::fileURL(path.string()));
    EXPECT_EQ(backend->calls().size() - before, c.isRAW ? 1u : 0u) << c.file;
    EXPECT_EQ(values.isUnsupported(F::LensModel), !c.isRAW) << c.file;
  }
}

}  // namespace
}  // namespace pelora
