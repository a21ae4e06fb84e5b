#include "vo/fontcache/record_wire.h"

#include <charconv>

#include "json_value.h"
#include "record_decode.h"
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
  return guarded([&] { return decode::face(JsonValue(j)); });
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
