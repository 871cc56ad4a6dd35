// The non-linear slider scales of the grading settings: `realToView` turns a
// stored amount into the control value an editor shows and moves,
// `viewToReal` turns it back. Each pair are inverses over their range and map
// the neutral amount to 0. The operations run in the order written (the
// constants are exact decimal literals), so results match stored documents.
#pragma once

namespace pelora {

// 0.1 → -1, 1.0 → 0, 2.0 → 1.
struct ContrastMapping {
  static double realToView(double a) { return (19 * a - 19) / (a + 17); }
  static double viewToReal(double v) { return (18 * v) / (19 - v) + 1; }
};

// -0.09 … 0.09 onto -1 … 1, linearly.
struct ShadowMapping {
  static double realToView(double a) { return a / 0.09; }
  static double viewToReal(double v) { return v * 0.3 * 0.3; }
};

struct IdentityMapping {
  static double realToView(double a) { return a; }
  static double viewToReal(double v) { return v; }
};

// 0.2 → -3.333…, 1.0 → 0, 2.0 → 3.333….
struct GainMapping {
  static double realToView(double a) { return (9 * a - 9) / ((a + 7) * 0.3); }
  static double viewToReal(double v) { return (v * 8 * 0.3) / (9 - v * 0.3) + 1; }
};

// -0.15 … 0.15 onto -1 … 1.
struct LiftMapping {
  static double realToView(double a) { return a / 0.15; }
  static double viewToReal(double v) { return v * 0.5 * 0.3; }
};

// -0.2 … 0.2 onto -1 … 1.
struct OffsetMapping {
  static double realToView(double a) { return a / 0.2; }
  static double viewToReal(double v) { return v * 0.2; }
};

// 0.2 → about -3.3332, 1.0 → -0.0, 3.0 → about 3.3333.
struct PowerMapping {
  static double realToView(double a) {
    double d = 1 - a;
    return (d * 2.3333) / ((d + (-2.6667)) * 0.3);
  }
  static double viewToReal(double v) { return (v * 2.6667 * 0.3) / (2.3333 - v * 0.3) + 1; }
};

}  // namespace pelora
