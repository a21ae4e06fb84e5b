/*
 * Parses comma-separated feature and variation lists into tag settings and shapes UTF-8 text with
 * HarfBuzz for the preview. shape_text views the font bytes in a blob and opens the requested
 * face. It applies the requested axis values, clamped to each axis's range, and the requested
 * features, then cuts the text into runs of equal ICU bidi level and shapes each run in its own
 * buffer. With the glyphs it reports the characters the face does not map, the axis values it
 * clamped and the features neither layout table lists. Parsing and shaping do not depend on each
 * other: callers parse first and pass the settings in.
 */
#include "vo/preview/shaping.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>

#include "internal.h"
#include "vo/base/utf8.h"

namespace vo::preview {

namespace {

// Only spaces are stripped, so a tab left at an end then fails tag_of's printable test.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One to four printable ASCII characters, padded with spaces as OpenType stores short tags.
std::expected<std::string, std::string> tag_of(std::string_view s, std::string_view item) {
  // Errors quote the whole list item. "cv1" becomes "cv1 " and "liga" stays as it is, while "" and
  // "ligature" are refused. A space inside, as in "s s", is refused too, since 0x20 is below 0x21,
  // so only the padding below can hold spaces.
  if (s.empty() || s.size() > 4) return std::unexpected("\"" + std::string(item) + "\": a tag has one to four letters");
  for (const char c : s)
    if (c < 0x21 || c > 0x7E)
      return std::unexpected("\"" + std::string(item) + "\": a tag is made of printable ASCII letters");
  std::string tag(s);
  tag.resize(4, ' ');
  return tag;
}

// Calls f on each trimmed, comma-separated item and stops at the first error f returns. For
// example, "+liga, ss01=2" calls f("+liga") and then f("ss01=2").
template <class F>
std::expected<void, std::string> each_item(std::string_view list, F&& f) {
  while (true) {
    const auto comma = list.find(',');
    const std::string_view item = trim(list.substr(0, comma));
    // An empty list, an all-space list, "a,,b" and a trailing comma as in "a," are all refused
    // here.
    if (item.empty()) return std::unexpected(std::string("an empty item in the list"));
    if (auto r = f(item); !r) return r;
    if (comma == std::string_view::npos) return {};
    list.remove_prefix(comma + 1);
  }
}

// The tags come from tag_of, so they are always four characters long.
hb_tag_t hb_tag(const std::string& tag) { return hb_tag_from_string(tag.data(), static_cast<int>(tag.size())); }

std::string tag_text(hb_tag_t tag) {
  // hb_tag_to_string writes exactly four characters and no terminator, so the string is built with
  // an explicit length.
  char s[4];
  hb_tag_to_string(tag, s);
  return std::string(s, 4);
}

// Bidi levels of the characters (UBIDI_DEFAULT_LTR paragraphs, as the window lays them out).
std::vector<UBiDiLevel> bidi_levels(const std::u32string& text) {
  // The levels start at 0, so if ICU fails every character counts as left-to-right.
  std::vector<UBiDiLevel> levels(text.size(), 0);
  std::u16string u16;
  std::vector<std::int32_t> first_unit;
  first_unit.reserve(text.size());
  // Encodes the text as UTF-16 for ICU. first_unit keeps the index of each code point's first unit
  // so that a level maps back to it: U+1F600 at unit 3 takes units 3 and 4, and its level is read
  // at 3.
  for (const char32_t cp : text) {
    first_unit.push_back(static_cast<std::int32_t>(u16.size()));
    if (cp >= 0x10000) {
      u16.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
      u16.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      u16.push_back(static_cast<char16_t>(cp));
    }
  }
  // Once err holds a failure, each later ICU call here does nothing, so one check after the chain
  // is enough.
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(static_cast<std::int32_t>(u16.size()), 0, &err);
  if (U_SUCCESS(err))
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<std::int32_t>(u16.size()),
                  UBIDI_DEFAULT_LTR, nullptr, &err);
  const UBiDiLevel* lv = U_SUCCESS(err) ? ubidi_getLevels(bidi, &err) : nullptr;
  if (lv != nullptr && U_SUCCESS(err))
    for (std::size_t i = 0; i < text.size(); ++i) levels[i] = lv[first_unit[i]];
  // ubidi_openSized may return null on failure, so the close is guarded.
  if (bidi != nullptr) ubidi_close(bidi);
  return levels;
}

// One overload per HarfBuzz handle type lets a single deleter serve every Hb<T>.
struct HbDeleter {
  void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const { hb_font_destroy(p); }
  void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
};
template <class T>
using Hb = std::unique_ptr<T, HbDeleter>;

// Feature tags come in pages of 64. A full page means more may follow, so the next call starts at
// the offset past the tags read so far. Both GSUB and GPOS are searched.
bool has_feature(hb_face_t* face, hb_tag_t tag) {
  for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    // The table's feature list, whichever script or language system uses it.
    unsigned count = 0;
    hb_tag_t tags[64];
    unsigned offset = 0;
    do {
      count = 64;
      hb_ot_layout_table_get_feature_tags(face, table, offset, &count, tags);
      if (std::find(tags, tags + count, tag) != tags + count) return true;
      offset += count;
    } while (count == 64);
  }
  // The old kern table is applied by the shaper as the kern feature.
  if (tag == HB_TAG('k', 'e', 'r', 'n')) {
    const Hb<hb_blob_t> kern(hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n')));
    // A face without a kern table gives an empty blob, so a length of 0 means absent.
    return hb_blob_get_length(kern.get()) > 0;
  }
  return false;
}

}  // namespace

