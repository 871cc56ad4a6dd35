// The scene side of the 2499 display rendering transform: density, input
// saturation, hue rotations at base level and in the highlights, the output
// saturation weights and the attenuation of each primary. Each value carries
// its nominal range beside it; the ranges are descriptive, nothing clamps.
#pragma once

#include "Coding/Coding.h"
#include "EditsModel/SettingInterfaces.h"

namespace pelora {

struct DRT2499SceneInput {
  double den = 1.0;
  ClosedRange denRange{0, 1.5};
  double rot_r = 0;
  ClosedRange rot_rRange{-0.5, 0.5};
  double rot_g = 0;
  ClosedRange rot_gRange{-0.5, 0.5};
  double rot_b = 0;
  ClosedRange rot_bRange{-0.5, 0.5};
  double rot_rh = 0;
  ClosedRange rot_rhRange{-0.5, 0.5};
  double rot_gh = 0;
  ClosedRange rot_ghRange{-0.5, 0.5};
  double rot_bh = 0;
  ClosedRange rot_bhRange{-0.5, 0.5};
  double rsat = 0;
  ClosedRange rsatRange{0, 1};
  double gsat = 0;
  ClosedRange gsatRange{0, 1};
  double bsat = 0;
  ClosedRange bsatRange{0, 1};
  double att_r = 1;
  ClosedRange att_rRange{0, 1};
  double att_g = 1;
  ClosedRange att_gRange{0, 1};
  double att_b = 1;
  ClosedRange att_bRange{0, 1};
  double saturationIn = 1;
  ClosedRange saturationInRange{0, 2};

  DRT2499SceneInput() = default;
  // The fourteen values in order; every range takes its fixed span.
  DRT2499SceneInput(double den, double rot_r, double rot_g, double rot_b, double rot_rh, double rot_gh, double rot_bh,
                    double rsat, double gsat, double bsat, double att_r, double att_g, double att_b,
                    double saturationIn)
      : den(den), rot_r(rot_r), rot_g(rot_g), rot_b(rot_b), rot_rh(rot_rh), rot_gh(rot_gh), rot_bh(rot_bh),
        rsat(rsat), gsat(gsat), bsat(bsat), att_r(att_r), att_g(att_g), att_b(att_b), saturationIn(saturationIn) {}

  PELORA_RECORD(DRT2499SceneInput, den, denRange, rot_r, rot_rRange, rot_g, rot_gRange, rot_b, rot_bRange, rot_rh,
                rot_rhRange, rot_gh, rot_ghRange, rot_bh, rot_bhRange, rsat, rsatRange, gsat, gsatRange, bsat,
                bsatRange, att_r, att_rRange, att_g, att_gRange, att_b, att_bRange, saturationIn,
                saturationInRange)
};

}  // namespace pelora
