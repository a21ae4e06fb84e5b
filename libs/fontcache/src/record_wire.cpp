#include "vo/fontcache/record_wire.h"

#include <charconv>

#include "record_wire_detail.h"
#include "vo/base/json.h"
#include "vo/base/utf8.h"
#include "vo/fontcache/names_wire.h"

namespace vo::fontcache {

using namespace vo::fontindex;

using wire::Json;

namespace wire {

Json float_json(float f) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

}  // namespace wire

namespace {

using namespace wire;

constexpr std::string_view kFormatVariants = "`Ttf`, `OtfCff`, `OtfCff2`, `Ttc`, `Otc`";
constexpr std::string_view kCmapVariants = "`Unicode`, `Symbol`, `LegacyCodepage`";
constexpr std::string_view kSlopeVariants = "`Upright`, `Italic`, `Oblique`";
constexpr std::string_view kEmbeddingVariants =
    "`Installable`, `Restricted`, `PreviewPrint`, `Editable`, `Unknown`";
constexpr std::string_view kColorVariants = "`ColrV0`, `ColrV1`, `Svg`, `Cbdt`, `Sbix`";
constexpr std::string_view kVerdictVariants = "`Ready`, `MissingFeatures`";
constexpr std::string_view kStyleVariants =
    "`naskh`, `kufi`, `thuluth`, `diwani`, `ruqah`, `nastaliq`, `maghribi`, `modern`, `other`";

template <typename T>
Json opt_json(const std::optional<T>& v) {
  if (!v) return nullptr;
  return *v;
}
Json opt_json(const std::optional<std::string>& v) {
  if (!v) return nullptr;
  return *v;
}

Json cmap_kind_json(const CmapKind& k) {
  if (k.tag == CmapKind::Tag::LegacyCodepage) {
    Json o = Json::object();
    o["LegacyCodepage"] = k.codepage;
    return o;
  }
  return to_string(k.tag);
}

// ---------------------------------------------------------------------------------------
// Reading

FaceId read_id(const Json& j) {
  Obj o(j, "an id");
  FaceId id;
  const auto& digest = as_array(o.req("sha256"));
  if (digest.size() != id.sha256.size())
    fail("a digest of 32 bytes expected, found " + std::to_string(digest.size()));
  for (std::size_t i = 0; i < digest.size(); ++i) id.sha256[i] = as_int<std::uint8_t>(digest[i]);
  id.index = as_int<std::uint32_t>(o.req("index"));
  return id;
}

CmapKind read_cmap_kind(const Json& j) {
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "Unicode") return CmapKind::unicode();
    if (s == "Symbol") return CmapKind::symbol();
    if (s == "LegacyCodepage") fail("`LegacyCodepage` without its code page");
    fail("one of " + std::string(kCmapVariants) + " expected, found `" + s + "`");
  }
  if (j.is_object() && j.size() == 1) {
    // Not a structured binding over items(): that would refer into a destroyed iterator.
    const auto member = j.begin();
    const std::string& key = member.key();
    const Json& value = member.value();
    if (key == "LegacyCodepage") return CmapKind::legacy_codepage(as_int<std::uint16_t>(value));
    fail("one of " + std::string(kCmapVariants) + " expected, found `" + key + "`");
  }
  invalid_type(j, "a character-map kind");
}

std::optional<std::string> opt_string(const Json* j) {
  if (!j) return std::nullopt;
  return as_string(*j);
}
std::optional<std::int16_t> opt_i16(const Json* j) {
  if (!j) return std::nullopt;
  return as_int<std::int16_t>(*j);
}
std::optional<std::uint16_t> opt_u16(const Json* j) {
  if (!j) return std::nullopt;
  return as_int<std::uint16_t>(*j);
}

Axis read_axis(const Json& j) {
  Obj o(j, "an axis");
  return {as_string(o.req("tag")), as_float(o.req("min")), as_float(o.req("default")),
          as_float(o.req("max")), opt_string(o.opt("name"))};
}

Instance read_instance(const Json& j) {
  Obj o(j, "an instance");
  Instance in;
  in.name = opt_string(o.opt("name"));
  in.postscript = opt_string(o.opt("postscript"));
  for (const auto& c : as_array(o.req("coordinates"))) in.coordinates.push_back(as_float(c));
  return in;
}

Metrics read_metrics(const Json& j) {
  Obj o(j, "a metrics");
  return {as_int<std::uint16_t>(o.req("upm")),      as_int<std::int16_t>(o.req("ascender")),
          as_int<std::int16_t>(o.req("descender")), as_int<std::int16_t>(o.req("line_gap")),
          opt_i16(o.opt("x_height")),               opt_i16(o.opt("cap_height"))};
}

