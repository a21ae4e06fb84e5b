// The table against HarfBuzz's own command-line shaper: for real Arabic-script fonts and the
// face built here, every form, mark, ligature and digit state is worked out again from what
// `hb-shape` prints for the same text, language and features, and must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/temp_folder.h"
#include "built_face.h"
#include "vo/arabic/inspector.h"
#include "vo/base/utf8.h"

namespace {

namespace fs = std::filesystem;
using namespace vo::arabic;

// One glyph as hb-shape prints it: glyph id, cluster (the index of the cluster's first character),
// and the x and y offsets, which are 0 when not printed.
struct OGlyph {
  std::uint32_t id, cluster;
  std::int32_t dx, dy;
};
using Line = std::vector<OGlyph>;  // typing order

// One hb-shape run over many texts (one per line of its input): right to left, Arabic script,
// per-character clusters, the given language and features, in a C locale.
std::vector<Line> hb_shape(const fs::path& font, const fs::path& work, const std::vector<std::u32string>& texts,
                           const std::string& language, const std::string& features = "") {
  // All texts go into one file, one per line, so a single hb-shape process shapes all of them and
  // prints one output line per input line.
  const fs::path input = work / "input.txt";
  {
    std::ofstream f(input, std::ios::binary);
    for (const auto& t : texts) f << vo::base::to_utf8(t) << '\n';
  }
  std::string cmd = "LC_ALL=C hb-shape --no-glyph-names --cluster-level=1 --direction=rtl --script=arab";
  if (!language.empty()) cmd += " --language=" + language;
  if (!features.empty()) cmd += " --features=" + features;
  cmd += " '" + font.string() + "' < '" + input.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<Line> out;
  // If the process cannot start, the result is empty, and the callers' size assertions then fail.
  if (!p) return out;
  // Matches "id=cluster@dx,dy+advance". The offset group is optional, and its absence is read as
  // zero offsets.
  static const std::regex glyph(R"((\d+)=(\d+)(?:@(-?\d+),(-?\d+))?\+(-?\d+))");
  char buf[8192];
  while (std::fgets(buf, sizeof buf, p)) {
    const std::string s(buf);
    Line line;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), glyph); it != std::sregex_iterator(); ++it) {
      const auto& m = *it;
      // Each glyph is prepended, which reverses the printed order into typing order.
      line.insert(line.begin(), OGlyph{static_cast<std::uint32_t>(std::stoul(m[1])),
                                       static_cast<std::uint32_t>(std::stoul(m[2])),
                                       m[3].matched ? std::stoi(m[3]) : 0, m[4].matched ? std::stoi(m[4]) : 0});
    }
    out.push_back(std::move(line));
  }
  pclose(p);
  return out;
}

// The first glyph, in typing order, of the cluster holding character `index`.
const OGlyph* at(const Line& line, std::uint32_t index) {
  // Takes the largest cluster value not above index, which is the cluster holding that character.
  // With clusters 0, 1, 1, 3 and index 2 it picks 1. The result is null when no glyph carries the
  // chosen cluster, for example on an empty line.
  std::uint32_t c = 0;
  for (const OGlyph& g : line)
    if (g.cluster <= index && g.cluster >= c) c = g.cluster;
  for (const OGlyph& g : line)
    if (g.cluster == c) return &g;
  return nullptr;
}

std::uint32_t cluster_at(const Line& line, std::uint32_t index) {
  const OGlyph* g = at(line, index);
  // Gives 0 when the line has no glyph for the index.
  return g ? g->cluster : 0;
}

// Forces a form by putting a joiner on each joining side. A medial letter becomes joiner, letter,
// joiner, with the letter at index 1.
std::u32string context(char32_t c, Form f, char32_t joiner) {
  switch (f) {
    case Form::Isolated: return {c};
    case Form::Final: return {joiner, c};
    case Form::Medial: return {joiner, c, joiner};
    case Form::Initial: return {c, joiner};
  }
  return {c};
}
// Gives the letter's position in the text from context: 1 after a leading joiner, else 0.
std::uint32_t index_in(Form f) { return f == Form::Final || f == Form::Medial ? 1 : 0; }

// Reads the big-endian table count at offset 4 and compares the tag of each 16-byte record from
// offset 12, stopping at the end of the file.
bool has_table(const std::vector<std::uint8_t>& font, std::string_view tag) {
  if (font.size() < 12) return false;
  const auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(font[at] << 8 | font[at + 1]); };
  for (std::size_t i = 0, n = u16(4); i < n && 12 + 16 * i + 4 <= font.size(); ++i)
    if (std::string_view(reinterpret_cast<const char*>(&font[12 + 16 * i]), 4) == tag) return true;
  return false;
}

