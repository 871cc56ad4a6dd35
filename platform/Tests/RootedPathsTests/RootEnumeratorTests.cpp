/*
 * Walks a small card-like folder tree on the real file system and checks what the enumerator
 * yields: entries relative to the root, and failures as elements of the same sequence. The fixture
 * builds the tree anew for each test and afterwards restores the rights a test took away. Results
 * are turned into strings, so one list comparison covers content, order and failures together.
 * Tests that depend on denied access run the walk in a forked child without root's rights and get
 * back only a count of failed checks.
 */
#include "RootedPaths/RootEnumerator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// "relative" for items, "!relative" for failures.
std::string describe(const RootEnumerator::Element& element) {
  // Folders end in "/" here because their relative URL does, and the text stays percent-encoded,
  // so "a b.jpg" shows as "a%20b.jpg".
  if (const auto* item = std::get_if<RootEnumerator::Item>(&element)) return item->relativeURL.debugDescription();
  return "!" + std::get<RootEnumerator::Failure>(element).relativeURL.debugDescription();
}

std::vector<std::string> describeAll(const std::vector<RootEnumerator::Element>& elements) {
  std::vector<std::string> out;
  for (const auto& element : elements) out.push_back(describe(element));
  return out;
}

// Runs `body` in a child process without root's power to read anything, so
// permission failures happen also when the tests run as root. The child's
// exit status is the number of failed checks.
int runUnprivileged(const std::function<int()>& body) {
  // The body returns a count because a gtest failure recorded in the child would never reach the
  // parent's results. The child leaves through _exit, which skips the exit handlers and buffered
  // output it inherited from the parent.
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0) {
      constexpr uid_t nobody = 65534;
      // The group goes first: once the user is no longer root, the process may not change its
      // group. Status 100 says that the rights could not be dropped.
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(100);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal counts as 101, so a crash is not taken for zero failures.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

class RootEnumeratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Symbolic links in the temporary path are resolved here, because a test below compares the
    // enumerated path, which has its links resolved, with one built from root_.
    root_ = fs::canonical(temporary_.path());
    // Readable and searchable by everyone, for the unprivileged child.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // The tree holds six entries: four folders and two files. The expected lists, the size check
    // and the indexes 2 and 5 used below all depend on it.
    fs::create_directories(root_ / "Card" / "DCIM" / "100CANON");
    fs::create_directories(root_ / "Card" / "Empty");
    fs::create_directories(root_ / "Card" / "My Folder");
    std::ofstream(root_ / "Card" / "DCIM" / "100CANON" / "IMG_0001.CR3") << "x";
    std::ofstream(root_ / "Card" / "My Folder" / "a b.jpg") << "x";
  }
  void TearDown() override {
    // Restore what a test locked, so the folder can be removed by anyone.
    for (const auto& entry : fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    // Card is opened before the lookup of Locked, because finding anything inside Card needs
    // search permission on it.
    fs::permissions(root_ / "Card", fs::perms::owner_all, fs::perm_options::add);
    if (fs::exists(root_ / "Card" / "Locked")) fs::permissions(root_ / "Card" / "Locked", fs::perms::owner_all);
  }

  RootURL card() const { return RootURL::fromFileSystemPath((root_ / "Card").string()); }

  pelora::testing::TemporaryDirectory temporary_;
  fs::path root_;
};

TEST_F(RootEnumeratorTest, ReportsEveryEntryRelativeToTheRoot) {
  RootEnumerator enumerator{card(), {URLResourceKey::contentType}, DirectoryEnumerationOptions::none};
  auto elements = enumerator.collect();
  // A folder comes directly before its contents, and siblings follow in name order. The root
  // itself is not an element.
  EXPECT_EQ(describeAll(elements),
            (std::vector<std::string>{"DCIM/", "DCIM/100CANON/", "DCIM/100CANON/IMG_0001.CR3", "Empty/", "My%20Folder/",
                                      "My%20Folder/a%20b.jpg"}));
  const auto& raw = std::get<RootEnumerator::Item>(elements[2]);
  EXPECT_EQ(raw.root, card());
  EXPECT_EQ(raw.url().absoluteString(), card().rawValue() + "DCIM/100CANON/IMG_0001.CR3");
  EXPECT_EQ(raw.resourceValues({URLResourceKey::contentType}).contentType, UTType("com.canon.cr3-raw-image"));
  // Each iteration is a walk of its own.
  EXPECT_EQ(describeAll(enumerator.collect()), describeAll(elements));
}

TEST_F(RootEnumeratorTest, EmptyFoldersAndSkippedDescendants) {
  RootEnumerator empty{RootURL::fromFileSystemPath((root_ / "Card" / "Empty").string()), {}, {}};
  EXPECT_TRUE(empty.collect().empty());

  RootEnumerator enumerator{card(), {}, DirectoryEnumerationOptions::none};
  auto iterator = enumerator.makeIterator();
  std::vector<std::string> seen;
  // An empty result from next() ends the walk. skipDescendants() applies to the folder returned
  // last, so it has to be called before the next step: after "DCIM/" it drops 100CANON and its
  // image, and the walk goes on with "Empty/".
  while (auto element = iterator.next()) {
    seen.push_back(describe(*element));
    if (seen.back() == "DCIM/") iterator.skipDescendants();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"DCIM/", "Empty/", "My%20Folder/", "My%20Folder/a%20b.jpg"}));
  // A finished iterator stays finished when asked again.
  EXPECT_FALSE(iterator.next());
}