// "+liga" gives 1 and "-kern" gives 0. "ss01=2" gives 2, and a bare "liga" keeps the value a
// default FeatureSetting holds.
std::expected<std::vector<FeatureSetting>, std::string> parse_features(std::string_view list) {
  std::vector<FeatureSetting> out;
  auto done = each_item(list, [&](std::string_view item) -> std::expected<void, std::string> {
    FeatureSetting f;
    std::string_view name = item;
    if (name.front() == '+' || name.front() == '-') {
      f.value = name.front() == '+' ? 1 : 0;
      name.remove_prefix(1);
    }
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      // Tests item and not name, because the sign was already stripped from name above.
      if (item.front() == '+' || item.front() == '-')
        return std::unexpected("\"" + std::string(item) + "\": either a sign or a value, not both");
      const std::string_view value = trim(name.substr(eq + 1));
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), f.value);
      // A value must be whole and complete: "ss01=2.5" stops parsing at '.', so end falls short
      // and the item is refused.
      if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        return std::unexpected("\"" + std::string(item) + "\": the value is not a whole number");
      name = trim(name.substr(0, eq));
    }
    // A text range written in brackets, as in "liga[3:5]", is refused before the tag check.
    if (name.find_first_of("[]") != std::string_view::npos)
      return std::unexpected("\"" + std::string(item) + "\": ranges of the text are not supported");
    auto tag = tag_of(name, item);
    if (!tag) return std::unexpected(tag.error());
    f.tag = std::move(*tag);
    out.push_back(std::move(f));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

// Every item must be tag=value, with spaces allowed around both parts: "wdth = 87.5" gives wdth
// 87.5, while a bare "wght" is refused. Infinities and NaN that from_chars accepts are refused by
// the isfinite test.
std::expected<std::vector<AxisSetting>, std::string> parse_variations(std::string_view list) {
  std::vector<AxisSetting> out;
  auto done = each_item(list, [&](std::string_view item) -> std::expected<void, std::string> {
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) return std::unexpected("\"" + std::string(item) + "\": write it as tag=value");
    auto tag = tag_of(trim(item.substr(0, eq)), item);
    if (!tag) return std::unexpected(tag.error());
    const std::string_view value = trim(item.substr(eq + 1));
    AxisSetting a{std::move(*tag), 0};
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), a.value);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !std::isfinite(a.value))
      return std::unexpected("\"" + std::string(item) + "\": the value is not a number");
    out.push_back(std::move(a));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

