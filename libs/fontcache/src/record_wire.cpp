/*
 * Writes a FaceRecord as JSON text and reads one back. On the write side, written checks the
 * path's UTF-8 first, then has encode::face emit every member through a JsonWriter into a string,
 * and rejects the result if the writer flagged a string as bad UTF-8. record_to_json builds its
 * document by parsing that same text, so the document and text forms cannot drift apart. On the
 * read side, text passes through parse_json_strict, and then record_from_json runs decode::face
 * inside guarded, so any thrown reader failure comes back as an index JSON Error.
 */
#include "vo/fontcache/record_wire.h"

#include <charconv>

#include "json_value.h"
#include "json_writer.h"
#include "record_encode.h"
#include "record_decode.h"
#include "record_wire_detail.h"
#include "vo/base/json.h"
#include "vo/base/try.h"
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

// Members go out in one fixed order. The one-pass reader expects that order, so moving a member
// here breaks reading.
void face(JsonWriter& w, const FaceRecord& r) {
  w.begin_object();
  w.key("id");
  w.begin_object();
  w.key("sha256");
  w.begin_array();
  // The hash is written as an array of its elements, one JSON value each, not as a single string.
  for (auto b : r.id.sha256) w.value(b);
  w.end_array();
  w.member("index", r.id.index);
  w.end_object();
  w.member("path", std::string_view(r.path.native()));
  w.member("format", to_string(r.format));
  w.key("cmap_kind");
  // LegacyCodepage is the only tag that carries data, so it becomes an object such as
  // {"LegacyCodepage": n}; every other tag is written as its bare name.
  if (r.cmap_kind.tag == CmapKind::Tag::LegacyCodepage) {
    w.begin_object();
    w.member("LegacyCodepage", r.cmap_kind.codepage);
    w.end_object();
  } else {
    w.value(to_string(r.cmap_kind.tag));
  }
  w.key("names");
  names(w, r.names);
  w.member("weight", r.weight);
  w.member("width", r.width);
  w.member("slope", to_string(r.slope));
  w.key("axes");
  w.begin_array();
  for (const auto& a : r.axes) {
    w.begin_object();
    w.member("tag", std::string_view(a.tag));
    w.member("min", a.min);
    w.member("default", a.default_);
    w.member("max", a.max);
    w.member("name", a.name);
    w.end_object();
  }
  w.end_array();
  w.key("instances");
  w.begin_array();
  for (const auto& in : r.instances) {
    w.begin_object();
    w.member("name", in.name);
    w.member("postscript", in.postscript);
    w.key("coordinates");
    w.begin_array();
    for (float c : in.coordinates) w.value(c);
    w.end_array();
    w.end_object();
  }
  w.end_array();
  const Metrics& m = r.metrics;
  w.key("metrics");
  w.begin_object();
  w.member("upm", m.upm);
  w.member("ascender", m.ascender);
  w.member("descender", m.descender);
  w.member("line_gap", m.line_gap);
  w.member("x_height", m.x_height);
  w.member("cap_height", m.cap_height);
  w.end_object();
  // When absent, preview_metrics is left out entirely, whereas arabic and arabic_style further
  // down are written as null.
  if (r.preview_metrics) {
    const PreviewMetrics& p = *r.preview_metrics;
    w.key("preview_metrics");
    w.begin_object();
    w.member("hhea_ascender", p.hhea_ascender);
    w.member("hhea_descender", p.hhea_descender);
    w.member("typo_ascender", p.typo_ascender);
    w.member("typo_descender", p.typo_descender);
    w.member("win_ascent", p.win_ascent);
    w.member("win_descent", p.win_descent);
    w.member("latin_body", p.latin_body);
    w.member("arabic_body", p.arabic_body);
    w.end_object();
  }
  w.key("fs_type");
  w.begin_object();
  w.member("raw", r.fs_type.raw);
  w.member("embedding", to_string(r.fs_type.embedding));
  w.member("no_subsetting", r.fs_type.no_subsetting);
  w.member("bitmap_only", r.fs_type.bitmap_only);
  w.end_object();
  w.member("glyph_count", r.glyph_count);
  w.key("tables");
  tables(w, r.tables);
  w.key("features");
  w.begin_object();
  // First, and only when the font names some: records of other fonts stay as they were written
  // before the names were kept (and the one-pass reader looks for a member that may be left out
  // before the members that follow it).
  if (!r.features.names.empty()) {
    w.key("names");
    w.begin_array();
    for (const auto& n : r.features.names) {
      w.begin_object();
      w.member("tag", n.tag);
      w.member("name_id", n.name_id);
      w.end_object();
    }
    w.end_array();
  }
  // Writes gsub and then gpos, choosing each key by comparing the list's address with gsub's.
  for (const auto* list : {&r.features.gsub, &r.features.gpos}) {
    w.key(list == &r.features.gsub ? "gsub" : "gpos");
    w.begin_array();
    for (const auto& f : *list) w.value(f);
    w.end_array();
  }
  w.end_object();
  w.key("color");
  w.begin_array();
  for (auto c : r.color) w.value(to_string(c));
  w.end_array();
  w.member("hinted", r.hinted);
  w.key("scripts");
  scripts(w, r.scripts);
  w.key("languages");
  languages(w, r.languages);
  w.key("arabic");
  // An absent Arabic analysis is written as an explicit null, so the key is always present.
  if (r.arabic) {
    w.begin_object();
    w.member("joining", r.arabic->joining);
    w.member("rlig", r.arabic->rlig);
    w.member("mark", r.arabic->mark);
    w.member("init_medi_fina", r.arabic->init_medi_fina);
    w.member("verdict", to_string(r.arabic->verdict));
    w.end_object();
  } else {
    w.null();
  }
  w.key("arabic_style");
  if (r.arabic_style) w.value(vo::fonts::to_string(*r.arabic_style));
  else w.null();
  w.member("file_size", r.file_size);
  w.member("created", r.created);
  w.member("modified", r.modified);
  w.end_object();
}

}  // namespace encode

namespace {

// The path gets its own check and message because native() bytes are taken as they are. Other
// strings are checked by the writer, whose ok() is read only after the whole record is written; on
// failure the partial text is dropped.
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

// Same as write_record but with indent 2, and the caller's depth passed on to the writer.
Result<std::string> write_record_indented(const FaceRecord& record, int depth) {
  return written(record, 2, depth);
}

// Fails exactly when write_record fails; otherwise the parsed document has the members in the
// order they were written.
Result<Json> record_to_json(const FaceRecord& record) {
  VO_TRY_LET(text, write_record(record));
  return Json::parse(*text);
}

// decode::face throws on a missing member or a wrongly typed one; guarded turns that into an index
// JSON Error.
Result<FaceRecord> record_from_json(const Json& j) {
  return guarded([&] { return decode::face(JsonValue(j)); });
}

// The depth bound is kMaxJsonDepth. The base parser's message becomes the detail of the index JSON
// error.
Result<Json> parse_json_strict(std::string_view text) {
  auto doc = base::parse_json_strict(text, kMaxJsonDepth);
  if (!doc) return std::unexpected(Error::index_json(std::move(doc.error().message)));
  return std::move(*doc);
}

// The first failure, whether from parsing or from decoding, is what the caller gets.
Result<FaceRecord> read_record(std::string_view text) {
  VO_TRY_LET(j, parse_json_strict(text));
  return record_from_json(*j);
}

}  // namespace vo::fontcache
