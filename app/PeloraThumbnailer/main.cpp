// pelora-thumbnailer -s SIZE INPUT OUTPUT: a freedesktop thumbnailer that
// draws a project package's cover. Runs headless: no QGuiApplication, no
// display.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CoverThumbnail.h"

namespace {

int usage() {
  std::fputs("usage: pelora-thumbnailer -s SIZE INPUT OUTPUT\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[1]) != "-s") return usage();
  char* end = nullptr;
  errno = 0;
  const long size = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || errno != 0 || size <= 0 || size > 65536) {
    return usage();
  }
  const auto failure =
      pelora::thumbnailer::writeThumbnail(argv[3], static_cast<int>(size), argv[4]);
  if (failure) {
    std::fprintf(stderr, "%s\n", failure->message.c_str());
    return failure->exitCode;
  }
  return 0;
}
