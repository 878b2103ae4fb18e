#include "poster/flame_genome.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "state/constants.h"

namespace ifs {
namespace {

constexpr long double kGridSteps = 12;  // a code's letters A..Y: -12 to 12 tenths

// The shortest text that reads back as the same double; "-0" as "0".
std::string Number(double v) {
  if (v == 0) return "0";
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A coefficient: one of a code's, a whole number of the grid's tenths
// (each stored as k x the single-precision tenth), as its decimal ("-0.2",
// not -0.20000000298023224, which a flame editor would show); any other
// (a film's frame between codes) as Number has it.
std::string Coefficient(double v) {
  const long double k = std::nearbyint(static_cast<long double>(v) / kTenth);
  if (std::fabs(k) <= kGridSteps && double(k) * kTenth == v) return Number(double(k) / 10);
  return Number(v);
}

std::string Numbers(std::initializer_list<double> values, std::string (*number)(double) = Number) {
  std::string text;
  for (double v : values) {
    if (!text.empty()) text += ' ';
    text += number(v);
  }
  return text;
}

// name="value", escaped.
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + XmlEscaped(value) + "\"";
}

std::string Xform(const std::array<double, 13>& coef, int first, double weight, double colour, double speed) {
  // coef[first + 1..6]: x' = c1 x + c2 y + c5, y' = c3 x + c4 y + c6; in the
  // genome's order a d b e c f, conjugated by y -> -y.
  const double a = coef[std::size_t(first + 1)], b = coef[std::size_t(first + 2)];
  const double d = coef[std::size_t(first + 3)], e = coef[std::size_t(first + 4)];
  const double c = coef[std::size_t(first + 5)], f = coef[std::size_t(first + 6)];
  return "  <xform" + Attribute("weight", Number(weight)) + Attribute("color", Number(colour)) +
         Attribute("color_speed", Number(speed)) +
         Attribute("symmetry", Number(double(1 - 2 * static_cast<long double>(speed)))) + Attribute("linear", "1") +
         Attribute("coefs", Numbers({a, -d, -b, e, c, -f}, Coefficient)) + "/>\n";
}

}  // namespace

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

double ExposedBrightness(const RenderFrame& f) {
  const long double area = static_cast<long double>(f.width) * f.height / (static_cast<long double>(f.sx) * f.sy);
  return double(kFlameBrightness * std::max(1.0L, area / kExposedArea));
}

void GenomeLookOf(const PictureLook& look, const OrbitBox& box, FlameGenome& genome) {
  genome.look = look;
  genome.frame = FitFrame(box, look.width, look.height, false);
  genome.brightness = ExposedBrightness(genome.frame);
}

std::string FlameXml(const FlameGenome& g) {
  const RenderFrame& f = g.frame;
  const long double cx = static_cast<long double>(f.x0) + f.width / (2 * static_cast<long double>(f.sx));
  const long double cy = static_cast<long double>(f.y0) - f.height / (2 * static_cast<long double>(f.sy));
  std::string xml = "<flame" + Attribute("name", g.name.empty() ? g.code : g.name) +
                    (g.time >= 0 ? Attribute("time", Number(g.time)) : std::string()) +
                    Attribute("size", std::to_string(f.width) + " " + std::to_string(f.height)) +
                    Attribute("center", Numbers({double(cx), double(-cy)})) + Attribute("scale", Number(f.sx)) +
                    Attribute("rotate", "0") + Attribute("background", "0 0 0") +
                    Attribute("brightness", Number(g.brightness)) + Attribute("gamma", Number(g.look.gamma)) +
                    Attribute("vibrancy", "1") + Attribute("quality", "50") + Attribute("oversample", "1") +
                    Attribute("filter", "0.5") + Attribute("estimator_radius", "9") +
                    Attribute("estimator_minimum", "0") + Attribute("estimator_curve", "0.4") +
                    (g.code.empty() ? std::string() : Attribute("code", g.code)) +
                    Attribute("lyapunov", Number(g.lyapunov)) + Attribute("dimension", Number(g.dimension)) + ">\n";
  xml += Xform(g.coef, 0, g.p1, g.colour_ends[0], g.look.colour_speed);
  xml += Xform(g.coef, 6, double(1 - static_cast<long double>(g.p1)), g.colour_ends[1], g.look.colour_speed);
  xml += "  <palette count=\"256\" format=\"RGB\">\n";
  for (int row = 0; row < 32; ++row) {
    xml += "    ";
    for (int k = 0; k < 8; ++k) {
      const PaletteEntry& e = g.look.palette.entries[std::size_t(row * 8 + k)];
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X%02X%02X", e.red, e.green, e.blue);
      xml += hex;
    }
    xml += "\n";
  }
  xml += "  </palette>\n</flame>\n";
  return xml;
}

std::string FlameSequenceXml(const std::string& name, const std::vector<FlameGenome>& frames) {
  std::string xml = "<flames" + Attribute("name", name) + ">\n";
  for (const FlameGenome& g : frames) xml += FlameXml(g);
  xml += "</flames>\n";
  return xml;
}

}  // namespace ifs
