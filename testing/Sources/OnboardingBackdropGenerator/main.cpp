// Writes tree.png and moab.png into the folder given as the one argument.
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>

#include "OnboardingBackdropGenerator/OnboardingBackdrops.h"

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, an image that could not be saved with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication application(argc, argv);
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const QSize size = pelora::testing::onboardingBackdropSize();
  // QImage::save picks PNG from the file suffix. The && stops at the first failure: if tree.png
  // cannot be saved, the second picture is not even painted.
  const bool written = pelora::testing::paintTreeBackdrop(size).save(QString::fromStdString((folder / "tree.png").string())) &&
                       pelora::testing::paintMoabBackdrop(size).save(QString::fromStdString((folder / "moab.png").string()));
  if (!written) {
    std::fprintf(stderr, "could not write the backdrops into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
