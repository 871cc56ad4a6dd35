/*
 * Parses the text of maker tags into counted number lists, checks them, and evaluates the
 * resulting records as sampled correction curves. Data goes from numberList through sonyRecord,
 * fujiRecord or olympusRecord, which the ExifTool requests hold as their parsers, and then through
 * spline(), which read() calls. The parsers settle list lengths up front, and spline() indexes the
 * lists relying on that. The requests are registered for reading along during static
 * initialisation and linked to their metadata fields by the first reader constructed.
 */
#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionsReader.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <cmath>
#include <mutex>

#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"

namespace pelora {

namespace {

constexpr std::size_t kSlots = 16;

// A maker's first value as a count: nothing unless finite and in range.
std::optional<std::int64_t> countOf(float value) {
  // The test comes before the cast because converting NaN or a value beyond the integer's range is
  // undefined. Fractions are cut toward zero, so 11.9 counts as 11.
  if (!std::isfinite(value) || std::abs(value) > 1e9f) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// Checks no bounds: the caller must ensure that from + count is at most values.size().
std::vector<float> slice(const std::vector<float>& values, std::size_t from, std::size_t count) {
  return std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(from),
                            values.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Non-finite numbers cannot be stored (the photo's corrections would fail
// to save) and correct nothing: such a record is no record.
std::optional<EmbeddedLensCorrectionSpline> finiteOrNothing(EmbeddedLensCorrectionSpline spline) {
  auto finite = [](const std::vector<float>& values) {
    for (float v : values)
      if (!std::isfinite(v)) return false;
    return true;
  };
  // Infinite or NaN entries can arise even from finite tags: a Fujifilm distortion of -100 gives a
  // ratio of 1 - 1 = 0, and the knot h / 0 that follows is not finite.
  if (!finite(spline.knotsZare) || !finite(spline.knotsVig) || !finite(spline.vig)) return std::nullopt;
  for (const auto& channel : spline.corRGB)
    if (!finite(channel)) return std::nullopt;
  return spline;
}

// Meant for descriptions: %g keeps six significant digits, so values that differ only beyond those
// print alike. An empty list gives "[]".
std::string listText(const std::vector<float>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(values[i]));
    out += buffer;
  }
  return out + "]";
}

// Yields a record only when all three lists are present and agree on the count, so that
// SonyRawCorrectionData::spline() can index its four lists up to nc.
std::optional<SonyRawCorrectionData> sonyRecord(const ExifToolDictionary& values) {
  using MakerLensCorrectionRequests::numberList;
  const auto d = numberList(values, "DistortionCorrParams");
  const auto c = numberList(values, "ChromaticAberrationCorrParams");
  const auto v = numberList(values, "VignettingCorrParams");
  if (!d || !c || !v || d->empty() || c->empty() || v->empty()) return std::nullopt;
  // Element 0 of each list is its own count. With n = 11 the chromatic aberration list must start
  // with 22, since it holds red and blue one after the other, and the other two with 11.
  const auto n = countOf((*d)[0]), cn = countOf((*c)[0]), vn = countOf((*v)[0]);
  // At least two knots: the knot spacing divides by n − 1.
  if (!n || !cn || !vn || *n < 2 || *n > 16 || *cn != 2 * *n || *vn != *n) return std::nullopt;
  const auto count = static_cast<std::size_t>(*n);
  // The declared count is not taken on trust, because slice does not check bounds. The count
  // itself takes one element, so n = 11 needs at least 12, 23 and 12 values; surplus values are
  // ignored.
  if (d->size() <= count || c->size() <= 2 * count || v->size() <= count) return std::nullopt;
  // For n = 11 red comes from elements 1 to 11 and blue from 12 to 22.
  return SonyRawCorrectionData{*n, slice(*d, 1, count), slice(*c, 1, count), slice(*c, count + 1, count),
                               slice(*v, 1, count)};
}

// The layout is recognised by the three list lengths alone, and any other combination gives
// nothing. Element 0 of each list is not read.
std::optional<FujiRawCorrectionData> fujiRecord(const ExifToolDictionary& values) {
  using MakerLensCorrectionRequests::numberList;
  const auto g = numberList(values, "GeometricDistortionParams");
  const auto c = numberList(values, "ChromaticAberrationParams");
  const auto v = numberList(values, "VignettingParams");
  if (!g || !c || !v) return std::nullopt;
  float cropf = 1;
  if (const auto mode = values.find("CropMode"); mode != values.end() && mode->second.intValue &&
                                                 (*mode->second.intValue == 2 || *mode->second.intValue == 4))
    cropf = 1.25f;
  FujiRawCorrectionData out;
  out.cropf = cropf;
  // Nine knots: 19 is 1 + 9 knots + 9 values, and 29 is 1 + 9 knots + 9 red + 9 blue + 1 trailing
  // element that is not read.
  if (g->size() == 19 && c->size() == 29 && v->size() == 19) {
    out.nc = 9;
    out.knots = slice(*g, 1, 9);
    // The record keeps a single knot list for all curves, so the three copies must match exactly.
    // A NaN knot fails here too, as it never equals itself.
    if (out.knots != slice(*c, 1, 9) || out.knots != slice(*v, 1, 9)) return std::nullopt;
    out.distortion = slice(*g, 10, 9);
    out.caR = slice(*c, 10, 9);
    out.caB = slice(*c, 19, 9);
    out.vignetting = slice(*v, 10, 9);
    return out;
  }
  // Eleven knots: 23 is 1 + 11 knots + 11 values, but the chromatic aberration list has only ten
  // of each, 1 + 10 + 10 + 10 = 31, because it leaves out the knot at radius 0.
  if (g->size() == 23 && c->size() == 31 && v->size() == 23) {
    out.nc = 11;
    out.knots = slice(*g, 1, 11);
    // The first knot must be 0 in both longer lists, since the zeros put in front of red and blue
    // below stand for exactly that knot. The remaining ten are then compared one place apart.
    if ((*g)[1] != 0 || (*v)[1] != 0) return std::nullopt;
    if (slice(*g, 2, 10) != slice(*c, 1, 10) || slice(*g, 2, 10) != slice(*v, 2, 10)) return std::nullopt;
    out.distortion = slice(*g, 12, 11);
    out.caR = slice(*c, 11, 10);
    // Brings red to eleven entries, in step with knots, with no colour shift at the centre.
    out.caR.insert(out.caR.begin(), 0);
    out.caB = slice(*c, 21, 10);
    out.caB.insert(out.caB.begin(), 0);
    out.vignetting = slice(*v, 12, 11);
    return out;
  }
  return std::nullopt;
}

// Either list alone makes a record; spline() treats an absent one as no correction of that kind.
std::optional<OlympusRawCorrectionData> olympusRecord(const ExifToolDictionary& values) {
  using MakerLensCorrectionRequests::numberList;
  OlympusRawCorrectionData out;
  // Only the three polynomial coefficients are tested for zero. The fourth value scales the radius
  // in spline(), so a list such as 0 0 0 1 counts as absent.
  if (const auto a = numberList(values, "Olympus_ImageProcessing_0x150a");
      a && a->size() == 4 && !((*a)[0] == 0 && (*a)[1] == 0 && (*a)[2] == 0))
    out.zare = *a;
  if (const auto b = numberList(values, "Olympus_ImageProcessing_0x150c"); b && b->size() == 6) {
    bool allZero = true;
    for (float x : *b) allZero = allZero && x == 0;
    if (!allZero) out.ca = *b;
  }
  if (!out.zare && !out.ca) return std::nullopt;
  return out;
}

// Gives nothing both for an absent tag and for one without an integer value.
std::optional<std::int64_t> integerOf(const ExifToolDictionary& values, std::string_view tag) {
  const auto found = values.find(tag);
  if (found == values.end()) return std::nullopt;
  return found->second.intValue;
}

}  // namespace

namespace MakerLensCorrectionRequests {

// An empty text gives an empty list, not nothing, which is why sonyRecord tests for emptiness
// before reading element 0.
std::optional<std::vector<float>> numberList(const ExifToolDictionary& values, std::string_view tag) {
  const auto found = values.find(tag);
  if (found == values.end() || !found->second.string) return std::nullopt;
  const std::string& text = *found->second.string;
  std::vector<float> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // At the last piece find returns npos, which min turns into the end of the text. Repeated
    // spaces give end == at and are stepped over.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) {
      float value = 0;
      const char* first = text.data() + at;
      const char* last = text.data() + end;
      // std::from_chars accepts a minus sign but no leading plus.
      if (*first == '+') ++first;
      const auto [ptr, ec] = std::from_chars(first, last, value);
      // The whole piece must be consumed, so "12abc" is dropped rather than read as 12. A dropped
      // piece moves later values forward ("1 x 3" gives 1, 3), so callers have to check the list's
      // size.
      if (ec == std::errc() && ptr == last) out.push_back(value);
    }
    at = end + 1;
  }
  return out;
}

// These requests must stay above readAlong, which uses them: objects in one source file are
// initialised in order of definition. The trailing "#" asks ExifTool for the unconverted value,
// while the parsers look tags up without group prefix or "#".
const ExifToolTypedRequest<SonyRawCorrectionData> Sony{
    {"SonyLensCorrectionRequest",
     {"SubIFD:DistortionCorrParams#", "SubIFD:ChromaticAberrationCorrParams#", "SubIFD:VignettingCorrParams#"}},
    &sonyRecord};
const ExifToolTypedRequest<FujiRawCorrectionData> Fuji{
    {"FujiLensCorrectionRequest",
     {"FujiIFD:GeometricDistortionParams#", "FujiIFD:ChromaticAberrationParams#", "FujiIFD:VignettingParams#",
      "FujiFilm:CropMode#"}},
    &fujiRecord};
// The extra "u" is ExifTool's option for extracting unknown tags; these two are named by their
// hexadecimal ids.
const ExifToolTypedRequest<OlympusRawCorrectionData> Olympus{
    {"OlympusLensCorrectionRequest", {"Olympus_ImageProcessing_0x150a#", "Olympus_ImageProcessing_0x150c#"}, {"u"}},
    &olympusRecord};
const ExifToolTypedRequest<std::int64_t> ReportedImageWidth{
    {"ReportedImageWidthRequest", {"ImageWidth"}},
    [](const ExifToolDictionary& values) { return integerOf(values, "ImageWidth"); }};
const ExifToolTypedRequest<std::int64_t> ReportedImageHeight{
    {"ReportedImageHeightRequest", {"ImageHeight"}},
    [](const ExifToolDictionary& values) { return integerOf(values, "ImageHeight"); }};

}  // namespace MakerLensCorrectionRequests

