#include "UniformTypes/ImageKinds.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace pelora {
namespace {

constexpr const char* kRaw = "public.camera-raw-image";
constexpr const char* kHEIFStandard = "public.heif-standard";

bool startsWith(std::string_view bytes, std::string_view signature, std::size_t offset = 0) {
  return bytes.size() >= offset + signature.size() && bytes.substr(offset, signature.size()) == signature;
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

std::uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

bool hasBrand(std::string_view head, std::initializer_list<std::string_view> wanted) {
  const auto brands = isoMediaBrands(head);
  return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view brand) {
    return std::find(brands.begin(), brands.end(), brand) != brands.end();
  });
}

bool isJPEG(std::string_view head) { return startsWith(head, "\xFF\xD8\xFF"); }

bool isPNG(std::string_view head) { return startsWith(head, "\x89PNG"); }

// Classic TIFF and BigTIFF, in either byte order.
bool isTIFF(std::string_view head) {
  for (std::string_view tiff : {std::string_view("II\x2A\0", 4), std::string_view("MM\0\x2A", 4),
                                std::string_view("II\x2B\0", 4), std::string_view("MM\0\x2B", 4)})
    if (startsWith(head, tiff)) return true;
  return false;
}

// AVIF's brands: still images, sequences and the intra-only profile.
bool isAVIF(std::string_view head) { return hasBrand(head, {"avif", "avis", "avio"}); }

// The brands of HEVC-coded images and of the image file format itself,
// which AVIF files name too.
bool isHEIF(std::string_view head) {
  return !isAVIF(head) &&
         hasBrand(head, {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "mif2"});
}

bool isGIF(std::string_view head) { return startsWith(head, "GIF8"); }

bool isWebP(std::string_view head) { return startsWith(head, "RIFF") && startsWith(head, "WEBP", 8); }

// A bitmap file header: "BM" (or one of the letters of OS/2's other kinds:
// a colour icon or pointer, an icon, a pointer), the file's size, two
// reserved words (which some writers fill) and the offset of the pixels;
// then the size of the header that follows, at least the 12 bytes of the
// oldest (OS/2 1.x), which the letters of OS/2 allow up to its 64 bytes. An
// OS/2 array of bitmaps holds such a file header after its own 14 bytes.
bool isBMP(std::string_view head) {
  if (startsWith(head, "BA")) head = head.size() > 14 ? head.substr(14) : std::string_view();
  if (head.size() < 18) return false;
  const std::uint32_t header = littleEndian32(head, 14);
  if (startsWith(head, "BM")) return header >= 12 && header < 4096;
  for (std::string_view os2 : {"CI", "CP", "IC", "PT"})
    if (startsWith(head, os2)) return header >= 12 && header <= 64;
  return false;
}

bool isPhotoshop(std::string_view head) { return startsWith(head, "8BPS"); }

// The JP2 family's signature box, or a bare codestream.
bool isJPEG2000(std::string_view head) {
  return startsWith(head, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) || startsWith(head, "\xFF\x4F\xFF\x51");
}

// A bare codestream, or the container's signature box.
bool isJPEGXL(std::string_view head) {
  return startsWith(head, "\xFF\x0A") || startsWith(head, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12));
}

bool isOpenEXR(std::string_view head) { return startsWith(head, "\x76\x2F\x31\x01"); }

// Netpbm's bitmaps, grey maps, pixmaps (as text, P1 to P3, or as bytes, P4
// to P6) and arbitrary maps (P7): "P", the digit, white space, then the
// width (a header line's name for P7) or a comment.
bool isNetpbm(std::string_view head) {
  if (head.size() < 4 || head[0] != 'P' || head[1] < '1' || head[1] > '7') return false;
  const std::size_t next = head.find_first_not_of(" \t\r\n", 2);
  if (next == 2 || next == std::string_view::npos) return false;
  const char c = head[next];
  return c == '#' || (head[1] == '7' ? c >= 'A' && c <= 'Z' : c >= '0' && c <= '9');
}

