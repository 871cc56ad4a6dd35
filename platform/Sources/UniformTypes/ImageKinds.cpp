#include "UniformTypes/ImageKinds.h"

#include <algorithm>
#include <cctype>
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

// Radiance's RGBE pictures: the "#?" line that names the program kind.
bool isRadiance(std::string_view head) { return startsWith(head, "#?RADIANCE") || startsWith(head, "#?RGBE"); }

// A portable float map: "PF" (colour) or "Pf" (grey), white space, then the
// width.
bool isPFM(std::string_view head) {
  if (head.size() < 4 || head[0] != 'P' || (head[1] != 'F' && head[1] != 'f')) return false;
  const std::size_t next = head.find_first_not_of(" \t\r\n", 2);
  return next != 2 && next != std::string_view::npos && head[next] >= '0' && head[next] <= '9';
}

// A digital picture exchange file: its magic number in either byte order.
bool isDPX(std::string_view head) { return startsWith(head, "SDPX") || startsWith(head, "XPDS"); }

// A FITS file's first card: SIMPLE, the value indicator in column 9 and
// the logical value T in column 30.
bool isFITS(std::string_view head) {
  return startsWith(head, "SIMPLE  = ") && head.size() >= 30 && head[29] == 'T' &&
         head.find_first_not_of(' ', 10) == 29;
}

// An X pixmap: the comment its C source begins with, or XPM2's first line.
bool isXPM(std::string_view head) { return startsWith(head, "/* XPM */") || startsWith(head, "! XPM2"); }

bool isSunRaster(std::string_view head) { return startsWith(head, "\x59\xA6\x6A\x95"); }

// An X window dump: the size of its header (at least the 100 bytes of
// version 7's fields), the version 7, a pixmap format of 0 to 2 and a depth
// of 1 to 32, all in the byte order of the machine that wrote it.
bool isXWD(std::string_view head) {
  if (head.size() < 16) return false;
  for (const bool big : {true, false}) {
    const auto number = [&](std::size_t at) { return big ? bigEndian32(head, at) : littleEndian32(head, at); };
    if (number(4) == 7 && number(0) >= 100 && number(0) < 4096 && number(8) <= 2 && number(12) >= 1 &&
        number(12) <= 32)
      return true;
  }
  return false;
}

// A JPEG-LS codestream: a JPEG's start, any application and comment
// segments, then the frame header of JPEG-LS (SOF55) or its parameters
// (LSE) before any other frame.
bool isJPEGLS(std::string_view head) {
  if (!startsWith(head, "\xFF\xD8")) return false;
  for (std::size_t at = 2; at + 4 <= head.size();) {
    if (static_cast<std::uint8_t>(head[at]) != 0xFF) return false;
    const auto marker = static_cast<std::uint8_t>(head[at + 1]);
    if (marker == 0xFF) {  // fill bytes
      ++at;
      continue;
    }
    if (marker == 0xF7 || marker == 0xF8) return true;
    if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) return false;
    const std::size_t length = static_cast<std::uint8_t>(head[at + 2]) << 8 | static_cast<std::uint8_t>(head[at + 3]);
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

bool isQOI(std::string_view head) { return startsWith(head, "qoif"); }

// An Apple icon family: its mark, then the file's length, at least the 8
// bytes of this header.
bool isICNS(std::string_view head) { return startsWith(head, "icns") && head.size() >= 8 && bigEndian32(head, 4) >= 8; }

// Blizzard's textures: BLP0 to BLP2.
bool isBLP(std::string_view head) {
  return startsWith(head, "BLP") && head.size() >= 4 && head[3] >= '0' && head[3] <= '2';
}

// An X bitmap: C source whose first line defines NAME_width, which goes on
// with NAME_height and the NAME_bits array. Other C source has no such
// array after such defines.
bool isXBM(std::string_view head) {
  if (!holdsText(head)) return false;
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || !startsWith(head, "#define ", first)) return false;
  const std::size_t width = head.find("_width", first);
  const std::size_t line = head.find('\n', first);
  if (width == std::string_view::npos || (line != std::string_view::npos && width > line)) return false;
  const std::size_t height = head.find("_height", width);
  return height != std::string_view::npos && head.find("_bits[]", height) != std::string_view::npos;
}

// An IFUNC image (Pillow's IM): a header of "key: value" lines that begins
// with the image type and ends at a byte 0x1A, then the pixels.
bool isIM(std::string_view head) {
  return startsWith(head, "Image type: ") && head.find('\x1A') != std::string_view::npos;
}

// "%PDF-" and the version's first digit.
bool isPDF(std::string_view head) { return startsWith(head, "%PDF-") && head.size() > 5 && head[5] >= '1' && head[5] <= '9'; }