PreviewMetrics read_preview_metrics(const Json& j) {
  Obj o(j, "a preview-metrics");
  return {as_int<std::int16_t>(o.req("hhea_ascender")),
          as_int<std::int16_t>(o.req("hhea_descender")),
          opt_i16(o.opt("typo_ascender")),
          opt_i16(o.opt("typo_descender")),
          opt_u16(o.opt("win_ascent")),
          opt_u16(o.opt("win_descent")),
          opt_u16(o.opt("latin_body")),
          opt_u16(o.opt("arabic_body"))};
}

FsType read_fs_type(const Json& j) {
  Obj o(j, "an fs_type");
  return {as_int<std::uint16_t>(o.req("raw")),
          as_enum<Embedding>(o.req("embedding"), embedding_from_string, kEmbeddingVariants),
          as_bool(o.req("no_subsetting")), as_bool(o.req("bitmap_only"))};
}

std::vector<std::string> read_strings(const Json& j) {
  std::vector<std::string> out;
  for (const auto& s : as_array(j)) out.push_back(as_string(s));
  return out;
}

Features read_features(const Json& j) {
  Obj o(j, "a features");
  return {read_strings(o.req("gsub")), read_strings(o.req("gpos"))};
}

ArabicReadiness read_arabic(const Json& j) {
  Obj o(j, "an arabic_readiness");
  return {as_bool(o.req("joining")), as_bool(o.req("rlig")), as_bool(o.req("mark")),
          as_bool(o.req("init_medi_fina")),
          as_enum<ArabicVerdict>(o.req("verdict"), arabic_verdict_from_string, kVerdictVariants)};
}

template <typename T, typename F>
std::vector<T> read_list(const Json& j, F read) {
  std::vector<T> out;
  for (const auto& e : as_array(j)) out.push_back(read(e));
  return out;
}

FaceRecord read_face(const Json& j) {
  Obj o(j, "a face record");
  FaceRecord r;
  r.id = read_id(o.req("id"));
  r.path = std::filesystem::path(as_string(o.req("path")));
  r.format = as_enum<FontFormat>(o.req("format"), font_format_from_string, kFormatVariants);
  if (j.contains("cmap_kind")) r.cmap_kind = read_cmap_kind(j.at("cmap_kind"));
  r.names = read_names(o.req("names"));
  r.weight = as_int<std::uint16_t>(o.req("weight"));
  r.width = as_int<std::uint16_t>(o.req("width"));
  r.slope = as_enum<Slope>(o.req("slope"), slope_from_string, kSlopeVariants);
  r.axes = read_list<Axis>(o.req("axes"), read_axis);
  r.instances = read_list<Instance>(o.req("instances"), read_instance);
  r.metrics = read_metrics(o.req("metrics"));
  if (const Json* p = o.opt("preview_metrics")) r.preview_metrics = read_preview_metrics(*p);
  r.fs_type = read_fs_type(o.req("fs_type"));
  r.glyph_count = as_int<std::uint32_t>(o.req("glyph_count"));
  r.tables = read_tables(o.req("tables"));
  r.features = read_features(o.req("features"));
  r.color = read_list<ColorTech>(o.req("color"), [](const Json& c) {
    return as_enum<ColorTech>(c, color_tech_from_string, kColorVariants);
  });
  r.hinted = as_bool(o.req("hinted"));
  r.scripts = read_scripts(o.req("scripts"));
  r.languages = read_languages(o.req("languages"));
  if (const Json* a = o.opt("arabic")) r.arabic = read_arabic(*a);
  if (const Json* s = o.opt("arabic_style"))
    r.arabic_style = as_enum<ArabicStyle>(*s, vo::fonts::arabic_style_from_string, kStyleVariants);
  r.file_size = as_int<std::uint64_t>(o.req("file_size"));
  r.created = as_int<std::int64_t>(o.req("created"));
  r.modified = as_int<std::int64_t>(o.req("modified"));
  return r;
}

// ---------------------------------------------------------------------------------------
// Strict parsing: nlohmann's DOM builder, with a check for repeated keys and a depth bound.


}  // namespace