// ZSoft's PCX header of 128 bytes: its mark, a version (0 to 5, not 1), run
// lengths or none, the bits of a pixel in a plane, a reserved byte of zero
// and 1 to 4 planes.
bool isPCX(std::string_view head) {
  if (head.size() < 128 || head[0] != '\x0A') return false;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(head[at]); };
  const bool version = byte(1) <= 5 && byte(1) != 1;
  const bool bits = byte(3) == 1 || byte(3) == 2 || byte(3) == 4 || byte(3) == 8;
  return version && byte(2) <= 1 && bits && byte(64) == 0 && byte(65) >= 1 && byte(65) <= 4;
}

// A Windows icon: a reserved word of zero, the type 1, at least one image,
// and the first image's entry: its reserved byte (0, or 255 as some writers
// fill it), its planes (0 or 1) and data that begins after the entries.
bool isICO(std::string_view head) {
  if (head.size() < 22 || !startsWith(head, std::string_view("\0\0\x01\0", 4))) return false;
  const std::uint32_t count = static_cast<std::uint8_t>(head[4]) | static_cast<std::uint8_t>(head[5]) << 8;
  const auto reserved = static_cast<std::uint8_t>(head[9]);
  const std::uint32_t planes = static_cast<std::uint8_t>(head[10]) | static_cast<std::uint8_t>(head[11]) << 8;
  return count >= 1 && (reserved == 0 || reserved == 0xFF) && planes <= 1 && littleEndian32(head, 14) > 0 &&
         littleEndian32(head, 18) >= 6 + 16 * count;
}

// A DirectDraw surface: its mark, then the size of the header that follows.
bool isDDS(std::string_view head) {
  return startsWith(head, "DDS ") && head.size() >= 8 && littleEndian32(head, 4) == 124;
}

// A Silicon Graphics image: the magic number 474, raw or run-length storage,
// 1 or 2 bytes a sample and 1 to 3 dimensions.
bool isSGI(std::string_view head) {
  if (head.size() < 12 || !startsWith(head, "\x01\xDA")) return false;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(head[at]); };
  return byte(2) <= 1 && (byte(3) == 1 || byte(3) == 2) && byte(4) == 0 && byte(5) >= 1 && byte(5) <= 3;
}

// An SVG document: text whose first markup is an XML declaration, a comment,
// a document type or the svg element itself, with an svg element among the
// first bytes.
bool isSVG(std::string_view head) {
  if (!holdsText(head)) return false;
  if (startsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && head[first] == '<' && head.find("<svg", first) != std::string_view::npos;
}

using D = ImageDecoder;

}  // namespace

std::vector<std::string_view> isoMediaBrands(std::string_view head) {
  std::vector<std::string_view> brands;
  if (!startsWith(head, "ftyp", 4)) return brands;
  // The major brand, then (after the minor version) the compatible ones,
  // within the box.
  const std::size_t boxEnd = std::min<std::size_t>(head.size(), bigEndian32(head, 0));
  if (boxEnd >= 12) brands.push_back(head.substr(8, 4));
  for (std::size_t at = 16; at + 4 <= boxEnd; at += 4) brands.push_back(head.substr(at, 4));
  return brands;
}

std::string ImageKind::phrase() const { return std::string(article) + " " + (name ? name : "") + " image"; }