// GIMP's mark: "gimp xcf ", then "file" (version 0) or "v" and three
// digits, ended by a NUL.
bool isXCF(std::string_view head) {
  if (!startsWith(head, "gimp xcf ")) return false;
  if (startsWith(head, std::string_view("file\0", 5), 9)) return true;
  return head.size() >= 14 && head[9] == 'v' && std::isdigit(static_cast<unsigned char>(head[10])) &&
         std::isdigit(static_cast<unsigned char>(head[11])) && std::isdigit(static_cast<unsigned char>(head[12])) &&
         head[13] == '\0';
}

// A ZIP archive whose first entry, stored, is the file "mimetype" holding
// `mimeType`: the layout of OpenRaster's and Krita's documents, which puts
// the type at offset 38. A ZIP of anything else is none of theirs.
bool isZIPOfType(std::string_view head, std::string_view mimeType) {
  return startsWith(head, "PK\x03\x04") && startsWith(head, "mimetype", 30) && startsWith(head, mimeType, 38) &&
         (head.size() == 38 + mimeType.size() || static_cast<std::uint8_t>(head[38 + mimeType.size()]) < 0x20 ||
          head[38 + mimeType.size()] == 'P');
}
bool isOpenRaster(std::string_view head) { return isZIPOfType(head, "image/openraster"); }
bool isKrita(std::string_view head) { return isZIPOfType(head, "application/x-krita"); }

// Encapsulated PostScript: the PostScript header line that names its EPSF
// version, or the binary header of DOS EPS files (which hold a preview).
bool isEPS(std::string_view head) {
  if (startsWith(head, "\xC5\xD0\xD3\xC6")) return true;
  if (!startsWith(head, "%!PS-Adobe-")) return false;
  const std::size_t end = head.find_first_of("\r\n");
  return head.substr(0, end).find(" EPSF-") != std::string_view::npos;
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

std::string ImageKind::phrase() const {
  return std::string(article) + " " + (name ? name : "") + " " + noun;
}

const std::vector<ImageKind>& imageKinds() {
  static const std::vector<ImageKind> table = {
      // JPEG-LS first: its codestream begins as a JPEG's does, and only its
      // frame header tells it apart.
      {"public.jpeg-ls", {"public.image"}, {"jls"}, "image/jls", "JPEG-LS", "a", D::none, isJPEGLS},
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
      {"public.radiance", {"public.image"}, {"hdr", "rgbe"}, "image/vnd.radiance", "Radiance HDR", "a", D::none,
       isRadiance},
      {"public.pfm", {"public.image"}, {"pfm"}, "image/x-portable-floatmap", "PFM", "a", D::none, isPFM},
      {"org.smpte.dpx-image", {"public.image"}, {"dpx"}, "image/x-dpx", "DPX", "a", D::none, isDPX},
      // Not ".fit", the name of the activity files of sports watches and
      // bicycle computers (whose tracks geotag photos): a FITS image under
      // it is told by its first bytes.
      {"gov.nasa.fits-image", {"public.image"}, {"fits", "fts"}, "image/fits", "FITS", "a", D::none, isFITS},
      {"public.xpixmap-image", {"public.image"}, {"xpm"}, "image/x-xpixmap", "XPM", "an", D::none, isXPM},
      {"com.sun.raster-image", {"public.image"}, {"ras", "sun"}, "image/x-sun-raster", "Sun raster", "a", D::none,
       isSunRaster},
      {"public.xwd-image", {"public.image"}, {"xwd"}, "image/x-xwindowdump", "XWD", "an", D::none, isXWD},
      {"org.qoiformat.qoi-image", {"public.image"}, {"qoi"}, "image/qoi", "QOI", "a", D::none, isQOI},
      {"com.apple.icns", {"public.image"}, {"icns"}, "image/icns", "ICNS", "an", D::none, isICNS},
      {"com.blizzard.blp-image", {"public.image"}, {"blp"}, nullptr, "BLP", "a", D::none, isBLP},
      {"public.xbitmap-image", {"public.image"}, {"xbm"}, "image/x-xbitmap", "XBM", "an", D::none, isXBM},
      {"com.pythonware.im-image", {"public.image"}, {"im"}, nullptr, "IM", "an", D::none, isIM},
      // Documents that hold pictures: an editor's layers, a page.
      {"com.adobe.pdf", {"public.image", "public.composite-content"}, {"pdf"}, "application/pdf", "PDF", "a",
       D::none, isPDF, "document"},
      {"org.gimp.xcf", {"public.image"}, {"xcf"}, "image/x-xcf", "GIMP XCF", "a", D::none, isXCF, "document"},
      {"org.openraster.ora", {"public.image"}, {"ora"}, "image/openraster", "OpenRaster", "an", D::none,
       isOpenRaster, "document"},
      {"org.kde.krita.kra", {"public.image"}, {"kra"}, "application/x-krita", "Krita", "a", D::none, isKrita,
       "document"},
      {"com.adobe.encapsulated-postscript", {"public.image"}, {"eps", "epsf", "epsi"}, "image/x-eps", "EPS", "an",
       D::none, isEPS, "document"},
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