Result<Json> record_to_json(const FaceRecord& r) {
  if (!base::is_valid_utf8(r.path.native()))
    return std::unexpected(Error::index_json("path contains invalid UTF-8 characters"));
  try {
    Json j = Json::object();
    Json digest = Json::array();
    for (auto b : r.id.sha256) digest.push_back(b);
    j["id"] = Json::object();
    j["id"]["sha256"] = std::move(digest);
    j["id"]["index"] = r.id.index;
    j["path"] = r.path.native();
    j["format"] = to_string(r.format);
    j["cmap_kind"] = cmap_kind_json(r.cmap_kind);
    j["names"] = names_to_json(r.names);
    j["weight"] = r.weight;
    j["width"] = r.width;
    j["slope"] = to_string(r.slope);
    Json axes = Json::array();
    for (const auto& a : r.axes) {
      Json o = Json::object();
      o["tag"] = a.tag;
      o["min"] = float_json(a.min);
      o["default"] = float_json(a.default_);
      o["max"] = float_json(a.max);
      o["name"] = opt_json(a.name);
      axes.push_back(std::move(o));
    }
    j["axes"] = std::move(axes);
    Json instances = Json::array();
    for (const auto& in : r.instances) {
      Json o = Json::object();
      o["name"] = opt_json(in.name);
      o["postscript"] = opt_json(in.postscript);
      Json coords = Json::array();
      for (float c : in.coordinates) coords.push_back(float_json(c));
      o["coordinates"] = std::move(coords);
      instances.push_back(std::move(o));
    }
    j["instances"] = std::move(instances);
    const Metrics& m = r.metrics;
    j["metrics"] = Json::object();
    Json& mj = j["metrics"];
    mj["upm"] = m.upm;
    mj["ascender"] = m.ascender;
    mj["descender"] = m.descender;
    mj["line_gap"] = m.line_gap;
    mj["x_height"] = opt_json(m.x_height);
    mj["cap_height"] = opt_json(m.cap_height);
    if (r.preview_metrics) {
      const PreviewMetrics& p = *r.preview_metrics;
      Json o = Json::object();
      o["hhea_ascender"] = p.hhea_ascender;
      o["hhea_descender"] = p.hhea_descender;
      o["typo_ascender"] = opt_json(p.typo_ascender);
      o["typo_descender"] = opt_json(p.typo_descender);
      o["win_ascent"] = opt_json(p.win_ascent);
      o["win_descent"] = opt_json(p.win_descent);
      o["latin_body"] = opt_json(p.latin_body);
      o["arabic_body"] = opt_json(p.arabic_body);
      j["preview_metrics"] = std::move(o);
    }
    Json fs = Json::object();
    fs["raw"] = r.fs_type.raw;
    fs["embedding"] = to_string(r.fs_type.embedding);
    fs["no_subsetting"] = r.fs_type.no_subsetting;
    fs["bitmap_only"] = r.fs_type.bitmap_only;
    j["fs_type"] = std::move(fs);
    j["glyph_count"] = r.glyph_count;
    j["tables"] = tables_to_json(r.tables);
    Json features = Json::object();
    features["gsub"] = r.features.gsub;
    features["gpos"] = r.features.gpos;
    j["features"] = std::move(features);
    Json color = Json::array();
    for (auto c : r.color) color.push_back(to_string(c));
    j["color"] = std::move(color);
    j["hinted"] = r.hinted;
    j["scripts"] = scripts_to_json(r.scripts);
    j["languages"] = languages_to_json(r.languages);
    if (r.arabic) {
      Json a = Json::object();
      a["joining"] = r.arabic->joining;
      a["rlig"] = r.arabic->rlig;
      a["mark"] = r.arabic->mark;
      a["init_medi_fina"] = r.arabic->init_medi_fina;
      a["verdict"] = to_string(r.arabic->verdict);
      j["arabic"] = std::move(a);
    } else {
      j["arabic"] = nullptr;
    }
    if (r.arabic_style) j["arabic_style"] = vo::fonts::to_string(*r.arabic_style);
    else j["arabic_style"] = nullptr;
    j["file_size"] = r.file_size;
    j["created"] = r.created;
    j["modified"] = r.modified;
    return j;
  } catch (const std::exception& e) {
    return std::unexpected(Error::index_json(e.what()));
  }
}

Result<FaceRecord> record_from_json(const Json& j) {
  return guarded([&] { return read_face(j); });
}

Result<std::string> write_record(const FaceRecord& record) {
  auto j = record_to_json(record);
  if (!j) return std::unexpected(j.error());
  try {
    return j->dump();
  } catch (const nlohmann::json::exception& e) {
    // A string that is not UTF-8 somewhere inside the record.
    return std::unexpected(Error::index_json(e.what()));
  }
}

Result<Json> parse_json_strict(std::string_view text) {
  auto doc = base::parse_json_strict(text, kMaxJsonDepth);
  if (!doc) return std::unexpected(Error::index_json(std::move(doc.error().message)));
  return std::move(*doc);
}

Result<FaceRecord> read_record(std::string_view text) {
  auto j = parse_json_strict(text);
  if (!j) return std::unexpected(j.error());
  return record_from_json(*j);
}

}  // namespace vo::fontcache