const std::vector<ImageKind>& imageKinds() {
  static const std::vector<ImageKind> table = {
      // "jfif" is the name browsers on Windows give the JPEGs they save.
      {"public.jpeg", {"public.image"}, {"jpg", "jpeg", "jpe", "jfif"}, "image/jpeg", "JPEG", "a", D::jpeg, isJPEG},
      // A camera's or phone's stereo or multi-picture JPEG: its first
      // picture is the JPEG its bytes begin with.
      {"public.mpo-image", {"public.image"}, {"mpo"}, nullptr, "MPO", "an", D::jpeg},
      // An animated PNG is a PNG whose default image is the picture every
      // PNG reader shows; its frames are chunks such readers pass over.
      {"public.png", {"public.image"}, {"png", "apng"}, "image/png", "PNG", "a", D::png, isPNG},
      {"public.tiff", {"public.image"}, {"tif", "tiff"}, "image/tiff", "TIFF", "a", D::tiff, isTIFF},
      {"public.heic", {kHEIFStandard}, {"heic"}, "image/heic", "HEIF", "a", D::heif},
      {"public.heif", {kHEIFStandard}, {"heif", "hif"}, "image/heif", "HEIF", "a", D::heif, isHEIF},
      {"public.heics", {kHEIFStandard}, {"heics"}, "image/heic-sequence", "HEIF", "a", D::heif},
      {"public.avif", {kHEIFStandard}, {"avif"}, "image/avif", "AVIF", "an", D::heif, isAVIF},
      // An AVIF image sequence: read as its still picture where it holds
      // one, as a HEIF sequence is.
      {"public.avifs", {kHEIFStandard}, {"avifs"}, "image/avif-sequence", "AVIF", "an", D::heif},
      {"com.compuserve.gif", {"public.image"}, {"gif"}, "image/gif", "GIF", "a", D::none, isGIF},
      {"org.webmproject.webp", {"public.image"}, {"webp"}, "image/webp", "WebP", "a", D::none, isWebP},
      {"com.microsoft.bmp", {"public.image"}, {"bmp"}, "image/bmp", "BMP", "a", D::none, isBMP},
      {"com.adobe.photoshop-image", {"public.image"}, {"psd", "psb"}, "image/vnd.adobe.photoshop", "Photoshop", "a",
       D::none, isPhotoshop},
      {"public.jpeg-2000", {"public.image"}, {"jp2", "jpf", "jpx", "j2k", "j2c", "jpc"}, "image/jp2", "JPEG 2000", "a",
       D::none, isJPEG2000},
      {"public.jpeg-xl", {"public.image"}, {"jxl"}, "image/jxl", "JPEG XL", "a", D::none, isJPEGXL},
      {"com.ilm.openexr-image", {"public.image"}, {"exr"}, "image/x-exr", "OpenEXR", "an", D::none, isOpenEXR},
      {"public.svg-image", {"public.image", "public.xml"}, {"svg"}, "image/svg+xml", "SVG", "an", D::none, isSVG},
      {"public.pbm", {"public.image"}, {"ppm", "pgm", "pbm", "pnm", "pam"}, "image/x-portable-anymap", "Netpbm", "a",
       D::none, isNetpbm},
      // TGA files begin with no mark of their own: their name tells them.
      {"com.truevision.tga-image", {"public.image"}, {"tga"}, "image/x-tga", "TGA", "a", D::none},
      {"com.zsoft.pcx-image", {"public.image"}, {"pcx"}, "image/vnd.zbrush.pcx", "PCX", "a", D::none, isPCX},
      {"com.microsoft.ico", {"public.image"}, {"ico"}, "image/vnd.microsoft.icon", "ICO", "an", D::none, isICO},
      {"com.microsoft.dds", {"public.image"}, {"dds"}, "image/vnd-ms.dds", "DDS", "a", D::none, isDDS},
      {"com.sgi.sgi-image", {"public.image"}, {"sgi", "rgb", "rgba", "bw"}, "image/sgi", "SGI", "an", D::none, isSGI},
      // Camera RAW images.
      {"com.adobe.raw-image", {kRaw}, {"dng"}, "image/x-adobe-dng", nullptr, "a", D::raw},
      {"com.canon.cr2-raw-image", {kRaw}, {"cr2"}, "image/x-canon-cr2", nullptr, "a", D::raw},
      {"com.canon.cr3-raw-image", {kRaw}, {"cr3"}, "image/x-canon-cr3", nullptr, "a", D::raw},
      {"com.canon.crw-raw-image", {kRaw}, {"crw"}, "image/x-canon-crw", nullptr, "a", D::raw},
      {"com.nikon.raw-image", {kRaw}, {"nef"}, "image/x-nikon-nef", nullptr, "a", D::raw},
      {"com.nikon.nrw-raw-image", {kRaw}, {"nrw"}, "image/x-nikon-nrw", nullptr, "a", D::raw},
      {"com.sony.arw-raw-image", {kRaw}, {"arw"}, "image/x-sony-arw", nullptr, "a", D::raw},
      {"com.sony.sr2-raw-image", {kRaw}, {"sr2"}, "image/x-sony-sr2", nullptr, "a", D::raw},
      {"com.sony.raw-image", {kRaw}, {"srf"}, "image/x-sony-srf", nullptr, "a", D::raw},
      {"com.fuji.raw-image", {kRaw}, {"raf"}, "image/x-fuji-raf", nullptr, "a", D::raw},
      {"com.olympus.raw-image", {kRaw}, {"orf"}, "image/x-olympus-orf", nullptr, "a", D::raw},
      {"com.olympus.or-raw-image", {kRaw}, {"ori"}, nullptr, nullptr, "a", D::raw},
      {"com.panasonic.rw2-raw-image", {kRaw}, {"rw2"}, "image/x-panasonic-rw2", nullptr, "a", D::raw},
      {"com.panasonic.raw-image", {kRaw}, {"raw"}, "image/x-panasonic-raw", nullptr, "a", D::raw},
      {"com.leica.rwl-raw-image", {kRaw}, {"rwl"}, "image/x-leica-rwl", nullptr, "a", D::raw},
      {"com.leica.raw-image", {kRaw}, {}, nullptr, nullptr, "a", D::raw},
      {"com.pentax.raw-image", {kRaw}, {"pef"}, "image/x-pentax-pef", nullptr, "a", D::raw},
      {"com.samsung.raw-image", {kRaw}, {"srw"}, "image/x-samsung-srw", nullptr, "a", D::raw},
      {"com.hasselblad.3fr-raw-image", {kRaw}, {"3fr"}, "image/x-hasselblad-3fr", nullptr, "a", D::raw},
      {"com.hasselblad.fff-raw-image", {kRaw}, {"fff"}, "image/x-hasselblad-fff", nullptr, "a", D::raw},
      {"com.phaseone.raw-image", {kRaw}, {"iiq"}, "image/x-phaseone-iiq", nullptr, "a", D::raw},
      {"com.epson.raw-image", {kRaw}, {"erf"}, "image/x-epson-erf", nullptr, "a", D::raw},
      {"com.kodak.raw-image", {kRaw}, {"dcr", "kdc"}, "image/x-kodak-dcr", nullptr, "a", D::raw},
      {"com.konicaminolta.raw-image", {kRaw}, {"mrw"}, "image/x-minolta-mrw", nullptr, "a", D::raw},
      {"com.leafamerica.raw-image", {kRaw}, {"mos"}, "image/x-leaf-mos", nullptr, "a", D::raw},
      {"com.mamiya.raw-image", {kRaw}, {"mef"}, "image/x-mamiya-mef", nullptr, "a", D::raw},
      // LibRaw as built here reads neither Sigma's Foveon data nor GoPro's
      // compressed RAW.
      {"com.sigma.raw-image", {kRaw}, {"x3f"}, "image/x-sigma-x3f", nullptr, "a", D::none},
      {"com.gopro.raw-image", {kRaw}, {"gpr"}, nullptr, nullptr, "a", D::none},
  };
  return table;
}

