/*
 * Decodes a face record through a cursor template V, so one body of code serves both a parsed JSON
 * document and the cache's token stream. face() walks the top-level object in the writer's member
 * order. It hands nested parts to names, tables, scripts, languages, face_id and cmap_kind, each
 * of which takes its cursor by value and returns a finished model value. names() reads its three
 * parts in full, then checks every string index and the running byte total, and only then copies
 * strings. Every rejection goes through the cursor's fail(). failing_as in languages() gives all
 * of a row's failures one message.
 */
#pragma once
// The one reader of a face record, written once over a value cursor. Two cursors walk it:
// JsonValue over a parsed document (any key order, unknown keys ignored, failures named), and
// the cache's token cursor over text in the layout the writer produces (keys in order, the
// cache's own limits counted as it goes, any failure a quiet decline). The decoder reads the
// members in the writer's order, which both cursors accept.
//
// A cursor V gives: fail(message); integer<T>(), real(), boolean(), string(), text(scratch),
// null(), is_array(), is_string(), spelling(parse, variants); each(read), list<T>(read) and
// known_size() (0 when not known before reading) for arrays; tuple(min, max, what) with next(),
// more(), end(); object(what) with req(key), maybe(key) (absent: none), opt(key) (absent or
// null: none), end(); single_member(what) with key(), value(), end(); failing_as(message,
// read), under which any failure has that message; and the cache's name hooks name_rows(n),
// name_bytes(face_total) and names_read(face_total).
//
// Sections: names · tables and coverage · identity and character map · the face
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/base/utf8.h"
#include "vo/fontcache/names_wire.h"
#include "vo/fontindex/model.h"
#include "vo/fonts/styles.h"

