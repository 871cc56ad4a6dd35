// Writes the icon's PNGs into <folder>/<n>x<n>/apps/<name>.png, the hicolor
// theme's layout, for the folder and icon name given as the two arguments.
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "PeloraStyles/ApplicationIcon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <icon name>\n", argv[0]);
    return 2;
  }
  QGuiApplication application(argc, argv);
  const std::filesystem::path folder = argv[1];
  for (int size : pelora::appIconSizes()) {
    const std::string side = std::to_string(size);
    const auto apps = folder / (side + "x" + side) / "apps";
    std::filesystem::create_directories(apps);
    const auto file = apps / (std::string(argv[2]) + ".png");
    if (!pelora::paintAppIcon(size).save(QString::fromStdString(file.string()))) {
      std::fprintf(stderr, "could not write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
