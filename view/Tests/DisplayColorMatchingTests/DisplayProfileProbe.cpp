// Prints "matched <profile description>" or "none" for the primary screen.
#include <QGuiApplication>

#include <cstdio>

#include "DisplayColorMatching/MonitorProfiles.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const auto match = pelora::displayColorMatch(QGuiApplication::primaryScreen());
  if (match) {
    std::printf("matched %s\n", match->name().c_str());
  } else {
    std::printf("none\n");
  }
  return 0;
}
