/*
 * Turns the arguments after --shape into a font path, a text, a face number and shaping settings,
 * reads the font file, shapes the text with vo::preview and writes one indented JSON object to
 * `out`. Bad arguments are reported on `err` as kShapeUsage before any file is read. An unreadable
 * file or failed shaping is reported on `err` as kShapeFailed. The report repeats the settings
 * used and adds notes for absent features and clamped axis values, the unmapped code points and
 * each run's glyph positions. The exit code tells a full shape from one with missing characters.
 */
#include "commands/shape_cmd.h"

#include <charconv>
#include <ostream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "vo/base/path.h"
#include "vo/preview/font_file.h"
#include "vo/preview/shaping.h"

namespace vofont {

namespace {

using Json = nlohmann::ordered_json;
namespace vp = vo::preview;

// Only trailing spaces are dropped, so "abc " prints as "abc" and leading or inner spaces stay.
std::string bare(std::string tag) {
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  return tag;
}

// At least four uppercase hex digits: 'A' gives U+0041, and U+1F600 grows to five; 16 bytes hold
// "U+", eight digits and the terminator.
std::string code_point(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Default stream formatting keeps six significant digits without padding, so 400 prints as "400"
// and 0.5 as "0.5".
std::string number(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

struct Arguments {
  std::string file, text;
  vp::ShapeSettings settings;
  unsigned face = 0;
};

// Options and the two positionals may come in any order, and every option takes the next argument
// as its value even if it starts with "--". A repeated --features or --variations appends, while a
// repeated --language or --face keeps the last value.
std::expected<Arguments, std::string> parse(const std::vector<std::string>& args) {
  Arguments a;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      positional.push_back(arg);
      continue;
    }
    if (arg != "--features" && arg != "--variations" && arg != "--language" && arg != "--face")
      return std::unexpected("unknown option " + arg);
    // Checked before the value is taken, so a trailing option gets this message instead of reading
    // past the end.
    if (i + 1 >= args.size()) return std::unexpected(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--features") {
      auto f = vp::parse_features(value);
      if (!f) return std::unexpected("--features: " + f.error());
      a.settings.features.insert(a.settings.features.end(), f->begin(), f->end());
    } else if (arg == "--variations") {
      auto v = vp::parse_variations(value);
      if (!v) return std::unexpected("--variations: " + v.error());
      a.settings.variations.insert(a.settings.variations.end(), v->begin(), v->end());
    } else if (arg == "--language") {
      // Only the form is checked: 1 to 35 ASCII letters, digits, '-' or '_'. The code is not
      // looked up anywhere, so any such string passes.
      if (value.empty() || value.size() > 35 ||
          value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
              std::string::npos)
        return std::unexpected("--language: \"" + value + "\" is not a language code such as ur or fa-IR");
      a.settings.language = value;
    } else {
      // The whole value must parse as an unsigned number: "-1", "2x" and values too large for
      // `face` are all rejected.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), a.face);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        return std::unexpected("--face: \"" + value + "\" is not a face number");
    }
  }
  // "--shape a.ttf" fails here, and so does a third positional.
  if (positional.size() != 2) return std::unexpected(std::string("give a font file and a text"));
  a.file = positional[0];
  a.text = positional[1];
  return a;
}

}  // namespace

int run_shape_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto a = parse(args);
  if (!a) {
    err << "Cannot shape: " << a.error() << '\n';
    return kShapeUsage;
  }
  auto bytes = vp::read_font_file(a->file);
  if (!bytes) {
    err << "Cannot shape: cannot read " << a->file << ": " << bytes.error().message << '\n';
    return kShapeFailed;
  }
  // A face number or axis the file lacks comes back as an error string, not an exception.
  auto shaped = vp::shape_text(*bytes, a->face, a->text, a->settings);
  if (!shaped) {
    err << "Cannot shape " << a->file << ": " << shaped.error() << '\n';
    return kShapeFailed;
  }

  Json report;
  report["file"] = a->file;
  report["face"] = a->face;
  report["text"] = a->text;
  // JSON null when no --language was given, rather than an empty string.
  report["language"] = a->settings.language.empty() ? Json(nullptr) : Json(a->settings.language);
  Json features = Json::array();
  for (const auto& f : a->settings.features) features.push_back({{"tag", bare(f.tag)}, {"value", f.value}});
  report["features"] = std::move(features);
  Json variations = Json::array();
  for (const auto& v : a->settings.variations) variations.push_back({{"tag", bare(v.tag)}, {"value", v.value}});
  report["variations"] = std::move(variations);
  report["units_per_em"] = shaped->units_per_em;
  Json notes = Json::array();
  // Requested features the face lacks, then axis values that were clamped, each with the value
  // that was actually used.
  for (const auto& f : shaped->absent)
    notes.push_back("the face has no feature \"" + bare(f.tag) + "\"; it changes nothing");
  for (const auto& c : shaped->clamped)
    notes.push_back("\"" + bare(c.tag) + "\" is outside the axis's range; " + number(c.value) + " was used");
  report["notes"] = std::move(notes);
  Json missing = Json::array();
  for (const char32_t c : shaped->missing) missing.push_back(code_point(c));
  report["missing"] = std::move(missing);
  Json runs = Json::array();
  for (const auto& r : shaped->runs) {
    Json glyphs = Json::array();
    for (const auto& g : r.glyphs)
      glyphs.push_back({{"glyph", g.glyph},
                        {"cluster", g.cluster},
                        {"x_advance", g.x_advance},
                        {"y_advance", g.y_advance},
                        {"x_offset", g.x_offset},
                        {"y_offset", g.y_offset}});
    runs.push_back({{"start", r.start},
                    {"end", r.end},
                    {"direction", r.rtl ? "rtl" : "ltr"},
                    {"script", r.script},
                    {"glyphs", std::move(glyphs)}});
  }
  report["runs"] = std::move(runs);
  // The replace handler writes invalid UTF-8 in the text or path as U+FFFD instead of throwing.
  // With ensure_ascii off, other non-ASCII text stays raw UTF-8.
  out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  out.flush();
  // Checked after the flush, so a failed write, such as a closed pipe, exits kShapeFailed even
  // though shaping worked.
  if (!out) return kShapeFailed;
  return shaped->missing.empty() ? kShapeDone : kShapeMissing;
}

}  // namespace vofont
