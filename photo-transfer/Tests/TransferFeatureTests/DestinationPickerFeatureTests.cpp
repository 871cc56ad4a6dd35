// The destination picker: a line's texts, and revealing a destination.
#include <gtest/gtest.h>

#include <mutex>

#include "FeatureStoreTesting/TestStore.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TransferFeature/DestinationPickerFeature.h"

namespace pelora {
namespace {


TEST(DestinationPickerTest, ALineShowsTheFolderNameAndItsDecodedPath) {
  auto root = RootURL::fromFileSystemPath("/media/jo/Photo Backup/2024 Trips");
  // The label takes the last path component as its name and shows the path with plain spaces, not
  // the "%20" of the URL form.
  EXPECT_EQ(DestinationPickerFeature::labelTexts(root), (DestinationPickerFeature::LabelTexts{"2024 Trips", "/media/jo/Photo Backup/2024 Trips"}));
}

TEST(DestinationPickerTest, RevealInFileManagerRevealsTheRoot) {
  // The effect's closure copies these pointers, so the list and its mutex live as long as
  // whichever of the test and the effect needs them longer.
  auto revealed = std::make_shared<std::vector<URL>>();
  auto mutex = std::make_shared<std::mutex>();
  auto root = RootURL::fromFileSystemPath("/media/jo/Backup");
  {
    TestStore<DestinationPickerFeature> store(DestinationPickerFeature::State{{root}}, DestinationPickerFeature{}, [=](DependencyValues& v) {
      v.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[=](std::vector<URL> urls) {
        std::lock_guard lock(*mutex);
        revealed->insert(revealed->end(), urls.begin(), urls.end());
      }});
    });
    store.send(DestinationPickerFeature::revealInFileManagerButtonTapped{root});
    // Finishing the store comes before reading the list, so that the reveal started by the tap has
    // had its chance to record.
    store.finish();
  }
  std::lock_guard lock(*mutex);
  EXPECT_EQ(*revealed, std::vector<URL>{root.url()});
}

}  // namespace
}  // namespace pelora
