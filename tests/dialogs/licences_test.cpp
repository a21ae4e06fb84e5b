/*
 * Checks the list of licence documents shown in the licences dialog. It confirms that each shipped
 * component is present with a recognisable text and that no title repeats. It checks that the
 * compiled texts equal the files under data/licences. It also checks how the documents are joined
 * for the clipboard and the range of heights the scroll area takes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "vo/data/embedded.h"
#include "vo/dialogs/licences.h"

namespace vo::dialogs {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LicencesTest, EveryShippedComponentHasItsText) {
  const auto docs = shipped_licences();
  // What the program links or carries, each with a word its licence text must contain.
  const struct {
    const char* title_part;
    const char* text_part;
  } expected[] = {
      {"Dear ImGui", "Omar Cornut"},      {"GLFW", "Camilla"},
      {"HarfBuzz", "HarfBuzz"},           {"FreeType", "FreeType"},
      {"ICU", "Unicode"},                 {"nlohmann/json", "Niels Lohmann"},
      {"OpenSSL", "Apache License"},      {"libpng", "PNG Reference Library"},
      {"Noto Naskh Arabic", "SIL OPEN FONT LICENSE"},
      {"DejaVu", "Bitstream"},            {"Unicode Character Database", "Unicode"},
      {"Unicode CLDR", "UNICODE LICENSE V3"},
  };
  // Each title part must match at least one title, and every matching document must contain the
  // text part.
  for (const auto& e : expected) {
    bool found = false;
    for (const LicenceDoc& d : docs) {
      if (d.title.find(e.title_part) == std::string_view::npos) continue;
      found = true;
      EXPECT_NE(d.text.find(e.text_part), std::string_view::npos) << d.title;
    }
    EXPECT_TRUE(found) << e.title_part;
  }
  std::set<std::string_view> titles;
  for (const LicenceDoc& d : docs) {
    // insert returns false in .second for a title already seen.
    EXPECT_TRUE(titles.insert(d.title).second) << "twice: " << d.title;
    EXPECT_GT(d.text.size(), 200u) << d.title;
  }
  EXPECT_EQ(docs.size(), titles.size());
}

TEST(LicencesTest, CompiledTextsMatchTheDataFolder) {
  // Catches a data/licences edit without running tools/gen-licences.
  const struct {
    const char* file;
    const char* title_part;
  } files[] = {{"imgui.txt", "Dear ImGui"},  {"glfw.txt", "GLFW"},
               {"harfbuzz.txt", "HarfBuzz"}, {"freetype.txt", "FreeType"},
               {"icu.txt", "ICU"},           {"nlohmann-json.txt", "nlohmann"},
               {"openssl.txt", "OpenSSL"},   {"libpng.txt", "libpng"}};
  for (const auto& f : files) {
    const std::string on_disk = read_file(std::string(VO_SOURCE_DIR) + "/data/licences/" + f.file);
    ASSERT_FALSE(on_disk.empty()) << f.file;
    bool found = false;
    for (const LicenceDoc& d : shipped_licences()) {
      // find must return 0, so the title has to begin with the part, not merely contain it.
      if (d.title.find(f.title_part) != 0) continue;
      found = true;
      EXPECT_EQ(d.text, on_disk) << f.file;
    }
    EXPECT_TRUE(found) << f.file;
  }
}

TEST(LicencesTest, ClipboardTextJoinsTitlesAndTextsWithBlankLines) {
  const LicenceDoc docs[] = {{"One", "first text"}, {"Two", "second\ntext"}, {"Three", ""}};
  // Title, blank line, text; documents are separated by a blank line with none after the last. So
  // an empty text leaves just Three followed by two newlines.
  EXPECT_EQ(licences_clipboard_text(docs), "One\n\nfirst text\n\nTwo\n\nsecond\ntext\n\nThree\n\n");
  EXPECT_EQ(licences_clipboard_text({}), "");

  // The real set: every document appears in order, each beginning with its title.
  const auto all = shipped_licences();
  const std::string text = licences_clipboard_text(all);
  std::size_t at = 0;
  for (const LicenceDoc& d : all) {
    // The title, a blank line and the first 40 characters of the text identify each document in
    // the joined text.
    const std::string head = std::string(d.title) + "\n\n" + std::string(d.text.substr(0, 40));
    const std::size_t found = text.find(head, at);
    ASSERT_NE(found, std::string::npos) << d.title;
    // Every document must start the text or follow a blank line.
    EXPECT_TRUE(found == 0 || text.compare(found - 2, 2, "\n\n") == 0) << d.title;
    // Advancing past the title makes the next search find the next document, which checks their
    // order.
    at = found + d.title.size();
  }
}

TEST(LicencesTest, ScrollAreaStaysBetween120And480) {
  const struct {
    float content;
    float height;
  } cases[] = {{100, 120}, {360, 120}, {500, 260}, {720, 480}, {2000, 480}};
  // The height never falls below 120 or rises above 480. It is 260 for 500 points of content.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(licences_scroll_height(c.content), c.height) << c.content;
}

}  // namespace
}  // namespace vo::dialogs
