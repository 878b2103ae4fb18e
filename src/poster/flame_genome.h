#pragma once
// A find as a flame genome: the XML file flame renderers and editors read.
// One <flame> element, its whole start tag on one line (some editors read
// nothing else), with the picture's name, size, centre and scale; one
// self-closed <xform> per map, plain affine ("linear" at 1, without which
// a flame renderer draws a dot), weighted by the map's probability and
// moving the colour coordinate toward 0 (map 1) or 1 (map 2) at the
// colour speed (written both as color_speed and as the older symmetry,
// color_speed = (1 - symmetry) / 2); the palette embedded, 256 entries in
// upper-case hex; </flame> on its own line.
//
// A genome's world has y pointing down the image, a poster's up: each map
// is conjugated by y -> -y (x' = a x + b y + c, y' = d x + e y + f becomes
// a, -b, c, -d, e, -f) and the centre's y negated, so that both draw the
// same picture the same way up.
//
// Flame renderers divide the exposure of every point by the area of the
// frame in the plane, so a frame around an attractor that reaches far out
// would come out nearly black at their usual brightness of 4. The genome's
// brightness grows with the frame's area beyond kExposedArea square units,
// so that a point counts for as much as it does in a frame of that area at
// brightness 4: flam3-render, at the genome's own quality, then lights about
// as much of the picture as the poster does.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "poster/picture_look.h"
#include "poster/render_frame.h"

namespace ifs {

struct FlameGenome {
  std::string code;                    // empty for a frame between codes: no code attribute
  std::string name;                    // the flame's name; the code when empty
  double time = -1;                    // a film's frame: its time in frames (none when below 0)
  double lyapunov = 0, dimension = 0;  // the search's estimates
  std::array<double, 13> coef{};       // coef[1..12]
  double p1 = 0.5;                     // map 1's probability
  std::array<double, 2> colour_ends{0, 1};  // each map's colour (a film's frame between codes may have others)
  RenderFrame frame;                   // the poster's frame, one cell per pixel
  PictureLook look;                    // its colour speed, palette and gamma
  double brightness = 4;               // 0 draws nothing (a film's frame without an attractor)
};

constexpr double kFlameBrightness = 4;  // the flame renderers' usual brightness
constexpr double kExposedArea = 20;     // square units of the plane

// The brightness for a genome framed on `frame`: 4 x max(1, area / 20),
// the area being the frame's extent in the plane.
double ExposedBrightness(const RenderFrame& frame);

// The look's part of a genome framed on `box`: the look, the frame (one
// cell a pixel, as the look's size) and its brightness.
void GenomeLookOf(const PictureLook& look, const OrbitBox& box, FlameGenome& genome);

// The genome as text.
std::string FlameXml(const FlameGenome& genome);

// A film's frames as one file of flames with times, which a flame animator
// renders frame by frame: <flames name="..."> around each FlameXml.
std::string FlameSequenceXml(const std::string& name, const std::vector<FlameGenome>& frames);

// `text` fit for an XML attribute value in double quotes.
std::string XmlEscaped(const std::string& text);

}  // namespace ifs