struct OracleFont {
  const char* name;
  std::string path;  // empty: the face built in the test
};

class Oracle : public testing::TestWithParam<OracleFont> {};

TEST_P(Oracle, StatesAgreeWithHbShape) {
  vo::test::TempDir work("vo-arabic-oracle");
  fs::path font = GetParam().path;
  std::vector<std::uint8_t> bytes;
  // hb-shape reads fonts from a path, so the built face is written into the temporary folder.
  if (font.empty()) {
    bytes = test::built_face();
    font = work.path() / "built.ttf";
    std::ofstream(font, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  } else {
    if (!fs::exists(font)) GTEST_SKIP() << "font package not installed: " << font;
    std::ifstream f(font, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), {});
  }
  auto table = build_table(bytes, 0);
  ASSERT_TRUE(table) << table.error().message();
  ASSERT_FALSE(table->languages.empty());
  // Uses the same joiner the table used to force forms, so both sides shape identical texts.
  const char32_t joiner = table->joins_with_tatweel ? 0x0640 : 0x200D;
  const bool gpos = has_table(bytes, "GPOS");
  // The table's mark positioning flag must equal whether the font has GPOS.
  EXPECT_EQ(table->mark_positioning, gpos);
  std::size_t checked = 0;

  for (const LanguageTable& lang : table->languages) {
    SCOPED_TRACE(lang.code);
    // Letters: isolated first, then each joining form against it.
    std::vector<std::u32string> texts;
    // Texts are built in the same letter-and-form order used below, so k walks the output lines in
    // step.
    for (const Letter& l : lang.letters)
      for (const FormCell& f : l.forms) texts.push_back(context(l.code_point, f.form, joiner));
    const auto lines = hb_shape(font, work.path(), texts, lang.code);
    ASSERT_EQ(lines.size(), texts.size());
    std::size_t k = 0;
    for (const Letter& l : lang.letters) {
      std::uint32_t isolated = 0;
      for (const FormCell& f : l.forms) {
        // Glyph id 0, or no glyph at all, means the form is Missing.
        const OGlyph* g = at(lines[k++], index_in(f.form));
        const std::uint32_t id = g ? g->id : 0;
        if (f.form == Form::Isolated) isolated = id;
        // A joining form that shapes to the isolated glyph is Reused. This relies on the isolated
        // form being checked first. In the built face, medial beh gives the isolated beh glyph.
        const FormState want = id == 0                                        ? FormState::Missing
                               : f.form != Form::Isolated && id == isolated ? FormState::Reused
                                                                              : FormState::Present;
        EXPECT_EQ(f.glyph, id) << vo::base::to_utf8(l.code_point) << ' ' << to_string(f.form);
        EXPECT_EQ(f.state, want) << vo::base::to_utf8(l.code_point) << ' ' << to_string(f.form);
        ++checked;
      }
    }
    // Marks: each placement, its offsets, and attached only where the face has GPOS.
    texts.clear();
    for (const Mark& m : lang.marks)
      for (const MarkPlacement& p : m.placements) {
        auto t = context(p.base, p.form, joiner);
        // The mark goes directly after its base letter. A final context of joiner and beh becomes
        // joiner, beh, mark, with the mark at index 2.
        t.insert(t.begin() + index_in(p.form) + 1, m.code_point);
        texts.push_back(t);
      }
    const auto mark_lines = hb_shape(font, work.path(), texts, lang.code);
    ASSERT_EQ(mark_lines.size(), texts.size());
    k = 0;
    for (const Mark& m : lang.marks)
      for (const MarkPlacement& p : m.placements) {
        const OGlyph* g = at(mark_lines[k++], index_in(p.form) + 1);
        ASSERT_NE(g, nullptr);
        // Without GPOS, nonzero offsets come only from the shaper's own fallback, so they count as
        // NotPositioned rather than Attached.
        const MarkState want = g->id == 0                          ? MarkState::Missing
                               : gpos && (g->dx != 0 || g->dy != 0) ? MarkState::Attached
                                                                    : MarkState::NotPositioned;
        EXPECT_EQ(p.state, want) << vo::base::to_utf8(m.code_point) << " on " << vo::base::to_utf8(p.base) << ' '
                                 << to_string(p.form);
        EXPECT_EQ(p.x_offset, g->dx);
        EXPECT_EQ(p.y_offset, g->dy);
        ++checked;
      }
    // Digits under the language system and under none.
    texts.clear();
    // Each digit is shaped once under the language, giving local_glyph, and once under no
    // language, giving glyph.
    for (const auto* set : {&lang.arabic_indic, &lang.extended})
      for (const Digit& d : *set) texts.push_back({d.code_point});
    const auto local = hb_shape(font, work.path(), texts, lang.code);
    const auto plain = hb_shape(font, work.path(), texts, "");
    ASSERT_EQ(local.size(), texts.size());
    ASSERT_EQ(plain.size(), texts.size());
    k = 0;
    for (const auto* set : {&lang.arabic_indic, &lang.extended})
      for (const Digit& d : *set) {
        EXPECT_EQ(d.local_glyph, at(local[k], 0)->id) << vo::base::to_utf8(d.code_point);
        EXPECT_EQ(d.glyph, at(plain[k], 0)->id) << vo::base::to_utf8(d.code_point);
        ++k;
        ++checked;
      }
  }

  // Lam-alef and Allah: one cluster by default, and apart without rlig when by_rlig.
  std::vector<std::u32string> texts;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  std::vector<const Ligature*> ligatures;
  for (const Ligature& l : table->lam_alef) ligatures.push_back(&l);
  ligatures.push_back(&table->allah);
  for (const Ligature* l : ligatures) {
    std::u32string t = l->text;
    // A two-character text's span starts at 0; a longer one's starts at 1. The span always ends at
    // the last character.
    std::uint32_t first = l->text.size() == 2 ? 0 : 1, last = static_cast<std::uint32_t>(l->text.size()) - 1;
    // A final-context ligature gets a leading joiner, which shifts both ends of the span by 1.
    if (l->context == Form::Final) {
      t.insert(t.begin(), joiner);
      ++first;
      ++last;
    }
    texts.push_back(t);
    spans.push_back({first, last});
  }
  // The same text with beh in the last letter's place and nothing after it.
  std::vector<std::u32string> before_beh;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The text is cut after the span and its last letter is replaced with beh. If the first
    // letter's glyph still changes there, the shape is a contextual form rather than a ligature.
    std::u32string t = texts[i].substr(0, spans[i].second + 1);
    t.back() = 0x0628;
    before_beh.push_back(t);
  }
  const auto with = hb_shape(font, work.path(), texts, "");
  // "-rlig" turns off required ligatures. by_rlig must hold exactly when the text joins with rlig
  // and comes apart without it.
  const auto without = hb_shape(font, work.path(), texts, "", "-rlig");
  const auto beh = hb_shape(font, work.path(), before_beh, "");
  ASSERT_EQ(with.size(), texts.size());
  ASSERT_EQ(without.size(), texts.size());
  ASSERT_EQ(beh.size(), texts.size());
  for (std::size_t i = 0; i < ligatures.size(); ++i) {
    // Joined means no notdef glyph appears and the span's first and last characters fall in one
    // cluster.
    const auto joined = [&](const Line& line) {
      for (const OGlyph& g : line)
        if (g.id == 0) return false;
      return cluster_at(line, spans[i].first) == cluster_at(line, spans[i].second);
    };
    EXPECT_EQ(ligatures[i]->ligates, joined(with[i])) << vo::base::to_utf8(texts[i]);
    EXPECT_EQ(ligatures[i]->by_rlig, joined(with[i]) && !joined(without[i])) << vo::base::to_utf8(texts[i]);
    const std::uint32_t first = at(with[i], spans[i].first)->id;
    // A ligature counts as contextual when it does not join, its first glyph exists, and that
    // glyph differs before beh.
    EXPECT_EQ(ligatures[i]->contextual, !joined(with[i]) && first != 0 && at(beh[i], spans[i].first)->id != first)
        << vo::base::to_utf8(texts[i]);
    ++checked;
  }
  // Makes a run in which no state was actually compared fail instead of passing.
  EXPECT_GT(checked, 0u);
}

// Installed fonts are skipped when absent. The entry with an empty path tests the face built here,
// and each test is named after its font's name.
INSTANTIATE_TEST_SUITE_P(
    Fonts, Oracle,
    testing::Values(OracleFont{"Amiri", "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf"},
                    OracleFont{"NotoNaskhArabic", "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"},
                    OracleFont{"NotoNastaliqUrdu", "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf"},
                    OracleFont{"Scheherazade", "/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf"},
                    OracleFont{"KacstOne", "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf"},
                    OracleFont{"DejaVuSansMono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
                    OracleFont{"BuiltNoMedialNoGpos", ""}),
    [](const testing::TestParamInfo<OracleFont>& i) { return std::string(i.param.name); });

}  // namespace