TEST_F(RootEnumeratorTest, ARootThroughASymbolicLinkKeepsTheGivenRoot) {
  fs::create_directory_symlink(root_ / "Card", root_ / "Linked");
  auto linked = RootURL::fromFileSystemPath((root_ / "Linked").string());
  RootEnumerator enumerator{linked, {URLResourceKey::isRegularFile}, DirectoryEnumerationOptions::none};
  auto elements = enumerator.collect();
  // The link lies beside Card, not in it, so the count stays six. The test stops here on another
  // size because element 2 is read next.
  ASSERT_EQ(elements.size(), 6u);
  const auto& raw = std::get<RootEnumerator::Item>(elements[2]);
  EXPECT_EQ(raw.root, linked);
  EXPECT_EQ(raw.relativeURL.rawValue(), "DCIM/100CANON/IMG_0001.CR3");
  // Two paths live side by side: the enumerated URL goes through the real Card folder, while the
  // root and the path value below keep the Linked folder the caller gave.
  EXPECT_EQ(raw.enumerated.url.path(), (root_ / "Card/DCIM/100CANON/IMG_0001.CR3").string());
  auto values = raw.resourceValues({URLResourceKey::path, URLResourceKey::isRegularFile});
  EXPECT_EQ(values.path, (root_ / "Linked/DCIM/100CANON/IMG_0001.CR3").string());
  EXPECT_EQ(values.isRegularFile, true);
  EXPECT_EQ(raw.resourceValues({URLResourceKey::isRegularFile}).isRegularFile, true);
  // The key is refused alone and also beside a supported one, and the error names the key at fault
  // rather than the first in the list.
  for (const auto& keys : {std::vector{URLResourceKey::parentDirectoryURL},
                           std::vector{URLResourceKey::name, URLResourceKey::parentDirectoryURL}}) {
    try {
      raw.resourceValues(keys);
      ADD_FAILURE();
    } catch (const RootEnumerator::UnsupportedResourceKey& error) {
      EXPECT_EQ(error.key, URLResourceKey::parentDirectoryURL);
    }
  }
}

TEST_F(RootEnumeratorTest, HiddenEntriesAndPackages) {
  fs::create_directories(root_ / "Card" / ".Spotlight" / "x");
  fs::create_directories(root_ / "Card" / "Trip.peloraproject" / "Data");
  RootEnumerator enumerator{card(), {},
                            DirectoryEnumerationOptions::skipsHiddenFiles |
                                DirectoryEnumerationOptions::skipsPackageDescendants};
  // The hidden .Spotlight is missing together with its content. The package is listed as a folder,
  // but its Data folder is not.
  EXPECT_EQ(describeAll(enumerator.collect()),
            (std::vector<std::string>{"DCIM/", "DCIM/100CANON/", "DCIM/100CANON/IMG_0001.CR3", "Empty/", "My%20Folder/",
                                      "My%20Folder/a%20b.jpg", "Trip.peloraproject/"}));
}

TEST_F(RootEnumeratorTest, UnreadableFoldersAreFailuresAndTheWalkGoesOn) {
  fs::create_directories(root_ / "Card" / "Locked" / "inside");
  fs::permissions(root_ / "Card" / "Locked", fs::perms::none);
  RootURL root = card();
  int failures = runUnprivileged([&] {
    RootEnumerator enumerator{root, {}, DirectoryEnumerationOptions::none};
    auto elements = enumerator.collect();
    // Locked appears twice: first as an entry found in Card, then as a failure when its own
    // content cannot be read. The failure sits at index 5, and My Folder still follows.
    std::vector<std::string> expected{"DCIM/", "DCIM/100CANON/", "DCIM/100CANON/IMG_0001.CR3", "Empty/", "Locked/",
                                      "!Locked/", "My%20Folder/", "My%20Folder/a%20b.jpg"};
    int failed = describeAll(elements) == expected ? 0 : 1;
    const auto* failure = std::get_if<RootEnumerator::Failure>(&elements.at(5));
    if (!failure || failure->error.code != FileError::Code::fileReadNoPermission || failure->root != root) ++failed;
    return failed;
  });
  EXPECT_EQ(failures, 0);
}

TEST_F(RootEnumeratorTest, AnUnreadableRootIsOneFailure) {
  fs::permissions(root_ / "Card", fs::perms::none);
  RootURL root = card();
  int failures = runUnprivileged([&] {
    auto elements = RootEnumerator{root, {}, DirectoryEnumerationOptions::none}.collect();
    // The failure's relative URL is empty, which prints as "(root)", and no items come with it.
    return describeAll(elements) == std::vector<std::string>{"!(root)"} ? 0 : 1;
  });
  EXPECT_EQ(failures, 0);
  // A root that does not exist at all fails the same way.
  auto missing = RootEnumerator{RootURL::fromFileSystemPath((root_ / "missing").string()), {}, {}}.collect();
  EXPECT_EQ(describeAll(missing), std::vector<std::string>{"!(root)"});
}

}  // namespace
}  // namespace pelora
