// The lookup tables of the two default looks that form the picture through a
// table: "Vududoz_LogC3.cube" (input ARRI LogC3 at EI 800 in ARRI Wide Gamut
// 3) and "Vivu_DWG.cube" (input DaVinci Intermediate in DaVinci Wide Gamut),
// each a 33-point cube whose output is the piecewise sRGB encoding (IEC
// 61966-2-1) of a Rec. 709 display, which is what the looks' output colour
// space, "Piecewise sRGB", decodes.
//
// They are computed, never typed: `generate-look-tables <folder>` writes them,
// and a test holds the shipped files to this program's output byte for byte.
// Everything is standard-library arithmetic in double precision, printed
// with six decimals, so every build writes the same bytes.
//
// One rendering serves both, with each table's own settings (LookTables.cpp):
//   1. decode the camera's log code to scene-linear camera values, and take
//      them to linear Rec. 709 through CIE XYZ with the published matrices
//      (both whites D65; each row scaled to sum to 1, so greys stay grey);
//   2. scene grading in linear light: hue rotation and saturation per hue
//      (opponent plane m = (r+g+b)/3, a = r − (g+b)/2, b = √3/2·(g − b), hue
//      0° red, 60° yellow, 120° green, 180° cyan, 240° blue, 300° magenta),
//      an overall saturation about Rec. 709 luminance, and density
//      c·2^(−density·S²), S = (max − min)/max, which darkens saturated
//      colours and leaves greys and the colours near them alone (the
//      table's trilinear reading of a grey then meets no darkened corner);
//      then above 1 stop over mid grey colours fade toward their luminance
//      (smoothly, by up to `highlightDesaturation` at 4 stops), so
//      bright lights and their glows turn white without banding;
//   3. every channel pulled toward the largest one where it falls below 0
//      (distances from the largest channel beyond 0.8 compressed smoothly
//      below 1), so no channel stays negative;
//   4. the tone scale per channel, y = p·x^c/(x^c + s^c) with s fixed by
//      y(0.18) = 0.18: scene mid grey lands on display mid grey (code
//      0.4614), c sets the contrast, p the peak;
//   5. the piecewise sRGB encoding, then split toning on codes v: shadows
//      add k_s·4t(1 − t) with t = v/v_g, highlights k_h·4u(1 − u) with
//      u = (v − v_g)/(1 − v_g), v_g the code of mid grey, so black, mid grey
//      and white stay neutral; codes clamped to 0…1.
// Greys stay grey through steps 1 to 4 and every step is increasing along
// the neutral axis, so each channel of the table rises along it. Step 1
// also scales the scene by an exposure found for each table so that an 18 %
// grey, read from the table as the colour-cube filter reads it (trilinear),
// comes out at display mid grey: the colours that the grading bends around
// the grey take part in that reading.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace pelora::testing {

struct LookTable {
  std::string fileName;
  std::string text;  // the whole .cube file
};

// Both tables, "Vududoz_LogC3.cube" first.
std::vector<LookTable> lookTables();

// The published encodings the tables expect, scene-linear x to code.
double arriLogC3Encode(double x);
double davinciIntermediateEncode(double x);

}  // namespace pelora::testing
