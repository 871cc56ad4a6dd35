/*
 * Runs the lens and camera matching against tiny databases written as XML strings, so that the
 * scores can be worked out by hand. The first tests take the pure helpers for tokens, name scores,
 * focal lengths and apertures; the later ones build a reader and search through it. A lens score
 * is read from the log, so such a test opens a LogCapture before the search and takes the last
 * message after it. Points add up from focal length, aperture, maker, crop factor and name, and
 * the total has to pass a threshold that depends on the pool of candidates.
 */
#include <gtest/gtest.h>

#include "LensfunDatabase/LensfunDatabaseReader.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

using namespace LensfunMatching;

// Supplies the root element itself, so a test passes just the inner elements. Malformed text
// throws from addDocument before a reader exists.
LensfunDatabaseReader readerOf(const std::string& body) {
  LensfunDatabase database;
  database.addDocument("<lensdatabase>" + body + "</lensdatabase>");
  return LensfunDatabaseReader(std::move(database));
}

// Joins the parts without escaping, so a name with & or < has to arrive already escaped. Without a
// mount the mount element is left out altogether. `extra` lands inside the lens, after the mount.
std::string lens(const std::string& maker, const std::string& model, const std::string& mount = "",
                 const std::string& extra = "") {
  return "<lens><maker>" + maker + "</maker><model>" + model + "</model>" +
         (mount.empty() ? "" : "<mount>" + mount + "</mount>") + extra + "</lens>";
}

TEST(LensfunMatching, Tokens) {
  // Tokens come back lower-cased and sorted, with the unit or F stripped from numbers: "70mm"
  // gives "70" and "F2.8" gives "2.8". In the next call the slash splits "f/2.8", so "f" stays as
  // a token of its own.
  EXPECT_EQ(tokens("FE 24-70mm F2.8 GM II"), (std::vector<std::string>{"2.8", "24", "70", "fe", "gm", "ii"}));
  EXPECT_EQ(tokens("Sony FE 24-70mm f/2.8 GM II"),
            (std::vector<std::string>{"2.8", "24", "70", "f", "fe", "gm", "ii", "sony"}));
  // "50.0" is normalised to "50", while an "mm" that stands alone survives. The bracketed letters
  // expand to whole words, and lower-casing reaches beyond ASCII.
  EXPECT_EQ(tokens("50.0 mm 4.5mm [A] [c]|ÉCRAN"),
            (std::vector<std::string>{"4.5", "50", "art", "contemporary", "mm", "écran"}));
  EXPECT_TRUE(tokens(" -/ ").empty());
}

TEST(LensfunMatching, NameScores) {
  // The base is twice the shared tokens over both token counts, as a whole percentage, plus 15
  // when the second name holds each token of the first. Here 6 shared of 6 and 8 give 1200 / 14 =
  // 85, and the bonus makes 100.
  EXPECT_EQ(nameScore("FE 24-70mm F2.8 GM II", "Sony FE 24-70mm f/2.8 GM II", false), 100);
  // One shared token of 2 and 1 gives 200 / 3 = 66, with no bonus because "corporation" is
  // unmatched.
  EXPECT_EQ(nameScore("NIKON CORPORATION", "Nikon", false), 66);
  EXPECT_EQ(nameScore("NIKON Z 6_2", "Z 6_2", false), 85);
  // The last argument demands that the whole first name be found. "nikon" is not in "Z 6_2", so
  // the 85 above drops to 0.
  EXPECT_EQ(nameScore("NIKON Z 6_2", "Z 6_2", true), 0);
  EXPECT_EQ(nameScore("Nikon", "NIKON", false), 115);
  EXPECT_EQ(nameScore("", "Nikon", false), 0);
}

TEST(LensfunMatching, FocalRangesAndApertures) {
  EXPECT_EQ(focalRange("FE 24-70mm F2.8"), (std::pair{24.0f, 70.0f}));
  EXPECT_EQ(focalRange("50MM"), (std::pair{50.0f, 50.0f}));
  // The unit has to follow the number directly; a space before "mm" yields no range.
  EXPECT_FALSE(focalRange("55 mm"));
  EXPECT_EQ(aperture("24-70mm f/2.8"), 2.8f);
  // Of a variable aperture the first, wider value counts.
  EXPECT_EQ(aperture("12-60/F3.5-5.6"), 3.5f);
  EXPECT_EQ(aperture("50mmF1.8"), 1.8f);
  EXPECT_EQ(aperture("35mm F1.4 DG"), 1.4f);
  EXPECT_FALSE(aperture("35mm"));
  EXPECT_EQ(makerOfLensModel("sigma 35mm"), "Sigma");
  EXPECT_EQ(makerOfLensModel("LUMIX G VARIO 12-60/F3.5-5.6"), "LUMIX");
  EXPECT_EQ(makerOfLensModel("OM-1 body"), "OM");
  // The maker has to end at a word boundary: "OM-1" gives "OM", "Omega" does not.
  EXPECT_FALSE(makerOfLensModel("Omega 50mm"));
}

