// The first bytes of files of the kinds Pelora knows but does not read, as
// their writers begin them: enough of each header for its kind to show.
#include <cstdint>
#include <string>

#include "ImageFileFixtures/ImageFileFixtures.h"

namespace pelora::testing {

namespace {

std::string bigEndian(std::uint32_t value, int size) {
  std::string bytes;
  for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return bytes;
}

std::string littleEndian(std::uint32_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return bytes;
}

// One FITS header card: 80 columns, a keyword of 8, "= " and the value
// right-aligned to column 30.
std::string card(const std::string& keyword, const std::string& value) {
  std::string text = keyword;
  text.resize(8, ' ');
  if (!value.empty()) text += "= " + std::string(20 - value.size(), ' ') + value;
  text.resize(80, ' ');
  return text;
}

// A ZIP archive whose first entry is the stored file "mimetype" holding
// `type`, as OpenRaster and Krita lay theirs out, then an empty end of the
// central directory.
std::string zipOfType(const std::string& type) {
  std::string local = "PK\x03\x04" + littleEndian(10, 2) + littleEndian(0, 2) + littleEndian(0, 2) +
                      littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(static_cast<std::uint32_t>(type.size()), 4) +
                      littleEndian(static_cast<std::uint32_t>(type.size()), 4) + littleEndian(8, 2) + littleEndian(0, 2);
  return local + "mimetype" + type + "PK\x05\x06" + std::string(18, '\0');
}

}  // namespace

std::vector<KindSample> unreadKindSamples() {
  std::string fits = card("SIMPLE", "T") + card("BITPIX", "8") + card("NAXIS", "2") + card("NAXIS1", "2") +
                     card("NAXIS2", "2") + card("END", "");
  fits.resize(2880, ' ');
  fits += std::string(2880, '\0');
  std::string im = "Image type: RGB image\r\nName: frame.im\r\nImage size (x*y): 2*2\r\nFile size (no of images): 1\r\n";
  im.resize(511, '\0');
  im += "\x1A" + std::string(12, '\x40');
  // A header of 100 bytes and the window's name, in the writer's byte
  // order: the size, version 7, Z pixmap, depth 24, 2 × 2.
  std::string xwd = bigEndian(102, 4) + bigEndian(7, 4) + bigEndian(2, 4) + bigEndian(24, 4) + bigEndian(2, 4) +
                    bigEndian(2, 4);
  xwd.resize(100, '\0');
  xwd += std::string("w\0", 2) + std::string(16, '\x20');
  return {
      {"scene.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n" + std::string(16, '\x80'), "a Radiance HDR image"},
      {"depth.pfm", "PF\n2 2\n-1.0\n" + std::string(48, '\0'), "a PFM image"},
      {"film.dpx", "SDPX" + bigEndian(2048, 4) + "V2.0" + std::string(2036, '\0') + std::string(12, '\x10'),
       "a DPX image"},
      {"sky.fits", fits, "a FITS image"},
      {"icon.xpm", "/* XPM */\nstatic char *icon[] = {\n\"2 2 1 1\",\n\"a c #FF0000\",\n\"aa\",\n\"aa\"};\n",
       "an XPM image"},
      {"screen.ras",
       "\x59\xA6\x6A\x95" + bigEndian(2, 4) + bigEndian(2, 4) + bigEndian(24, 4) + bigEndian(12, 4) + bigEndian(1, 4) +
           bigEndian(0, 4) + bigEndian(0, 4) + std::string(12, '\x30'),
       "a Sun raster image"},
      {"window.xwd", xwd, "an XWD image"},
      {"scan.jls",
       std::string("\xFF\xD8\xFF\xF7\x00\x0B\x08\x00\x02\x00\x02\x01\x01\x11\x00\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00",
                   25) + std::string(4, '\0') + "\xFF\xD9",
       "a JPEG-LS image"},
      {"pixel.qoi", "qoif" + bigEndian(2, 4) + bigEndian(2, 4) + "\x03" + std::string("\0\xFE\xFF\x00\x00\xC2", 6) +
                        std::string(7, '\0') + "\x01",
       "a QOI image"},
      {"app.icns", "icns" + bigEndian(8, 4), "an ICNS image"},
      {"texture.blp", "BLP2" + littleEndian(1, 4) + std::string("\x02\x00\x00\x00", 4) + littleEndian(2, 4) +
                          littleEndian(2, 4) + std::string(128, '\0'),
       "a BLP image"},
      {"glyph.xbm", "#define glyph_width 2\n#define glyph_height 2\nstatic unsigned char glyph_bits[] = {\n   0x01, 0x02 };\n",
       "an XBM image"},
      {"frame.im", im, "an IM image"},
      {"page.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n",
       "a PDF document"},
      {"layers.xcf", std::string("gimp xcf v011\0", 14) + bigEndian(2, 4) + bigEndian(2, 4) + bigEndian(0, 4) +
                         std::string(16, '\0'),
       "a GIMP XCF document"},
      {"layers.ora", zipOfType("image/openraster"), "an OpenRaster document"},
      {"painting.kra", zipOfType("application/x-krita"), "a Krita document"},
      {"figure.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 2 2\nshowpage\n%%EOF\n", "an EPS document"},
      // DOS EPS: the binary header, the PostScript's offset and length, no
      // metafile, no TIFF preview, no checksum, then the PostScript.
      {"preview.eps",
       "\xC5\xD0\xD3\xC6" + littleEndian(30, 4) + littleEndian(24, 4) + std::string(16, '\0') + "\xFF\xFF" +
           "%!PS-Adobe-3.0 EPSF-3.0\n",
       "an EPS document"},
  };
}

}  // namespace pelora::testing
