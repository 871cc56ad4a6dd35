// The transfer form's texts and remembered choices: problem lines, the short
// texts of copy outcomes and failures, what a run's end tells of them, and
// the preference keys.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "Dependencies/Dependencies.h"
#include "SharedState/UserPreferences.h"
#include "TransferFeature/CopyProblemTexts.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "TransferFeature/TransferProblem.h"

namespace pelora {
namespace {

// Pins the wording shown for transfer problems, copy outcomes and run summaries, and the way
// preferences are stored. Small builders make volumes, problems and deliveries as plain values, so
// no copy is run and no disk has to be full. Texts are compared whole, which means that a change
// of wording, quotation mark or apostrophe has to be made here as well. The run summary reuses the
// short texts of single outcomes as the reasons under which it groups files.
constexpr std::int64_t GB = 1'000'000'000;

RootURL rootAt(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// Without a name, the texts call the volume by the last folder of its mount point:
// /media/jo/Backup becomes Backup. The number of roots decides whether a text mentions several
// copies.
DestinationVolume volumeAt(const std::string& mountPoint, std::vector<RootURL> roots,
                           std::optional<std::string> name = std::nullopt) {
  return {URL::fileURL(mountPoint, true), std::move(name), 1 * GB, std::nullopt, false, std::move(roots)};
}

// Builds a new value on each call, so comparing two results tests equality of content, not
// identity.
TransferProblem unknownToken() {
  return TransferProblem::templateProblem(
      TransferTemplateProblem::templateIssue(TemplateIssue{Template::ValidationError{"tgas", "Unknown token 'tgas'"}}));
}

TEST(TransferProblemTest, TheTextsOfEachCase) {
  auto oneRoot = volumeAt("/media/jo/Backup", {rootAt("/media/jo/Backup/Photos")});
  // The amounts in the sentence come from the two sizes passed to tooSmall.
  EXPECT_EQ(TransferProblem::volume(VolumeProblem::tooSmall(oneRoot, 1 * GB, 2 * GB)).text(),
            "Backup needs 2 GB but only has 1 GB available.");
  auto named = volumeAt("/media/jo/disk1", {rootAt("/media/jo/disk1/A")}, "Archive");
  // A given name wins over the mount point, so disk1 does not appear in the text.
  EXPECT_EQ(TransferProblem::volume(VolumeProblem::tooSmall(named, 1 * GB, 2 * GB)).text(),
            "Archive needs 2 GB but only has 1 GB available.");
  auto threeRoots = volumeAt("/media/jo/Backup", {rootAt("/media/jo/Backup/A"), rootAt("/media/jo/Backup/B"),
                                                  rootAt("/media/jo/Backup/C")});
  // Three roots on one volume add a second sentence with their number; the single root above gets
  // none.
  EXPECT_EQ(TransferProblem::volume(VolumeProblem::tooSmall(threeRoots, 1 * GB, 2 * GB)).text(),
            "Backup needs 2 GB but only has 1 GB available. You\u2019ve chosen to make 3 copies on this volume.");
  // Only the last folder of each path is shown, inner one first. The two paths are not really
  // nested, as the text words the case it is given without checking it.
  EXPECT_EQ(TransferProblem::volume(VolumeProblem::nested(rootAt("/media/jo/Backup/A"), rootAt("/media/jo/B"))).text(),
            "You\u2019ve chosen multiple destinations, but one folder is inside the other. (A is inside B)");
  EXPECT_EQ(TransferProblem::templateProblem(TransferTemplateProblem::fieldIssue(TransferTemplateProblem::Field::tagsMissing))
                .text(),
            "You\u2019re using `{tags}` but no value is set.");
  // A template issue passes on the validator's own message unchanged.
  EXPECT_EQ(unknownToken().text(), "Unknown token 'tgas'");
  EXPECT_EQ(TransferProblem::unavailable("No such file or directory").text(),
            "The destination folders can\u2019t be reached: No such file or directory");
}

TEST(TransferProblemTest, EqualityFollowsCaseAndPayload) {
  auto tagsMissing = [] {
    return TransferProblem::templateProblem(TransferTemplateProblem::fieldIssue(TransferTemplateProblem::Field::tagsMissing));
  };
  EXPECT_EQ(tagsMissing(), tagsMissing());
  // Both sides are template problems, so the difference has to be found in the nested case.
  EXPECT_NE(tagsMissing(), unknownToken());
  EXPECT_EQ(unknownToken(), unknownToken());
  auto nested = TransferProblem::volume(VolumeProblem::nested(rootAt("/a/b"), rootAt("/a")));
  EXPECT_EQ(nested, TransferProblem::volume(VolumeProblem::nested(rootAt("/a/b"), rootAt("/a"))));
  // Same case and same outer folder: the inner path alone makes the two unequal.
  EXPECT_NE(nested, TransferProblem::volume(VolumeProblem::nested(rootAt("/a/c"), rootAt("/a"))));
}

TEST(CopyProblemTextsTest, OutcomesAndFailuresByteForByte) {
  using O = DestinationCopyResult::Outcome;
  using W = DestinationFileWriterError;
  EXPECT_EQ(shortText(O::created()), "Written");
  EXPECT_EQ(shortText(O::alreadyPresent()), "Already there");
  EXPECT_EQ(shortText(O::differentFile()), "A different file is already there");
  EXPECT_EQ(shortText(O::existingUnconfirmed()), "There, but could not be read to confirm");
  EXPECT_EQ(shortText(O::failed(W(W::CloseFailed{"close: I/O error"}))), "close: I/O error");
  // On Linux 28 is ENOSPC, so the error number is turned into the system's own message. Without a
  // destination name that message is shown as it is.
  EXPECT_EQ(shortText(O::failed(W(W::FlushFailed{28}))), "No space left on device");
  EXPECT_EQ(shortText(O::failed(W(W::PromoteFailed{28}))), "No space left on device");
  EXPECT_EQ(shortText(O::failed(W(W::VerificationFailed{W::Verification::unreadable("")}))), "");
  EXPECT_EQ(shortText(O::failed(W(W::VerificationFailed{W::Verification::mismatch()}))),
            "What was written does not match the card");
  EXPECT_EQ(shortText(O::failed(W(W::WriteFailed{"disk full"}))), "disk full");
  // A full disk names the destination that is full, however it was met.
  for (const W& full : {W(W::WriteFailed{"No space left on device"}), W(W::FlushFailed{ENOSPC}),
                        W(W::PromoteFailed{ENOSPC}), W(W::CloseFailed{"No space left on device"})})
    EXPECT_EQ(shortText(O::failed(full), "Backup"), "The disk of \u201CBackup\u201D is full");
  EXPECT_EQ(shortText(O::failed(W(W::WriteFailed{"Disk quota exceeded"})), "Backup"),
            "Your disk quota on \u201CBackup\u201D is used up");
  // For other errors the destination name changes nothing, and the system message passes through.
  EXPECT_EQ(shortText(O::failed(W(W::WriteFailed{"Input/output error"})), "Backup"), "Input/output error");
  EXPECT_EQ(shortText(O::created(), "Backup"), "Written");
  EXPECT_EQ(shortText(O::failed(W(W::Abandoned{}))), "The transfer ended before this one finished");
  EXPECT_EQ(shortText(O::failed(W(W::UnexpectedFileAppeared{}))), "A file appeared there while copying");

  auto url = URL::fileURL("/media/CARD/A.JPG", false);
  EXPECT_EQ(shortText(FileCopyError(FileCopyError::SourceTruncated{url, 10, 5})), "The file changed while it was being copied");
  EXPECT_EQ(shortText(FileCopyError::sourceUnreadable(url, "Permission denied")), "Permission denied");
  // Here the stored URL does not enter the text, which describes the file without naming it.
  EXPECT_EQ(shortText(FileCopyError(FileCopyError::SourceUnstable{url})), "Two reads disagree \u2014 the card may be failing");
  // The detail "no date" is dropped in favour of a fixed sentence, unlike the unreadable source
  // above, whose reason is shown word for word.
  EXPECT_EQ(shortText(FileCopyError(FileCopyError::TemplateInputsFailed{url, "no date"})),
            "Could not read this file's camera data");
  // A template refusal is the template's fault, in its own words.
  EXPECT_EQ(shortText(FileCopyError::templateRefused(url, "The path template is not valid: Unknown token 'tgas'")),
            "The path template is not valid: Unknown token 'tgas'");
  EXPECT_EQ(shortText(FileCopyError::templateRefused(url, "The path template gives an unusable path: '../A.JPG'")),
            "The path template gives an unusable path: '../A.JPG'");
  EXPECT_EQ(shortText(FileCopyError(FileCopyError::Cancelled{})), "Cancelled");
}

TEST(RunProblemsTest, FilesNotCopiedMissingSomewhereOrCopiedBesideAreGroupedByTheirRowsReasons) {
  using O = DestinationCopyResult::Outcome;
  using V = FileDelivery::Verdict;
  using K = RunProblems::Kind;
  const TransferRunID run = TransferRunID::random();
  const RootURL photos = rootAt("/media/jo/Photos"), backup = rootAt("/media/jo/Backup");
  // The destinations may be left out, which stands for a file that failed before it reached one,
  // as with an unreadable source.
  auto delivery = [&](const std::string& name, V verdict, std::vector<FileDelivery::Destination> destinations = {}) {
    SourceFile file{SourceRoot::folder(rootAt("/media/jo/CARD")), *RelativeURL::fromPath("DCIM/" + name), 100,
                    std::nullopt};
    return FileDelivery{run, file, std::nullopt, std::move(destinations), std::move(verdict)};
  };
  auto at = [](const RootURL& root, const std::string& path, O outcome) {
    return FileDelivery::Destination{root, *RelativeURL::fromPath(path), std::move(outcome), std::nullopt};
  };
  auto unreadable = [&](const std::string& name, const std::string& why) {
    return V::failed(FileCopyError::sourceUnreadable(URL::fileURL("/media/jo/CARD/DCIM/" + name, false), why));
  };
  // Carries the message of a full disk, not a destination. The name in the reason is added later
  // from the root on which the outcome occurred.
  const auto full = O::failed(DestinationFileWriterError::writeFailed("No space left on device"));
  // IMG_4 to IMG_8 share the verdict incomplete, so their kind must be worked out from the
  // destinations. IMG_4 has no copy anywhere and is not copied; IMG_7 is on Photos but failed on
  // Backup and is partly copied; IMG_6 met another file and was written beside it as IMG_6 2.JPG.
  std::vector<FileDelivery> deliveries{
      delivery("IMG_1.JPG", V::copied(), {at(photos, "IMG_1.JPG", O::created())}),
      delivery("IMG_2.JPG", unreadable("IMG_2.JPG", "Input/output error")),
      delivery("IMG_3.JPG", V::skipped(), {at(photos, "IMG_3.JPG", O::alreadyPresent())}),
      delivery("IMG_4.JPG", V::incomplete(), {at(photos, "IMG_4.JPG", full)}),
      delivery("IMG_5.JPG", V::incomplete(), {at(photos, "IMG_5.JPG", full)}),
      delivery("IMG_6.JPG", V::incomplete(),
               {at(photos, "IMG_6.JPG", O::differentFile()), at(photos, "IMG_6 2.JPG", O::created())}),
      delivery("IMG_7.JPG", V::incomplete(), {at(photos, "IMG_7.JPG", O::created()), at(backup, "IMG_7.JPG", full)}),
      // Another file at the path with no copy beside it: not copied.
      delivery("IMG_8.JPG", V::incomplete(), {at(photos, "IMG_8.JPG", O::differentFile())}),
      delivery("IMG_9.JPG", unreadable("IMG_9.JPG", "Input/output error")),
      delivery("IMG_10.JPG", unreadable("IMG_10.JPG", "Input/output error")),
  };
  const auto problems = RunProblems::of(deliveries);
  // Files are grouped by kind and reason together: IMG_6 and IMG_8 have the same reason but land
  // in different groups. IMG_9 and IMG_10 join IMG_2 although other files lie between them. The
  // copied IMG_1 and the skipped IMG_3 appear in no group.
  EXPECT_EQ(problems.groups,
            (std::vector<RunProblems::Group>{
                {K::notCopied, "Input/output error", {"IMG_2.JPG", "IMG_9.JPG", "IMG_10.JPG"}},
                {K::notCopied, "The disk of \u201CPhotos\u201D is full", {"IMG_4.JPG", "IMG_5.JPG"}},
                {K::notCopied, "A different file is already there", {"IMG_8.JPG"}},
                {K::partlyCopied, "The disk of \u201CBackup\u201D is full", {"IMG_7.JPG"}},
                {K::copiedBeside, "A different file is already there", {"IMG_6.JPG as IMG_6 2.JPG"}},
            }));
  // Counts files, not groups: 3 unreadable, 2 on a full disk and 1 blocked by a different file
  // make 6.
  EXPECT_EQ(problems.count(K::notCopied), 6u);
  EXPECT_EQ(RunProblems::heading(K::notCopied, 6), "6 files were not copied");
  EXPECT_EQ(RunProblems::heading(K::notCopied, 1), "1 file was not copied");
  EXPECT_EQ(RunProblems::heading(K::partlyCopied, 1), "1 file was not copied to every destination");
  EXPECT_EQ(RunProblems::heading(K::copiedBeside, 1), "1 file was copied under a new name");
  EXPECT_EQ(RunProblems::heading(K::copiedBeside, 2), "2 files were copied under new names");
  EXPECT_EQ(RunProblems::line(problems.groups[0]), "Input/output error: IMG_2.JPG, IMG_9.JPG, IMG_10.JPG");
  // A long group is summed up by its number: three names are written out above, while 76 give only
  // a count.
  RunProblems::Group many{K::notCopied, "No space left on device", std::vector<std::string>(76, "IMG.JPG")};
  EXPECT_EQ(RunProblems::line(many), "No space left on device: 76 files");

  // The file at which the source went away says so.
  EXPECT_EQ(RunProblems::of({deliveries[1]}, deliveries[1].id()).groups.front().reason, "The source was removed");
  EXPECT_TRUE(RunProblems::of({deliveries[0], deliveries[2]}).empty());
}

TEST(TransferPreferenceKeysTest, DefaultsAndRememberedTags) {
  // Gives access to the stored text itself, so the test can check key names and format as well as
  // the typed values.
  auto preferences = dependency<UserPreferencesKey>();
  // The defaults hold only while nothing is stored, so they are read before the first write.
  EXPECT_TRUE(transferIncludesRAW().get());
  EXPECT_TRUE(transferIncludesSOOC().get());
  EXPECT_EQ(lastUsedTransferSourceFolder().get(), std::nullopt);
  EXPECT_EQ(lastUsedTransferTags().get(), std::nullopt);

  rememberTransferTags("  Harbour \n");
  EXPECT_EQ(lastUsedTransferTags().get(), "Harbour");
  EXPECT_TRUE(preferences->text("lastUsedTransferTags").has_value());
  // Blank tags forget the earlier ones: the key is removed, not kept with a blank text.
  rememberTransferTags("  ");
  EXPECT_EQ(lastUsedTransferTags().get(), std::nullopt);
  EXPECT_EQ(preferences->text("lastUsedTransferTags"), std::nullopt);

  transferIncludesRAW().set(false);
  EXPECT_FALSE(transferIncludesRAW().get());
  // The switch is stored as the word false, so a reader of this key must expect text.
  EXPECT_EQ(preferences->text("transferIncludesRAW"), "false");
}

}  // namespace
}  // namespace pelora