TEST(LensfunDatabaseReader, CameraSearch) {
  const auto reader = readerOf(R"(
    <camera><maker>Nikon</maker><model>Z 6</model><mount>Nikon Z</mount></camera>
    <camera><maker>Nikon</maker><model>Z 6_2</model><mount>Nikon Z</mount><cropfactor>1.0</cropfactor></camera>
    <camera><maker>Sony</maker><model>ILCE-7M3</model><mount>Sony E</mount></camera>)");
  auto found = reader.findCamera("NIKON Z 6_2", std::string("NIKON CORPORATION"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->camera.model, "Z 6_2");
  // The mean of the model score 85 and the maker score 66, both worked out in NameScores, is 75.5,
  // hence 0.755.
  EXPECT_EQ(found->confidence, 0.755f);
  EXPECT_EQ(found->source, "database_fuzzy");
  found = reader.findCamera("Z 6_2", std::string("Nikon"));
  EXPECT_EQ(found->confidence, 1.0f);
  LogCapture capture;
  EXPECT_FALSE(reader.findCamera("", std::nullopt));
  const auto messages = capture.messages("Lensfun", "LensfunDatabase");
  // Messages are read by position, so a new one logged ahead of these would shift the indices.
  EXPECT_EQ(messages.at(1), "❌ No camera match found");
  EXPECT_EQ(messages.at(2), "💡 Available camera makers: [\"Nikon\", \"Sony\"]");
}

TEST(LensfunDatabaseReader, LensScoresAndThreshold) {
  const auto reader = readerOf(lens("Sony", "Sony FE 24-70mm f/2.8 GM II", "Sony E") +
                               lens("Sony", "FE 24-70mm f/2.8 GM", "Sony E"));
  LogCapture capture;
  auto found = reader.findLensInfo({"FE 24-70mm F2.8 GM II"});
  ASSERT_TRUE(found);
  // The other lens lacks "ii": 5 shared of 6 and 6 give 83 and no bonus, so 33 name points and a
  // total of 63.
  EXPECT_EQ(found->model, "Sony FE 24-70mm f/2.8 GM II");
  const auto messages = capture.messages("Lensfun", "LensfunDatabase");
  // Focal length 20, aperture 10 and 40 percent of the name score 100 make 70. The doubled "Sony"
  // is the maker followed by a model that contains it.
  EXPECT_EQ(messages.back(), "✅ Found lens match: Sony Sony FE 24-70mm f/2.8 GM II (score: 70, threshold: 30)");

  // Equal scores: database order wins.
  const auto twins = readerOf(lens("A", "Twin 50mm") + lens("B", "Twin 50mm"));
  EXPECT_EQ(twins.findLensInfo({"Twin 50mm"})->maker, "A");

  // "x" against "x y z" scores 50 + 15 = 65, name points 26.
  const auto weak = readerOf(lens("Q", "x y z"));
  EXPECT_FALSE(weak.findLensInfo({"x"}));
  // Exactly 30: 3 of 3 tokens against 7: 60 + 15 = 75, name points 30.
  const auto edge = readerOf(lens("Q", "a b c d e g h"));
  EXPECT_FALSE(edge.findLensInfo({"a b c"}));
  const auto above = readerOf(lens("Q", "a b c d e g"));
  // One token fewer gives 600 / 9 = 66, plus 15 is 81, which is 32 name points and passes 30.
  EXPECT_TRUE(above.findLensInfo({"a b c"}));
}

TEST(LensfunDatabaseReader, SmallMountPools) {
  const std::string db = R"(<mount><name>Sony E</name><compat>M42</compat></mount>)" +
                         lens("Sony", "FE 50mm F1.8", "Sony E") + lens("Zeiss", "Old 58mm f/2", "M42") +
                         lens("Nikon", "Z 50mm f/1.8 S", "Nikon Z") + lens("Nikon", "Z 24mm", "Nikon Z") +
                         lens("Nikon", "Z 85mm f/1.8 S", "Nikon Z") + lens("Canon", "RF 50mm F1.8", "Canon RF");
  const auto reader = readerOf(db);
  // Pool of 2 ("Sony E" with M42): threshold 10. "xyz 50mm" scores 20 + name part ≥ 1.
  LensSearchParameters p{"FE 50mm", std::nullopt, std::nullopt, std::string("Sony E")};
  EXPECT_EQ(reader.findLensInfo(p)->model, "FE 50mm F1.8");
  // One-lens pool: accepted on focal range and aperture alone.
  p = {"totally different 50mm F1.8", std::nullopt, std::nullopt, std::string("Canon RF")};
  EXPECT_EQ(reader.findLensInfo(p)->model, "RF 50mm F1.8");
  // The mount is still "Canon RF". Now the focal length disagrees, 85 against 50, and being the
  // only lens in the pool does not make up for that.
  p.lensModel = "RF 85mm F1.8";
  EXPECT_FALSE(reader.findLensInfo(p));
  p.lensModel = "";
  EXPECT_EQ(reader.findLensInfo(p)->model, "RF 50mm F1.8");
  // A mount no lens carries: the whole database, threshold 30.
  p = {"Z 85mm f/1.8 S", std::nullopt, std::nullopt, std::string("Pentax K")};
  EXPECT_EQ(reader.findLensInfo(p)->model, "Z 85mm f/1.8 S");
}

TEST(LensfunDatabaseReader, MakersAndExclusions) {
  const auto reader = readerOf(lens("Canon", "EF 24-70mm f/2.8L", "Canon EF") +
                               lens("Sigma", "24-70mm f/2.8 DG OS HSM | Art", "Canon EF") +
                               lens("Panasonic", "Lumix G Vario 12-60mm f/3.5-5.6", "Micro 4/3 System"));
  // No lens make, a Canon camera, a name no Canon lens starts with: Canon's
  // own lenses are skipped.
  LensSearchParameters p{"24-70mm F2.8 DG OS HSM | Art"};
  p.cameraMake = "Canon";
  EXPECT_EQ(reader.findLensInfo(p)->maker, "Sigma");
  const auto canonOnly = readerOf(lens("Canon", "24-70mm f/2.8 DG OS HSM Art"));
  // The exclusion leaves nothing to return; there is no fallback to the skipped lens.
  EXPECT_FALSE(canonOnly.findLensInfo(p));
  p.cameraMake = "Canon Inc.";  // no entry in the native table: nothing excluded
  EXPECT_TRUE(canonOnly.findLensInfo(p));
  // LUMIX stands for Panasonic; a make that contains the maker matches.
  EXPECT_EQ(reader.findLensInfo({"G VARIO 12-60/F3.5-5.6", std::string("LUMIX")})->maker, "Panasonic");
  EXPECT_EQ(reader.findLensInfo({"24-70mm F2.8 DG OS HSM | Art", std::string("Sigma Corporation")})->maker, "Sigma");
  // A lens make that fits no entry rules out the whole database, however well the name agrees.
  EXPECT_FALSE(reader.findLensInfo({"24-70mm F2.8 DG OS HSM | Art", std::string("Tamron")}));
}

TEST(LensfunDatabaseReader, CropRankAndAlternativeName) {
  const std::string calibrated =
      "<calibration><distortion model=\"poly3\" focal=\"35\" k1=\"0.01\"/></calibration>";
  // The calibration states no crop factor, so it takes the lens's 1.534, and the camera's factor
  // is weighed against that.
  const auto reader = readerOf(
      "<camera><maker>Sony</maker><model>NEX-7</model><cropfactor>1.534</cropfactor></camera>"
      "<camera><maker>Sony</maker><model>A7</model><cropfactor>1.0</cropfactor></camera>" +
      lens("Sony", "E 35mm F1.8 OSS", "Sony E", "<cropfactor>1.534</cropfactor>" + calibrated));
  LensSearchParameters p{"E 35mm F1.8 OSS"};
  p.cameraMake = "Sony", p.cameraModel = "NEX-7";
  EXPECT_TRUE(reader.findLensInfo(p));
  p.cameraModel = "A7";  // 1.0 < 0.96 × 1.534: the calibration is unusable
  EXPECT_FALSE(reader.findLensInfo(p));
  // An equal crop factor ranks 5, one 1.05 times the calibration's 10.
  const auto ranked = readerOf(
      "<camera><maker>Sony</maker><model>NEX-7</model><cropfactor>1.534</cropfactor></camera>"
      "<camera><maker>Sony</maker><model>NEX-X</model><cropfactor>1.6107</cropfactor></camera>" +
      lens("Sony", "E 35mm F1.8 OSS", "Sony E", "<cropfactor>1.534</cropfactor>" + calibrated));
  // Each call opens its own capture, so back() is the final message of that one search.
  auto scoreFor = [&](const char* camera) {
    LogCapture log;
    LensSearchParameters q{"E 35mm F1.8 OSS", std::string("Sony")};
    q.cameraMake = "Sony", q.cameraModel = camera;
    EXPECT_TRUE(ranked.findLensInfo(q));
    return log.messages("Lensfun", "LensfunDatabase").back();
  };
  // Focal 20, aperture 10, maker 10, name 46 (4 of 4 tokens: 115).
  EXPECT_EQ(scoreFor("NEX-7"), "✅ Found lens match: Sony E 35mm F1.8 OSS (score: 91, threshold: 30)");
  EXPECT_EQ(scoreFor("NEX-X"), "✅ Found lens match: Sony E 35mm F1.8 OSS (score: 96, threshold: 30)");
  LensSearchParameters alt{"no such lens", std::nullopt, std::string("E 35mm F1.8 OSS")};
  LogCapture capture;
  EXPECT_EQ(reader.findLens(alt)->model, "E 35mm F1.8 OSS");
  EXPECT_EQ(reader.lookupLens(LensID{"Sony", "E 35mm F1.8 OSS", 1.534f})->calibrationSets.size(), 1u);
  // Lookup by id wants the exact crop factor: 1.5 does not find 1.534.
  EXPECT_FALSE(reader.lookupLens(LensID{"Sony", "E 35mm F1.8 OSS", 1.5f}));
}

}  // namespace
}  // namespace pelora