std::expected<ShapeResult, std::string> shape_text(std::span<const std::uint8_t> bytes, unsigned face_index,
                                                   std::string_view text, const ShapeSettings& settings) {
  if (!base::is_valid_utf8(text)) return std::unexpected(std::string("the text is not valid UTF-8"));
  // Files above 2^31−1 bytes are refused before the length is narrowed for hb_blob_create.
  if (bytes.size() > 0x7FFFFFFFu) return std::unexpected(std::string("the font file is too large"));
  // In READONLY mode with no destroy callback, the blob views the caller's bytes, which outlive
  // every HarfBuzz object made here.
  const Hb<hb_blob_t> blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                          nullptr));
  const unsigned faces = hb_face_count(blob.get());
  // With no faces found, index 0 still passes and the glyph-count test below decides. With one
  // face, asking for face 2 gives "the file has 1 face; there is no face 2".
  if (face_index >= std::max(faces, 1u))
    return std::unexpected("the file has " + std::to_string(faces) + " face" + (faces == 1 ? "" : "s") +
                           "; there is no face " + std::to_string(face_index));
  const Hb<hb_face_t> face(hb_face_create(blob.get(), face_index));
  // A face HarfBuzz cannot parse reports no glyphs, so a glyph count of 0 refuses it here.
  if (hb_face_get_glyph_count(face.get()) == 0) return std::unexpected(std::string("the shaper cannot read this face"));
  const Hb<hb_font_t> font(hb_font_create(face.get()));

  ShapeResult out;
  out.units_per_em = hb_face_get_upem(face.get());

  std::vector<hb_variation_t> variations;
  for (const AxisSetting& a : settings.variations) {
    hb_ot_var_axis_info_t info{};
    // An unknown axis fails the whole call. The message lists every axis of the face, or says it
    // has none.
    if (!hb_ot_var_find_axis_info(face.get(), hb_tag(a.tag), &info)) {
      std::string axes;
      const unsigned n = hb_ot_var_get_axis_count(face.get());
      std::vector<hb_ot_var_axis_info_t> all(n);
      unsigned got = n;
      hb_ot_var_get_axis_infos(face.get(), 0, &got, all.data());
      for (unsigned i = 0; i < got; ++i) axes += (axes.empty() ? "" : ", ") + tag_text(all[i].tag);
      return std::unexpected("the face has no variation axis \"" + std::string(trim(a.tag)) + "\"" +
                             (axes.empty() ? std::string(" (it has none)") : " (its axes: " + axes + ")"));
    }
    // For a wght axis from 100 to 900, a value of 1000 is shaped at 900, and clamped gets the tag
    // as given together with 900.
    const float v = std::clamp(a.value, info.min_value, info.max_value);
    if (v != a.value) out.clamped.push_back({a.tag, v});
    variations.push_back({info.tag, v});
  }
  if (!variations.empty()) hb_font_set_variations(font.get(), variations.data(), static_cast<unsigned>(variations.size()));

  std::vector<hb_feature_t> features;
  for (const FeatureSetting& f : settings.features) {
    const hb_tag_t tag = hb_tag(f.tag);
    // Absent features are only reported. They are still passed to the shaper below.
    if (!has_feature(face.get(), tag)) out.absent.push_back(f);
    features.push_back({tag, f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  }

  const std::u32string chars = base::to_u32(text);
  for (const char32_t c : chars) {
    if (unchecked(c)) continue;
    hb_codepoint_t glyph = 0;
    // Glyph 0 is .notdef, so mapping a character to it counts as missing.
    if (!hb_font_get_nominal_glyph(font.get(), checked_as(c), &glyph) || glyph == 0) out.missing.push_back(c);
  }
  // Each missing character is listed once, in code point order.
  std::sort(out.missing.begin(), out.missing.end());
  out.missing.erase(std::unique(out.missing.begin(), out.missing.end()), out.missing.end());

  const auto levels = bidi_levels(chars);
  // With no language given, the buffer is left to guess one.
  const hb_language_t language =
      settings.language.empty() ? HB_LANGUAGE_INVALID
                                : hb_language_from_string(settings.language.data(), static_cast<int>(settings.language.size()));
  // A run is a maximal stretch of equal level. Levels 0 0 1 1 0 give the runs [0,2), [2,4) and
  // [4,5), and odd levels are right-to-left.
  for (std::size_t start = 0; start < chars.size();) {
    std::size_t end = start + 1;
    while (end < chars.size() && levels[end] == levels[start]) ++end;
    ShapedRun run;
    run.start = static_cast<std::uint32_t>(start);
    run.end = static_cast<std::uint32_t>(end);
    run.rtl = (levels[start] & 1) != 0;
    const Hb<hb_buffer_t> buf(hb_buffer_create());
    // Each buffer is given the whole text but only the run's items, so shaping sees the characters
    // around the run. Cluster values are indices into chars, so start, end and clusters share one
    // scale.
    hb_buffer_add_utf32(buf.get(), reinterpret_cast<const std::uint32_t*>(chars.data()), static_cast<int>(chars.size()),
                        static_cast<unsigned>(start), static_cast<int>(end - start));
    hb_buffer_set_direction(buf.get(), run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (language != HB_LANGUAGE_INVALID) hb_buffer_set_language(buf.get(), language);
    // Direction is already set, so only the script, and the language when none was given, are
    // guessed from the run's characters.
    hb_buffer_guess_segment_properties(buf.get());
    hb_shape(font.get(), buf.get(), features.data(), static_cast<unsigned>(features.size()));
    // Reports the script HarfBuzz used, as a four-letter ISO 15924 tag.
    run.script = tag_text(hb_script_to_iso15924_tag(hb_buffer_get_script(buf.get())));
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf.get(), &n);
    // The info and position arrays have the same length, so n is the same for both.
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf.get(), &n);
    run.glyphs.reserve(n);
    for (unsigned i = 0; i < n; ++i)
      run.glyphs.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].y_advance, pos[i].x_offset,
                            pos[i].y_offset});
    out.runs.push_back(std::move(run));
    start = end;
  }
  return out;
}

}  // namespace vo::preview
