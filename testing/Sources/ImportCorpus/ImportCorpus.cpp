#include "ImportCorpus/ImportCorpus.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace pelora::testing {

std::vector<CorpusImage> importCorpus(std::int64_t images, std::int64_t folders, double pairedFraction,
                                      std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<CorpusImage> corpus;
  corpus.reserve(static_cast<std::size_t>(std::max<std::int64_t>(images, 0)));
  folders = std::max<std::int64_t>(folders, 1);
  for (std::int64_t f = 0; f < folders; ++f) {
    const std::int64_t inFolder = images / folders + (f < images % folders ? 1 : 0);
    const std::int64_t pairs = static_cast<std::int64_t>(static_cast<double>(inFolder) * pairedFraction) / 2;
    char folder[64];
    std::snprintf(folder, sizeof folder, "%04lld-%02llu/Card %lld/", static_cast<long long>(2000 + f % 25),
                  static_cast<unsigned long long>(random() % 12 + 1), static_cast<long long>(f));
    // Stems ascend from a random start, so names sort as a camera writes them.
    std::int64_t stem = static_cast<std::int64_t>(random() % 5000);
    auto name = [&](const char* extension) {
      char text[32];
      std::snprintf(text, sizeof text, "IMG_%05lld.%s", static_cast<long long>(stem), extension);
      return std::string(text);
    };
    for (std::int64_t i = 0; i < inFolder;) {
      ++stem;
      if (i / 2 < pairs && i + 1 < inFolder) {
        corpus.push_back({folder, name("JPG"), false, -1});
        corpus.push_back({folder, name("DNG"), true, static_cast<std::int64_t>(corpus.size()) - 1});
        i += 2;
      } else {
        corpus.push_back({folder, name("JPG"), false, -1});
        i += 1;
      }
    }
  }
  return corpus;
}

}  // namespace pelora::testing