std::string SonyRawCorrectionData::description() const {
  return "Sony(nc: " + std::to_string(nc) + ", distortion: " + listText(distortion) + ")";
}
std::string FujiRawCorrectionData::description() const {
  return "Fujifilm(nc: " + std::to_string(nc) + ", knots: " + listText(knots) + ")";
}
std::string OlympusRawCorrectionData::description() const {
  return "Olympus(zare: " + (zare ? listText(*zare) : "nil") + ", ca: " + (ca ? listText(*ca) : "nil") + ")";
}

// Relies on 2 ≤ nc ≤ 16 and on four lists of at least nc values, as sonyRecord ensures; nothing is
// checked again here.
EmbeddedLensCorrectionSpline SonyRawCorrectionData::spline() const {
  auto out = EmbeddedLensCorrectionSpline::identity(nc);
  // Both knot lists get 16 slots whatever nc is, and slots from nc on stay 0.
  out.knotsZare.assign(kSlots, 0);
  out.knotsVig.assign(kSlots, 0);
  for (std::int64_t i = 0; i < nc; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // With nc = 11 the knots run from 0.5 / 10 = 0.05 to 10.5 / 10 = 1.05, so the last one lies
    // beyond radius 1.
    const float knot = (static_cast<float>(i) + 0.5f) / static_cast<float>(nc - 1);
    out.knotsZare[at] = knot;
    out.knotsVig[at] = knot;
    // A raw value of 164 gives 164 / 16384 + 1, about 1.01. Red and blue below are factors on this
    // green ratio, so they carry the distortion as well.
    const float green = distortion[at] * std::ldexp(1.0f, -14) + 1;
    out.corRGB[0][at] = green * (caR[at] * std::ldexp(1.0f, -21) + 1);
    out.corRGB[1][at] = green;
    out.corRGB[2][at] = green * (caB[at] * std::ldexp(1.0f, -21) + 1);
    // A raw 0 gives 2^(0.5 - 0.5) = 1, no fall-off; a raw 8192 gives 2^(0.5 - 1), about 0.71.
    out.vig[at] = std::exp2(0.5f - std::exp2(vignetting[at] * std::ldexp(1.0f, -13) - 1));
  }
  return out;
}