namespace vo::fontcache::decode {

using namespace vo::fontindex;

// Each list is passed with its enum's parse function to spelling(); cmap_kind also puts its list
// into its own failure messages.
inline constexpr std::string_view kFormatVariants = "`Ttf`, `OtfCff`, `OtfCff2`, `Ttc`, `Otc`";
inline constexpr std::string_view kCmapVariants = "`Unicode`, `Symbol`, `LegacyCodepage`";
inline constexpr std::string_view kSlopeVariants = "`Upright`, `Italic`, `Oblique`";
inline constexpr std::string_view kEmbeddingVariants =
    "`Installable`, `Restricted`, `PreviewPrint`, `Editable`, `Unknown`";
inline constexpr std::string_view kColorVariants = "`ColrV0`, `ColrV1`, `Svg`, `Cbdt`, `Sbix`";
inline constexpr std::string_view kVerdictVariants = "`Ready`, `MissingFeatures`";
inline constexpr std::string_view kStyleVariants =
    "`naskh`, `kufi`, `thuluth`, `diwani`, `ruqah`, `nastaliq`, `maghribi`, `modern`, `other`";
inline constexpr std::string_view kGradeVariants = "`Full`, `Partial`, `None`";

// ---- names --------------------------------------------------------------------------------------

template <typename T, typename V, typename F>
std::optional<T> optional_of(std::optional<V> v, F&& read) {
  // Reads a member only when the cursor found it; under opt() an explicit null also comes back as
  // no value.
  if (!v) return std::nullopt;
  return read(*v);
}

// {"strings": [...], "fields": [19 indices or null], "localized": [[lang, id, value], ...]}, or
// the same three as an array. Every reference is checked and its bytes counted before
// anything is copied, so a few long strings referenced many times cannot multiply in memory.
template <typename V>
Names names(V v) {
  // A deque keeps earlier strings at fixed addresses as more are added, so the views in table stay
  // valid; a vector could move them while growing.
  std::deque<std::string> decoded;  // strings with escapes; the rest are read in place
  std::string scratch;
  auto in_place = [&](V& s) {
    const std::string_view t = s.text(scratch);
    // If text() returned a view outside scratch, the string had no escapes and is kept as that
    // view. Otherwise scratch holds the decoded copy, which is moved into decoded, and decoded
    // owns it for the rest of the call.
    if (t.data() != scratch.data()) return t;
    return std::string_view(decoded.emplace_back(std::move(scratch)));
  };
  // Localized rows hold only indices until every reference has been checked.
  struct Triple {
    std::uint32_t lang;
    std::uint16_t id;
    std::uint32_t value;
  };
  std::vector<std::string_view> table;
  std::vector<std::optional<std::uint32_t>> fields;
  std::vector<Triple> triples;
  // The three parts are read one after the other: the token cursor must meet them in order.
  auto read_strings = [&](V strings) { table = strings.template list<std::string_view>(in_place); };
  auto read_fields = [&](V f) {
    fields = f.template list<std::optional<std::uint32_t>>([](V& x) -> std::optional<std::uint32_t> {
      if (x.null()) return std::nullopt;
      return x.template integer<std::uint32_t>();
    });
  };
  auto read_localized = [&](V localized) {
    // known_size() is 0 for the token cursor, so the size test fires early only for a parsed
    // array. fields must already hold exactly kFieldCount entries, which also keeps the later
    // fields[i] reads in range.
    if (localized.known_size() > kMaxLocalizedNames || fields.size() != Names::kFieldCount)
      v.fail("name record count");
    std::size_t rows = 0;
    triples = localized.template list<Triple>([&](V& row) {
      // Counts rows as they are read, which covers cursors that could not give a size in advance.
      if (++rows > kMaxLocalizedNames) v.fail("name record count");
      v.name_rows(rows);
      auto t = row.tuple(3, 3, "an array of 3 elements");
      const auto lang = t.next().template integer<std::uint32_t>();
      const auto id = t.next().template integer<std::uint16_t>();
      const auto value = t.next().template integer<std::uint32_t>();
      t.end();
      return Triple{lang, id, value};
    });
  };
  // Names may come as an object or as a bare three-element array in the same order.
  if (v.is_array()) {
    auto t = v.tuple(3, 3, "names as an array of 3 elements");
    read_strings(t.next());
    read_fields(t.next());
    read_localized(t.next());
    t.end();
  } else {
    auto o = v.object("a names");
    read_strings(o.req("strings"));
    read_fields(o.req("fields"));
    read_localized(o.req("localized"));
    o.end();
  }

  std::uint64_t total = 0;
  // Each reference adds its string's length again, so a 1000-byte string named by 5 fields counts
  // 5000 bytes, and the total must stay within kMaxDecodedNameBytes.
  auto ref = [&](std::uint32_t index) {
    if (index >= table.size()) v.fail("name string index");
    total += table[index].size();
    if (total > kMaxDecodedNameBytes) v.fail("decoded name byte limit");
    v.name_bytes(total);
  };
  for (const auto& f : fields)
    if (f) ref(*f);
  for (const auto& t : triples) {
    ref(t.lang);
    ref(t.value);
  }
  // Every reference is valid and bounded by this point; only after this are strings copied out of
  // the table.
  v.names_read(total);
  Names out;
  auto slots = out.fields();
  for (std::size_t i = 0; i < Names::kFieldCount; ++i)
    if (fields[i]) *slots[i] = std::string(table[*fields[i]]);
  out.localized.reserve(triples.size());
  for (const auto& t : triples)
    out.localized.push_back({std::string(table[t.lang]), t.id, std::string(table[t.value])});
  return out;
}

// [[tag, checksum, offset, length], ...]
template <typename V>
// ---- tables and coverage ------------------------------------------------------------------------

std::vector<Table> tables(V v) {
  return v.template list<Table>([](V& row) {
    // Rows of any other length are rejected before any element is read.
    auto t = row.tuple(4, 4, "an array of 4 elements");
    Table out;
    out.tag = t.next().string();
    out.checksum = t.next().template integer<std::uint32_t>();
    out.offset = t.next().template integer<std::uint32_t>();
    out.length = t.next().template integer<std::uint32_t>();
    t.end();
    return out;
  });
}

// [[script, covered, total, grade], ...]
template <typename V>
std::vector<ScriptCoverage> scripts(V v) {
  return v.template list<ScriptCoverage>([](V& row) {
    auto t = row.tuple(4, 4, "an array of 4 elements");
    ScriptCoverage out;
    out.script = t.next().string();
    out.covered = t.next().template integer<std::uint32_t>();
    out.total = t.next().template integer<std::uint32_t>();
    out.grade = t.next().spelling(grade_from_string, kGradeVariants);
    t.end();
    return out;
  });
}

// [[code, "Full"|"None"] or [code, "Partial", [up to 32 one-character strings]], ...]
template <typename V>
std::vector<LanguageSupport> languages(V v) {
  return v.template list<LanguageSupport>([&](V& row) {
    LanguageSupport l;
    bool partial_shape = false;
    // Every failure inside this read is reported under the single row message: a wrong length, a
    // bad code, an unknown grade or a bad character.
    row.failing_as("a language row of [code, grade] or [code, \"Partial\", missing] expected", [&] {
      auto t = row.tuple(2, 3, "an array of 2 or 3 elements");
      l.code = t.next().string();
      l.grade = t.next().spelling(grade_from_string, kGradeVariants);
      // A third element marks the Partial shape; whether it fits the grade is checked after
      // reading.
      partial_shape = t.more();
      if (partial_shape) {
        std::string scratch;
        l.missing = t.next().template list<char32_t>([&](V& c) {
          const std::string_view s = c.text(scratch);
          const auto d = vo::base::decode_utf8(s);
          // Each element must decode to exactly one code point using all of its bytes. "ab"
          // decodes one character of length 1 against 2 bytes and fails, and so does the empty
          // string.
          if (s.empty() || d.len != s.size()) c.fail("one character expected");
          return d.cp;
        });
      }
      t.end();
    });
    // Fails both ways: a Partial row without its list, or a Full or None row with one. The list is
    // also held to kMaxMissingChars.
    if (partial_shape != (l.grade == Grade::Partial) || l.missing.size() > kMaxMissingChars)
      v.fail("invalid language coverage row");
    return l;
  });
}

template <typename V>
// ---- identity and character map -----------------------------------------------------------------

FaceId face_id(V v) {
  auto o = v.object("an id");
  FaceId id;
  std::size_t bytes = 0;
  V digest = o.req("sha256");
  // A known length other than the digest's size fails before any byte is read. The token cursor
  // reports 0 and relies on the counting below.
  const std::size_t known = digest.known_size();
  if (known != 0 && known != id.sha256.size())
    v.fail("a digest of 32 bytes expected, found " + std::to_string(known));
  digest.each([&](V& b) {
    // Stops at the first extra byte instead of reading the whole array.
    if (bytes == id.sha256.size()) v.fail("a digest of 32 bytes expected");
    id.sha256[bytes++] = b.template integer<std::uint8_t>();
  });
  // Catches short digests: 31 elements report "found 31".
  if (bytes != id.sha256.size()) v.fail("a digest of 32 bytes expected, found " + std::to_string(bytes));
  id.index = o.req("index").template integer<std::uint32_t>();
  o.end();
  return id;
}

// "Unicode", "Symbol" or {"LegacyCodepage": n}.
template <typename V>
CmapKind cmap_kind(V v) {
  // The unit variants are bare strings; LegacyCodepage carries a number, so it must be an object.
  if (v.is_string()) {
    std::string scratch;
    const std::string_view s = v.text(scratch);
    if (s == "Unicode") return CmapKind::unicode();
    if (s == "Symbol") return CmapKind::symbol();
    if (s == "LegacyCodepage") v.fail("`LegacyCodepage` without its code page");
    v.fail("one of " + std::string(kCmapVariants) + " expected, found `" + std::string(s) + "`");
  }
  // Example: {"LegacyCodepage": 7} gives legacy_codepage(7). An object with any other key, or with
  // more than one member, fails.
  auto m = v.single_member("a character-map kind");
  if (m.key() != "LegacyCodepage")
    v.fail("one of " + std::string(kCmapVariants) + " expected, found `" + std::string(m.key()) + "`");
  const CmapKind kind = CmapKind::legacy_codepage(m.value().template integer<std::uint16_t>());
  m.end();
  return kind;
}

template <typename V>
// ---- the face -----------------------------------------------------------------------------------

FaceRecord face(V v) {
  auto o = v.object("a face record");
  FaceRecord r;
  // Members are read in the writer's order, which the token cursor requires; JsonValue finds them
  // by key regardless of order.
  r.id = face_id(o.req("id"));
  r.path = o.req("path").string();
  r.format = o.req("format").spelling(font_format_from_string, kFormatVariants);
  // With maybe(), an absent key leaves r's default kind, while a present null is passed on to
  // cmap_kind.
  if (auto k = o.maybe("cmap_kind")) r.cmap_kind = cmap_kind(*k);
  r.names = names(o.req("names"));
  r.weight = o.req("weight").template integer<std::uint16_t>();
  r.width = o.req("width").template integer<std::uint16_t>();
  r.slope = o.req("slope").spelling(slope_from_string, kSlopeVariants);
  // Helpers for members that opt() may return empty: absent and null both give no value.
  auto opt_string = [](std::optional<V> s) { return optional_of<std::string>(s, [](V& x) { return x.string(); }); };
  auto opt_i16 = [](std::optional<V> s) {
    return optional_of<std::int16_t>(s, [](V& x) { return x.template integer<std::int16_t>(); });
  };
  auto opt_u16 = [](std::optional<V> s) {
    return optional_of<std::uint16_t>(s, [](V& x) { return x.template integer<std::uint16_t>(); });
  };
  r.axes = o.req("axes").template list<Axis>([&](V& a) {
    auto ao = a.object("an axis");
    Axis out;
    out.tag = ao.req("tag").string();
    out.min = ao.req("min").real();
    out.default_ = ao.req("default").real();
    out.max = ao.req("max").real();
    out.name = opt_string(ao.opt("name"));
    ao.end();
    return out;
  });
  r.instances = o.req("instances").template list<Instance>([&](V& i) {
    auto io = i.object("an instance");
    Instance out;
    out.name = opt_string(io.opt("name"));
    out.postscript = opt_string(io.opt("postscript"));
    out.coordinates = io.req("coordinates").template list<float>([](V& c) { return c.real(); });
    io.end();
    return out;
  });
  {
    auto m = o.req("metrics").object("a metrics");
    r.metrics.upm = m.req("upm").template integer<std::uint16_t>();
    r.metrics.ascender = m.req("ascender").template integer<std::int16_t>();
    r.metrics.descender = m.req("descender").template integer<std::int16_t>();
    r.metrics.line_gap = m.req("line_gap").template integer<std::int16_t>();
    r.metrics.x_height = opt_i16(m.opt("x_height"));
    r.metrics.cap_height = opt_i16(m.opt("cap_height"));
    m.end();
  }
  // preview_metrics, arabic and arabic_style are optional as a whole, but inside them a missing
  // required key still fails.
  r.preview_metrics = optional_of<PreviewMetrics>(o.opt("preview_metrics"), [&](V& pv) {
    auto p = pv.object("a preview-metrics");
    PreviewMetrics out;
    out.hhea_ascender = p.req("hhea_ascender").template integer<std::int16_t>();
    out.hhea_descender = p.req("hhea_descender").template integer<std::int16_t>();
    out.typo_ascender = opt_i16(p.opt("typo_ascender"));
    out.typo_descender = opt_i16(p.opt("typo_descender"));
    out.win_ascent = opt_u16(p.opt("win_ascent"));
    out.win_descent = opt_u16(p.opt("win_descent"));
    out.latin_body = opt_u16(p.opt("latin_body"));
    out.arabic_body = opt_u16(p.opt("arabic_body"));
    p.end();
    return out;
  });
  {
    auto f = o.req("fs_type").object("an fs_type");
    r.fs_type.raw = f.req("raw").template integer<std::uint16_t>();
    r.fs_type.embedding = f.req("embedding").spelling(embedding_from_string, kEmbeddingVariants);
    r.fs_type.no_subsetting = f.req("no_subsetting").boolean();
    r.fs_type.bitmap_only = f.req("bitmap_only").boolean();
    f.end();
  }
  r.glyph_count = o.req("glyph_count").template integer<std::uint32_t>();
  r.tables = tables(o.req("tables"));
  {
    auto f = o.req("features").object("a features");
    auto strings = [](V s) { return s.template list<std::string>([](V& x) { return x.string(); }); };
    // The feature names list may be absent, which leaves r.features.names at its default; gsub and
    // gpos are required.
    if (auto names = f.maybe("names")) {
      r.features.names = names->template list<FeatureName>([](V& n) {
        auto no = n.object("a feature name");
        FeatureName out;
        out.tag = no.req("tag").string();
        out.name_id = no.req("name_id").template integer<std::uint16_t>();
        no.end();
        return out;
      });
    }
    r.features.gsub = strings(f.req("gsub"));
    r.features.gpos = strings(f.req("gpos"));
    f.end();
  }
  r.color = o.req("color").template list<ColorTech>(
      [](V& c) { return c.spelling(color_tech_from_string, kColorVariants); });
  r.hinted = o.req("hinted").boolean();
  r.scripts = scripts(o.req("scripts"));
  r.languages = languages(o.req("languages"));
  r.arabic = optional_of<ArabicReadiness>(o.opt("arabic"), [](V& av) {
    auto a = av.object("an arabic_readiness");
    ArabicReadiness out;
    out.joining = a.req("joining").boolean();
    out.rlig = a.req("rlig").boolean();
    out.mark = a.req("mark").boolean();
    out.init_medi_fina = a.req("init_medi_fina").boolean();
    out.verdict = a.req("verdict").spelling(arabic_verdict_from_string, kVerdictVariants);
    a.end();
    return out;
  });
  r.arabic_style = optional_of<ArabicStyle>(
      o.opt("arabic_style"), [](V& s) { return s.spelling(vo::fonts::arabic_style_from_string, kStyleVariants); });
  r.file_size = o.req("file_size").template integer<std::uint64_t>();
  r.created = o.req("created").template integer<std::int64_t>();
  r.modified = o.req("modified").template integer<std::int64_t>();
  // Closes the object on the cursor; with JsonValue this does nothing, so extra keys pass.
  o.end();
  return r;
}

}  // namespace vo::fontcache::decode