const ImageKind* imageKindOfBytes(std::string_view head) {
  for (const ImageKind& kind : imageKinds())
    if (kind.signature && kind.signature(head)) return &kind;
  return nullptr;
}

const ImageKind* imageKindOfType(std::string_view identifier) {
  static const std::unordered_map<std::string_view, const ImageKind*> byIdentifier = [] {
    std::unordered_map<std::string_view, const ImageKind*> made;
    for (const ImageKind& kind : imageKinds()) made.emplace(kind.identifier, &kind);
    return made;
  }();
  const auto found = byIdentifier.find(identifier);
  return found == byIdentifier.end() ? nullptr : found->second;
}

const std::string& readImageKindNames() {
  static const std::string names = [] {
    std::vector<const ImageKind*> listed;
    for (const ImageKind& kind : imageKinds())
      if (kind.isRead() && kind.signature && kind.name &&
          std::none_of(listed.begin(), listed.end(),
                       [&](const ImageKind* other) { return std::string_view(other->name) == kind.name; }))
        listed.push_back(&kind);
    std::string text = listed.empty() ? "" : std::string(listed.front()->article) + " ";
    for (std::size_t at = 0; at < listed.size(); ++at) {
      if (at > 0) text += at + 1 == listed.size() ? " or " : ", ";
      text += listed[at]->name;
    }
    return text;
  }();
  return names;
}

bool holdsText(std::string_view head) {
  if (startsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  if (head.empty()) return false;
  for (const char c : head) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0x7F || (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != '\v'))
      return false;
  }
  return true;
}

}  // namespace pelora