EmbeddedLensCorrectionSpline FujiRawCorrectionData::spline() const {
  std::array<float, kSlots> K{}, D{}, R{}, B{}, VK{}, VV{};
  // Ratio and brightness start at 1, and the colour shifts at 0, so a slot 0 left unwritten by the
  // loop means no change at the centre.
  D.fill(1);
  VV.fill(1);
  // When the first knot is above 0, the measured values move up one slot and slot 0 becomes a
  // neutral knot at radius 0. Nine knots then fill slots 1 to 9.
  const std::size_t offset = !knots.empty() && knots[0] > 0 ? 1 : 0;
  for (std::size_t c = 0; c < static_cast<std::size_t>(nc) && c + offset < kSlots; ++c) {
    K[c + offset] = cropf * knots[c];
    // Distortion is in percent: 2 gives a ratio of 1.02.
    D[c + offset] = 1 + distortion[c] / 100;
    R[c + offset] = caR[c];
    B[c + offset] = caB[c];
    VK[c + offset] = K[c + offset];
    VV[c + offset] = (vignetting[c] / 100 - 1) + 1;
  }
  // Counts the added centre knot as well: nine knots starting above 0 give m = 10.
  const auto m = std::min<std::int64_t>(nc + static_cast<std::int64_t>(offset), kSlots);
  EmbeddedLensCorrectionSpline out;
  out.nc = kSlots;
  out.knotsZare.resize(kSlots);
  out.corRGB.assign(3, std::vector<float>(kSlots));
  for (std::size_t i = 0; i < kSlots; ++i) {
    const float h = static_cast<float>(i) / 15.0f;
    const float l = EmbeddedLensCorrectionSpline::value(K, D, m, h);
    // The knot is the radius divided by its ratio, so knot times ratio gives h back: h = 0.6 with
    // l = 1.2 is stored at 0.5.
    out.knotsZare[i] = h / l;
    out.corRGB[0][i] = l * (1 + EmbeddedLensCorrectionSpline::value(K, R, m, h));
    out.corRGB[1][i] = l;
    out.corRGB[2][i] = l * (1 + EmbeddedLensCorrectionSpline::value(K, B, m, h));
  }
  // Brightness is not resampled. It keeps the scaled maker knots and therefore needs its own count
  // beside nc.
  out.ncVig = m;
  out.knotsVig.assign(VK.begin(), VK.end());
  out.vig.assign(VV.begin(), VV.end());
  return out;
}

