#include "vo/fontcache/record_wire.h"

#include <charconv>

#include "json_value.h"
#include "json_writer.h"
#include "record_encode.h"
#include "record_decode.h"
#include "record_wire_detail.h"
#include "vo/base/json.h"
#include "vo/base/utf8.h"
#include "vo/fontcache/names_wire.h"

namespace vo::fontcache {

using namespace vo::fontindex;

using wire::Json;


namespace {

using namespace wire;

// ---------------------------------------------------------------------------------------
// Strict parsing: nlohmann's DOM builder, with a check for repeated keys and a depth bound.


}  // namespace

namespace encode {

namespace {

template <typename T>
void optional(JsonWriter& w, const std::optional<T>& v) {
  if (v) w.number(*v);
  else w.null();
}
void optional(JsonWriter& w, const std::optional<std::string>& v) {
  if (v) w.string(*v);
  else w.null();
}

}  // namespace

void face(JsonWriter& w, const FaceRecord& r) {
  w.begin_object();
  w.key("id");
  w.begin_object();
  w.key("sha256");
  w.begin_array();
  for (auto b : r.id.sha256) w.number(b);
  w.end_array();
  w.key("index");
  w.number(r.id.index);
  w.end_object();
  w.key("path");
  w.string(r.path.native());
  w.key("format");
  w.string(to_string(r.format));
  w.key("cmap_kind");
  if (r.cmap_kind.tag == CmapKind::Tag::LegacyCodepage) {
    w.begin_object();
    w.key("LegacyCodepage");
    w.number(r.cmap_kind.codepage);
    w.end_object();
  } else {
    w.string(to_string(r.cmap_kind.tag));
  }
  w.key("names");
  names(w, r.names);
  w.key("weight");
  w.number(r.weight);
  w.key("width");
  w.number(r.width);
  w.key("slope");
  w.string(to_string(r.slope));
  w.key("axes");
  w.begin_array();
  for (const auto& a : r.axes) {
    w.begin_object();
    w.key("tag");
    w.string(a.tag);
    w.key("min");
    w.real(a.min);
    w.key("default");
    w.real(a.default_);
    w.key("max");
    w.real(a.max);
    w.key("name");
    optional(w, a.name);
    w.end_object();
  }
  w.end_array();
  w.key("instances");
  w.begin_array();
  for (const auto& in : r.instances) {
    w.begin_object();
    w.key("name");
    optional(w, in.name);
    w.key("postscript");
    optional(w, in.postscript);
    w.key("coordinates");
    w.begin_array();
    for (float c : in.coordinates) w.real(c);
    w.end_array();
    w.end_object();
  }
  w.end_array();
  const Metrics& m = r.metrics;
  w.key("metrics");
  w.begin_object();
  w.key("upm");
  w.number(m.upm);
  w.key("ascender");
  w.number(m.ascender);
  w.key("descender");
  w.number(m.descender);
  w.key("line_gap");
  w.number(m.line_gap);
  w.key("x_height");
  optional(w, m.x_height);
  w.key("cap_height");
  optional(w, m.cap_height);
  w.end_object();
  if (r.preview_metrics) {
    const PreviewMetrics& p = *r.preview_metrics;
    w.key("preview_metrics");
    w.begin_object();
    w.key("hhea_ascender");
    w.number(p.hhea_ascender);
    w.key("hhea_descender");
    w.number(p.hhea_descender);
    w.key("typo_ascender");
    optional(w, p.typo_ascender);
    w.key("typo_descender");
    optional(w, p.typo_descender);
    w.key("win_ascent");
    optional(w, p.win_ascent);
    w.key("win_descent");
    optional(w, p.win_descent);
    w.key("latin_body");
    optional(w, p.latin_body);
    w.key("arabic_body");
    optional(w, p.arabic_body);
    w.end_object();
  }
  w.key("fs_type");
  w.begin_object();
  w.key("raw");
  w.number(r.fs_type.raw);
  w.key("embedding");
  w.string(to_string(r.fs_type.embedding));
  w.key("no_subsetting");
  w.boolean(r.fs_type.no_subsetting);
  w.key("bitmap_only");
  w.boolean(r.fs_type.bitmap_only);
  w.end_object();
  w.key("glyph_count");
  w.number(r.glyph_count);
  w.key("tables");
  tables(w, r.tables);
  w.key("features");
  w.begin_object();
  for (const auto* list : {&r.features.gsub, &r.features.gpos}) {
    w.key(list == &r.features.gsub ? "gsub" : "gpos");
    w.begin_array();
    for (const auto& f : *list) w.string(f);
    w.end_array();
  }
  w.end_object();
  w.key("color");
  w.begin_array();
  for (auto c : r.color) w.string(to_string(c));
  w.end_array();
  w.key("hinted");
  w.boolean(r.hinted);
  w.key("scripts");
  scripts(w, r.scripts);
  w.key("languages");
  languages(w, r.languages);
  w.key("arabic");
  if (r.arabic) {
    w.begin_object();
    w.key("joining");
    w.boolean(r.arabic->joining);
    w.key("rlig");
    w.boolean(r.arabic->rlig);
    w.key("mark");
    w.boolean(r.arabic->mark);
    w.key("init_medi_fina");
    w.boolean(r.arabic->init_medi_fina);
    w.key("verdict");
    w.string(to_string(r.arabic->verdict));
    w.end_object();
  } else {
    w.null();
  }
  w.key("arabic_style");
  if (r.arabic_style) w.string(vo::fonts::to_string(*r.arabic_style));
  else w.null();
  w.key("file_size");
  w.number(r.file_size);
  w.key("created");
  w.number(r.created);
  w.key("modified");
  w.number(r.modified);
  w.end_object();
}

}  // namespace encode

namespace {

Result<std::string> written(const FaceRecord& record, int indent, int depth) {
  if (!base::is_valid_utf8(record.path.native()))
    return std::unexpected(Error::index_json("path contains invalid UTF-8 characters"));
  std::string out;
  JsonWriter w(out, indent, depth);
  encode::face(w, record);
  if (!w.ok()) return std::unexpected(Error::index_json("a string of the record is not valid UTF-8"));
  return out;
}

}  // namespace

Result<std::string> write_record(const FaceRecord& record) { return written(record, -1, 0); }

Result<std::string> write_record_indented(const FaceRecord& record, int depth) {
  return written(record, 2, depth);
}

Result<Json> record_to_json(const FaceRecord& record) {
  auto text = write_record(record);
  if (!text) return std::unexpected(text.error());
  return Json::parse(*text);
}

Result<FaceRecord> record_from_json(const Json& j) {
  return guarded([&] { return decode::face(JsonValue(j)); });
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
