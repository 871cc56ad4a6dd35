/*
 * Follows a read from a list of requests to ExifTool commands, from the JSON printed back to keyed
 * values, and from those to typed results. Scripted backends record the commands and hand back
 * prepared output, so the tests can count what was asked. Two further backends add an answer
 * cache, one to check reuse and ride-along requests, the other to hold a command open while
 * further reads arrive. The conversion tests skip the commands and feed dictionaries straight to
 * the requests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>

#include "Calendar/TimeZone.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Task.h"
#include "Coding/CodingErrors.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolError.h"
#include "ExifTool/ExifToolRequest.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "Logging/Logger.h"
#include "FakeExifTool.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "UserFiles/UserFiles.h"

namespace pelora {
namespace {

using testing::ScriptedBackend;

// Builds the values a request converts from, without a backend. The JSON is parsed into plain
// numbers first, so the text a number was written with is lost here; tests that need it go through
// readDictionary.
ExifToolDictionary dictionary(const char* json) {
  ExifToolDictionary values;
  const auto object = nlohmann::json::parse(json);
  for (const auto& [key, value] : object.items()) values[key] = ExifToolValue::fromJSON(value);
  return values;
}

// Asks for ImageWidth as ImageWidthTag does, but with the option "u", so the two need separate
// commands whose answers share a key.
const ExifToolRequest unconverted{"UnconvertedTag", {"ImageWidth", "Make"}, {"u"}};

TEST(ExifToolRequest, ReadAllSendsOneCommandPerOptionSetAndTheLaterWins) {
  ScriptedBackend backend;
  backend.outputs = {R"([{"SourceFile": "/photos/a.NEF", "ImageWidth": 6000, "Make": "NIKON"}])",
                     R"([{"SourceFile": "/photos/a.NEF", "ImageWidth": 6016}])"};
  LogCapture logs;
  // The request with an option is listed first, yet its command runs last: the commands follow the
  // option sets, not the order of the list.
  const auto values = readAll(backend, {&unconverted, &ImageWidthTag, &DateTimeTagRequest}, "/photos/a.NEF");
  EXPECT_EQ(backend.commands, (std::vector<std::vector<std::string>>{
                                  {"-ImageWidth", "-DateTimeOriginal", "-DateTimeDigitized", "-OffsetTime", "-b",
                                   "-s", "/photos/a.NEF", "-json"},
                                  {"-u", "-ImageWidth", "-Make", "-b", "-s", "/photos/a.NEF", "-json"}}));
  // The second answer replaces 6000 with 6016. A key found in just one of the answers is kept as
  // it is.
  EXPECT_EQ(values.at("ImageWidth").intValue, 6016);
  EXPECT_EQ(values.at("Make").string, "NIKON");
  // One message covers both commands and names the requests in alphabetical order.
  EXPECT_EQ(logs.messages("ExifTool", "ExifTool"),
            std::vector<std::string>{"ExifTool request \"/photos/a.NEF\" - DateTimeTag,ImageWidthTag,UnconvertedTag"});
}

// A backend that keeps answers, as the shared runner does.
struct KeepingBackend : ScriptedBackend {
  ExifToolAnswerCache cache{2};
  ExifToolAnswerCache* answerCache() override { return &cache; }
};

const ExifToolRequest alongConverted{"AlongConverted", {"Model"}};
// The "#" is part of the tag as asked but not of the key in the answer, which is plain
// Olympus_0x150a.
const ExifToolRequest alongUnknown{"AlongUnknown", {"Olympus_0x150a#"}, {"u"}};
// Its answer would come back under the key ImageWidth, the same as the converted width, so the two
// cannot share a command.
const ExifToolRequest alongClashing{"AlongClashing", {"ImageWidth#"}};
const ExifToolRequest alongEverywhere{"AlongEverywhere", {"Artist"}};

TEST(ExifToolRequest, ReadAlongRequestsShareTheFirstCommandAndLaterReadsAreAnsweredFromTheCache) {
  // The static makes the registrations happen once, even if the test is repeated in the same
  // process. The predicates get the extension in lower case and without its dot, as "a.NEF"
  // matches "nef".
  static const bool registered =
      (readAlongExifToolRequest(alongConverted, [](std::string_view e) { return e == "nef"; }),
       readAlongExifToolRequest(alongUnknown, [](std::string_view e) { return e == "nef"; }),
       readAlongExifToolRequest(alongClashing, [](std::string_view e) { return e == "nef"; }),
       readAlongExifToolRequest(alongEverywhere, [](std::string_view) { return true; }),
       readAlongExifToolRequest(alongConverted, [](std::string_view) { return true; }), true);  // changes nothing
  (void)registered;
  // The files have to exist, because kept answers belong to one state of a file on disk.
  testing::TemporaryDirectory folder;
  const std::string raw = (folder.path() / "a.NEF").string(), jpeg = (folder.path() / "b.jpg").string();
  std::ofstream(raw) << "raw";
  std::ofstream(jpeg) << "jpeg";

  KeepingBackend backend;
  backend.outputs = {R"([{"ImageWidth": 6000, "Model": "D850", "Olympus_0x150a": "1 2"}])",
                     R"([{"ImageWidth": 6016}])", R"([{"ImageWidth": 10}])", R"([{"ImageWidth": 6048}])"};
  // The file's first read asks the requests that ride along, but not the
  // one whose unconverted tag would change its converted answer.
  EXPECT_EQ(readAll(backend, {&ImageWidthTag}, raw).at("ImageWidth").intValue, 6000);
  ASSERT_EQ(backend.commands.size(), 1u);
  // The option "u" is needed by alongUnknown alone, but here it joins the one shared command
  // instead of causing a second.
  EXPECT_EQ(backend.commands[0],
            (std::vector<std::string>{"-u", "-ImageWidth", "-Model", "-Olympus_0x150a#", "-Artist", "-b", "-s", raw, "-json"}));
  // What was asked of this version is answered without a command.
  EXPECT_EQ(readAll(backend, {&alongConverted, &alongUnknown}, raw).at("Model").string, "D850");
  // Model and Olympus_0x150a both rode along with the first command, so neither needs a new one.
  EXPECT_EQ(backend.commands.size(), 1u);
  // What was not asked is a command of its own.
  EXPECT_EQ(readAll(backend, {&alongClashing}, raw).at("ImageWidth").intValue, 6016);
  ASSERT_EQ(backend.commands.size(), 2u);
  // Another kind of file takes only what applies to it.
  readAll(backend, {&ImageWidthTag}, jpeg);
  // Model is absent: the second registration of alongConverted, which would accept every
  // extension, did not replace the first, which accepts "nef" alone.
  EXPECT_EQ(backend.commands.at(2), (std::vector<std::string>{"-ImageWidth", "-Artist", "-b", "-s", jpeg, "-json"}));
  // A changed file is read again.
  std::ofstream(raw, std::ios::app) << "more";
  // Appending took the file from 3 to 7 bytes, so the width of 6000 kept for its earlier state no
  // longer applies.
  EXPECT_EQ(readAll(backend, {&ImageWidthTag}, raw).at("ImageWidth").intValue, 6048);
  EXPECT_EQ(backend.commands.size(), 4u);
}

// A backend whose first command waits until the test opens it (and then
// fails, when asked to), as a slow or dying ExifTool would.
struct GatedBackend : ExifToolBackend {
  ExifToolAnswerCache cache{8};
  ExifToolAnswerCache* answerCache() override { return &cache; }
  bool failFirst = false;
  // Guards the commands and the gate, which are touched by the reading tasks and by the test
  // itself.
  std::mutex mutex;
  std::vector<std::vector<std::string>> commands;
  // Empty until the first command has reached its wait.
  std::optional<Continuation<void>> gate;

  std::string execute(const std::vector<std::string>& arguments) override {
    bool first = false;
    {
      std::lock_guard guard(mutex);
      commands.push_back(arguments);
      // Decided under the lock, so exactly one command is the first. The lock is released before
      // the wait below; held any longer, it would block the later commands and count().
      first = commands.size() == 1;
    }
    if (first) {
      withContinuation<void>([&](Continuation<void> continuation) {
        std::lock_guard guard(mutex);
        // Stored under the lock because open() takes it out from another thread of control.
        gate = continuation;
      });
      if (failFirst) throw ExifToolError::processNotRunning();
    }
    // Each command gets the same answer, which holds the keys of all three requests used in the
    // test.
    return R"([{"ImageWidth": 6000, "Make": "NIKON", "DateTimeOriginal": "2026:03:01 10:00:00"}])";
  }
  // Lets the first command go on. The gate must already be filled, so the test waits until the
  // first read is idle before it comes here.
  void open() {
    std::lock_guard guard(mutex);
    gate->resume();
  }
  std::size_t count() {
    std::lock_guard guard(mutex);
    return commands.size();
  }
};

// A read whose requests a command still running for the same file asks
// waits for that command's answer instead of running one of its own; one
// that asks more runs its own at once; and when the running command fails,
// the waiting read asks on its own.
TEST(ExifToolRequest, AReadWaitsForTheRunningCommandThatAsksItsRequests) {
  testing::TemporaryDirectory folder;
  const std::string raw = (folder.path() / "a.NEF").string();
  std::ofstream(raw) << "raw";
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the running command fails" : "the running command answers");
    GatedBackend backend;
    backend.failFirst = fails;
    const auto tracker = ActivityTracker::make();
    const auto reading = [&](std::vector<const ExifToolRequest*> requests) {
      // The path and the list of requests are copied because the task outlives this call. The
      // backend is taken by reference and has to outlive the tasks.
      return tracker->run([&] { return Task<ExifToolDictionary>([&backend, raw, requests] { return readAll(backend, requests, raw); }); });
    };
    auto first = reading({&ImageWidthTag, &CameraMakeTag});
    // The first command must be held at the gate before the other reads start, or they would find
    // nothing running to wait for.
    tracker->waitUntilIdle();
    // Make is among the tags the held command asks, so this read waits; the date below is not, so
    // that read runs a command of its own.
    auto covered = reading({&CameraMakeTag});
    auto more = reading({&DateTimeTagRequest});
    tracker->waitUntilIdle();
    EXPECT_EQ(backend.count(), 2u) << "the first command and the one asking more";
    EXPECT_FALSE(covered.isFinished());
    // This finishes while the first command is still held, so a read that asks more is not slowed
    // down by it.
    EXPECT_EQ(more.value().at("DateTimeOriginal").string, "2026:03:01 10:00:00");
    backend.open();
    // The value is the same in both passes, but in the failing one it comes from a third command
    // that the waiting read runs itself. The failure reaches only the read that started the
    // command.
    EXPECT_EQ(covered.value().at("Make").string, "NIKON");
    if (fails) {
      EXPECT_THROW(first.value(), ExifToolError);
      EXPECT_EQ(backend.count(), 3u) << "the waiting read asked on its own";
    } else {
      EXPECT_EQ(first.value().at("ImageWidth").intValue, 6000);
      EXPECT_EQ(backend.count(), 2u);
    }
  }
}

// ExifTool would wait on a FIFO in a photo's place for as long as its time
// limit: what stands there and is no file, or a file that may not be read,
// is said at once and ExifTool is not asked. A missing file is ExifTool's to
// report, as before.
TEST(ExifToolRequest, WhatStandsInAPhotosPlaceIsSaidWithoutAskingExifTool) {
  // A file whose mode forbids reading can still be read by root, so that case means something only
  // where modes bind.
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "IMG_0001.NEF";
  testing::forEachPhotoStandIn(path, [&](testing::SpecialFile kind) {
    ScriptedBackend backend;
    // A good answer stands ready, so a read that did ask ExifTool would succeed and be caught by
    // the failure below.
    backend.outputs = {R"([{"ImageWidth": 10}])"};
    try {
      readAll(backend, {&ImageWidthTag}, path.string());
      ADD_FAILURE() << "read";
    } catch (const PhotoFileError& error) {
      EXPECT_EQ(error.what(), testing::standInSentence("IMG_0001.NEF", kind));
    }
    EXPECT_TRUE(backend.commands.empty());
  });
  ScriptedBackend backend;
  backend.outputs = {R"([{"ImageWidth": 10}])"};
  // The 10 comes from the scripted answer: a path with nothing there is passed on to the backend.
  EXPECT_EQ(read(backend, ImageWidthTag, (folder.path() / "missing.NEF").string()), 10);
  EXPECT_EQ(backend.commands.size(), 1u);
}

TEST(ExifToolRequest, NoRequestsRunNoCommandAndRelativePathsAreMadeAbsolute) {
  ScriptedBackend backend;
  EXPECT_TRUE(readAll(backend, {}, "a.jpg").empty());
  EXPECT_TRUE(backend.commands.empty());
  backend.outputs = {R"([{"ImageWidth": 10}])"};
  // A relative name that begins with a dash would reach ExifTool as an option. As an absolute path
  // it begins with the folder instead.
  EXPECT_EQ(read(backend, ImageWidthTag, "-a.jpg"), 10);
  // The path is the fourth argument, after -ImageWidth, -b and -s.
  EXPECT_EQ(backend.commands.at(0).at(3), (std::filesystem::current_path() / "-a.jpg").string());
}

TEST(ExifToolRequest, OutputOfTheWrongShapeFails) {
  struct Case {
    const char* output;
    bool exifToolError;
  };
  // An array of objects with a length other than one decodes well but is no answer for one file,
  // hence an ExifToolError. Text that is not JSON, or not an array of objects, fails while
  // decoding.
  for (const Case& c : {Case{"[]", true}, Case{R"([{}, {}])", true}, Case{"{}", false}, Case{"not json", false},
                        Case{"[3]", false}}) {
    ScriptedBackend backend;
    backend.outputs = {c.output};
    if (c.exifToolError) {
      EXPECT_THROW(readDictionary(backend, {}), ExifToolError) << c.output;
    } else {
      EXPECT_THROW(readDictionary(backend, {}), DecodingError) << c.output;
    }
  }
}

// ExifTool prints a text that looks like a number bare; the text it printed
// stays with the number, by key, whatever stands before it in the output.
TEST(ExifToolRequest, NumbersKeepTheTextTheyWerePrintedWith) {
  ScriptedBackend backend;
  // The strings are traps for a search through the raw text: one contains "-1", another has
  // escaped quotes and ends in a backslash. A number's text must still be matched to its own key.
  backend.outputs = {R"([{"SourceFile": "/a -1.jpg", "Quote": "say \"7\" \\", "Artist": -0, "List": [1, 2.50],
                         "Description": 1e3, "Struct": {"Inner": 3}, "FNumber": 1.50, "Big": 1E+03,
                         "Keywords": ["0001", 12, "Sea", 1.50, [-0]], "Count": 12, "SubSecTime": "016"}])"};
  const auto values = readDictionary(backend, {});
  const struct {
    const char* key;
    std::optional<std::string> numberText;
  } cases[] = {{"Artist", "-0"},   {"Description", "1e3"}, {"FNumber", "1.50"}, {"Big", "1E+03"},
               {"Count", "12"},    {"SubSecTime", std::nullopt}, {"Quote", std::nullopt},
               {"List", std::nullopt}, {"Struct", std::nullopt}, {"SourceFile", std::nullopt}};
  for (const auto& c : cases) {
    ASSERT_TRUE(values.contains(c.key)) << c.key;
    // Lists and objects carry no text of their own, and neither does a quoted value such as "016",
    // which is a string already.
    EXPECT_EQ(values.at(c.key).numberText, c.numberText) << c.key;
  }
  EXPECT_EQ(values.at("Description").doubleValue, 1000.0);
  // As a number -0 is plain 0; the sign survives only in the kept text.
  EXPECT_EQ(values.at("Artist").intValue, 0);
  EXPECT_EQ(values.at("SubSecTime").string, "016");
  EXPECT_EQ(values.at("Count").string, std::nullopt);
  // A list's numbers keep theirs, item by item.
  const auto& keywords = values.at("Keywords").list;
  ASSERT_TRUE(keywords);
  ASSERT_EQ(keywords->size(), 5u);
  EXPECT_EQ((*keywords)[0].string, "0001");
  EXPECT_EQ((*keywords)[1].numberText, "12");
  EXPECT_EQ((*keywords)[2].string, "Sea");
  EXPECT_EQ((*keywords)[3].numberText, "1.50");
  // Lists inside lists keep their numbers' text too.
  EXPECT_EQ((*keywords)[4].list->at(0).numberText, "-0");
  EXPECT_EQ(values.at("List").list->at(0).numberText, "1");
  EXPECT_EQ(values.at("List").list->at(1).numberText, "2.50");
}

TEST(ExifToolRequest, CaptureDatesTakeTheOffsetThenTheFallbackThenTheUserZone) {
  const double may1At103456UTC = 1682937296;
  struct Case {
    const char* json;
    std::optional<double> secondsSince1970;
  };
  // 12:34:56 at -05:30 is 18:04:56 UTC, seven and a half hours after the reference. At -00:30 the
  // sign must hold although the hour is zero, which moves 10:34:56 to 11:04:56, or 1800 s later.
  // "Z" gives the same result as no offset at all. April 31 and a date without a time give no
  // value, and an offset alone is no date.
  const Case cases[] = {
      {R"({"DateTimeOriginal": "2023:05:01 12:34:56", "OffsetTime": "+02:00"})", may1At103456UTC},
      {R"({"DateTimeOriginal": "2023:05:01 12:34:56", "OffsetTime": "-05:30"})", may1At103456UTC + 7.5 * 3600},
      {R"({"DateTimeOriginal": "2023:05:01 10:34:56", "OffsetTime": "-00:30"})", may1At103456UTC + 1800},
      {R"({"DateTimeDigitized": "2023:05:01 12:34:56", "OffsetTime": "+02:00"})", may1At103456UTC},
      {R"({"DateTimeOriginal": "2023:05:01 10:34:56", "OffsetTime": "Z"})", may1At103456UTC},  // GMT in tests
      {R"({"DateTimeOriginal": "2023:05:01 10:34:56"})", may1At103456UTC},
      {R"({"DateTimeOriginal": "2023:04:31 10:34:56"})", std::nullopt},
      {R"({"DateTimeOriginal": "2023:05:01"})", std::nullopt},
      {R"({"OffsetTime": "+02:00"})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto date = DateTimeTagRequest.value(dictionary(c.json));
    // Turned into optional seconds so that a missing date can be compared as well.
    EXPECT_EQ(date ? std::optional(date->secondsSince1970()) : std::nullopt, c.secondsSince1970) << c.json;
  }
  // With no offset in the file the fallback of 3600 s applies: 11:34:56 less one hour is 10:34:56
  // UTC.
  DateTimeTag::withFallbackSecondsFromGMT(3600, [&] {
    EXPECT_EQ(DateTimeTagRequest.value(dictionary(R"({"DateTimeOriginal": "2023:05:01 11:34:56"})"))->secondsSince1970(),
              may1At103456UTC);
  });
  // With neither offset nor fallback the user's zone decides: 09:34:56 in a zone one hour behind
  // is 10:34:56 UTC.
  withDependencies([](DependencyValues& values) { values.set<TimeZoneKey>(*TimeZone::fromSecondsFromGMT(-3600)); },
                   [&] {
                     EXPECT_EQ(DateTimeTagRequest.value(dictionary(R"({"DateTimeOriginal": "2023:05:01 09:34:56"})"))
                                   ->secondsSince1970(),
                               may1At103456UTC);
                   });
}

TEST(ExifToolRequest, CatalogueConversions) {
  // With both limits present the result is their mean, (2 + 1) / 2 = 1.5.
  EXPECT_EQ(FocusDistanceTag.value(dictionary(R"({"FocusDistanceUpper": 2, "FocusDistanceLower": 1})")), 1.5);
  EXPECT_DOUBLE_EQ(*FocusDistanceTag.value(dictionary(R"({"FocusPosition2": 80, "FocalLengthIn35mmFormat": 50})")), 0.1);
  // The unit is cut off the text, and FocusDistance goes before SubjectDistance, whose 3 is
  // ignored.
  EXPECT_EQ(FocusDistanceTag.value(dictionary(R"({"FocusDistance": "1.2 m", "SubjectDistance": 3})")), 1.2);
  // The focal length yields a distance only together with FocusPosition2.
  EXPECT_EQ(FocusDistanceTag.value(dictionary(R"({"FocalLengthIn35mmFormat": 50})")), std::nullopt);
  EXPECT_EQ(LensModelTag.value(dictionary(R"({"LensID": "AF-S 50mm"})")), "AF-S 50mm");
  // LensID is used only where LensModel is missing.
  EXPECT_EQ(LensModelTag.value(dictionary(R"({"LensID": "x", "LensModel": "y"})")), "y");
  EXPECT_EQ(PreviewImageTag.value(dictionary(R"({"JpgFromRaw": "base64:AQ=="})")), Data{1});
  // The preview is preferred to the thumbnail when both are there.
  EXPECT_EQ(PreviewImageTag.value(dictionary(R"({"ThumbnailImage": "base64:Ag==", "PreviewImage": "base64:AQ=="})")),
            Data{1});
  // With two maker notes present one is chosen by a fixed preference, Apple's before Sony's here.
  EXPECT_EQ(MakerNoteTag.value(dictionary(R"({"MakerNoteSony": "base64:AQ==", "MakerNoteApple": "base64:Ag=="})")),
            Data{2});
  EXPECT_EQ(ExposureProgramTag.value(dictionary(R"({"ExposureProgram": 3})")), 3);
}

TEST(ExifToolRequest, ReadsARealFileThroughTheInstalledExifTool) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  if (!std::filesystem::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  const auto file = fixtures / "exifr/IMG_5910.jpg";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixture missing: " << file;
  auto runner = ExifToolStayOpen::make(ExifToolScript());
  const auto values = readAll(*runner, {&ExposureProgramTag, &CameraMakeTag, &FocalLengthTag}, file.string());
  // SourceFile was not requested; ExifTool adds it to its JSON by itself.
  EXPECT_TRUE(values.contains("SourceFile"));
  EXPECT_TRUE(CameraMakeTag.value(values).has_value());
  EXPECT_TRUE(FocalLengthTag.value(values).has_value());
}

}  // namespace
}  // namespace pelora

#include "ExifTool/MakerLensCorrection.h"

namespace pelora {
namespace {

TEST(MakerLensCorrection, TakesTheTextOfEachTagAndNothingWhenAllAreMissing) {
  // One tag is enough for a result, and the tags not found stay empty within it.
  EXPECT_EQ(SonyLensCorrectionTag.value(dictionary(R"({"DistortionCorrParams": "16 1 2 3"})")),
            (SonyLensCorrection{"16 1 2 3", std::nullopt, std::nullopt}));
  // The text "n/a" counts as a missing tag, so nothing is left to return.
  EXPECT_EQ(FujiLensCorrectionTag.value(dictionary(R"({"CropMode": "n/a"})")), std::nullopt);
  // Only text is taken: the number 1 and the binary value are both passed over, which leaves no
  // tag at all.
  EXPECT_EQ(FujiLensCorrectionTag.value(dictionary(R"({"CropMode": 1, "VignettingParams": "base64:AQ=="})")),
            std::nullopt);
  // The same crop mode as quoted text is accepted and kept as text, "2", without becoming a
  // number.
  EXPECT_EQ(FujiLensCorrectionTag.value(dictionary(R"({"CropMode": "2", "VignettingParams": "1 2"})")),
            (FujiLensCorrection{std::nullopt, std::nullopt, "1 2", "2"}));
  EXPECT_EQ(OlympusLensCorrectionTag.value(dictionary(R"({"Olympus_ImageProcessing_0x150c": "0 1"})")),
            (OlympusLensCorrection{std::nullopt, "0 1"}));
  // Tags that belong to other requests do not produce an empty correction.
  EXPECT_EQ(OlympusLensCorrectionTag.value(dictionary(R"({"Make": "Canon"})")), std::nullopt);
}

}  // namespace
}  // namespace pelora