EmbeddedLensCorrectionSpline OlympusRawCorrectionData::spline() const {
  auto out = EmbeddedLensCorrectionSpline::identity(kSlots);
  for (std::size_t i = 0; i < kSlots; ++i) {
    const float o = static_cast<float>(i) / 15.0f;
    out.knotsZare[i] = o;
    out.knotsVig[i] = o;
    float ratio = 1;
    if (zare) {
      const auto& d = *zare;
      // The radius is scaled by d[3] before the polynomial, and the result is scaled by it again.
      // With d = 0.1, 0, 0, 1 the ratio at o = 1 is 1 × (0.1 + 1) = 1.1.
      const float r = d[3] * o, r2 = r * r;
      ratio = d[3] * (r2 * (d[0] + r2 * (d[1] + d[2] * r2)) + 1);
    }
    float red = ratio, blue = ratio;
    // The shift is divided by o, so the centre is left out and keeps the plain ratio.
    if (ca && o > 0) {
      const auto& c = *ca;
      // The polynomial is evaluated at the radius after distortion and yields a distance, which
      // dividing by o turns into a ratio. Coefficients 0 to 2 are for red, 3 to 5 for blue.
      const float u = o * ratio, w = u * u;
      red += u * (c[0] + w * (c[1] + c[2] * w)) / o;
      blue += u * (c[3] + w * (c[4] + c[5] * w)) / o;
    }
    out.corRGB[0][i] = red;
    out.corRGB[1][i] = ratio;
    out.corRGB[2][i] = blue;
  }
  return out;
}

namespace {

// The RAW kinds of the makers that write the corrections (Sony, Fujifilm,
// Olympus); no other file carries them.
bool carriesMakerCorrections(std::string_view extension) {
  return extension == "arw" || extension == "sr2" || extension == "srf" || extension == "raf" || extension == "orf";
}

// Gives the form carriesMakerCorrections compares with: "Photo.ARW" becomes "arw", and a name
// without extension gives an empty text.
std::string lowercaseExtension(const URL& url) {
  std::string extension = std::filesystem::path(url.path()).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // The cast to unsigned char matters for bytes above 127: std::tolower is undefined for negative
  // values other than EOF.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Asked along with the first ExifTool command for a file of the maker's
// kind, so that this reader costs no command of its own.
const bool readAlong = (readAlongExifToolRequest(MakerLensCorrectionRequests::Sony, carriesMakerCorrections),
                        readAlongExifToolRequest(MakerLensCorrectionRequests::Fuji, carriesMakerCorrections),
                        readAlongExifToolRequest(MakerLensCorrectionRequests::Olympus, carriesMakerCorrections),
                        readAlongExifToolRequest(MakerLensCorrectionRequests::ReportedImageWidth,
                                                 carriesMakerCorrections),
                        readAlongExifToolRequest(MakerLensCorrectionRequests::ReportedImageHeight,
                                                 carriesMakerCorrections),
                        true);

}  // namespace

EmbeddedLensCorrectionsReader::EmbeddedLensCorrectionsReader(std::shared_ptr<ExifToolBackend> exiftool)
    : metadataReader_(std::make_shared<ExifToolMetadataBackend>(std::move(exiftool))) {
  // The links are shared by the whole process, so later readers skip this step, and one
  // constructed at the same time waits for it to finish. If linking throws, the flag stays unset
  // and the next constructor tries again.
  static std::once_flag linked;
  std::call_once(linked, [] {
    makeExifToolReadable(SonyLensCorrectionField, MakerLensCorrectionRequests::Sony);
    makeExifToolReadable(FujiLensCorrectionField, MakerLensCorrectionRequests::Fuji);
    makeExifToolReadable(OlympusLensCorrectionField, MakerLensCorrectionRequests::Olympus);
    // Unqualified, the name means this class's own field; the request of the same name needs its
    // namespace.
    makeExifToolReadable(ReportedImageWidth, MakerLensCorrectionRequests::ReportedImageWidth);
    makeExifToolReadable(ReportedImageHeight, MakerLensCorrectionRequests::ReportedImageHeight);
  });
}

std::optional<EmbeddedLensCorrections> EmbeddedLensCorrectionsReader::read(const URL& url) const {
  // A file of another kind is not asked at all.
  if (!carriesMakerCorrections(lowercaseExtension(url))) return std::nullopt;
  const MetadataValues values =
      metadataReader_.read({SonyLensCorrectionField, FujiLensCorrectionField, OlympusLensCorrectionField,
                            ReportedImageWidth, ReportedImageHeight},
                           url);
  // Turns a MissingField into nothing, so that one absent field does not end the read. Other
  // exceptions pass through. The stated return type lets both the value and nullopt convert to it.
  auto valueOf = [&](const auto& field) -> decltype(values.value(field)) {
    try {
      return values.value(field);
    } catch (const MissingField&) {
      return std::nullopt;
    }
  };
  std::optional<EmbeddedLensCorrectionSpline> spline;
  // The choice goes by presence, not usability: a Sony record whose spline is not finite ends in
  // nothing, without trying the other makers.
  if (auto sony = valueOf(SonyLensCorrectionField))
    spline = finiteOrNothing(sony->spline());
  else if (auto fuji = valueOf(FujiLensCorrectionField))
    spline = finiteOrNothing(fuji->spline());
  else if (auto olympus = valueOf(OlympusLensCorrectionField))
    spline = finiteOrNothing(olympus->spline());
  if (!spline) return std::nullopt;
  EmbeddedLensCorrections out{std::move(*spline), std::nullopt};
  // The size is optional: without two positive sides the spline is still returned, only with no
  // imageSize.
  const auto width = valueOf(ReportedImageWidth);
  const auto height = valueOf(ReportedImageHeight);
  if (width && height && *width > 0 && *height > 0)
    out.imageSize = EmbeddedLensCorrections::ImageSize::make(static_cast<float>(*width), static_cast<float>(*height));
  return out;
}

}  // namespace pelora
