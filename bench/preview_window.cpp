// A test window for the preview renderer: specimen lines of real faces (Arabic right to left,
// Latin, CJK, missing letters marked) and the glyph page of a symbol font, with the labels in
// either interface language. Run under a display:
//   bench_preview_window [en|ar] [seconds]   (closes itself after the given seconds, default 20)
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vo/fontindex/parser.h"
#include "vo/gui/widgets.h"
#include "vo/gui/window.h"
#include "vo/preview/loader.h"
#include "vo/preview/shaped_text.h"

namespace {

using namespace vo;

// One specimen: the font file and face index, a label for each interface language, the specimen
// text, and the text's own direction. rtl is independent of the interface language. mark_missing
// asks the painter to mark letters the face lacks.
struct Sample {
  const char* path;
  std::uint32_t index;
  const char* label_en;
  const char* label_ar;
  const char* text;
  bool rtl;
  bool mark_missing;
};

const Sample kSamples[] = {
    {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 0, "Arabic (Noto Naskh Arabic)",
     "العربية (Noto Naskh Arabic)", "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر", true, false},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0, "Latin (Noto Sans)", "اللاتينية (Noto Sans)",
     "Sphinx of black quartz, judge my vow. (1234)", false, false},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, "Chinese (WenQuanYi Micro Hei)",
     "الصينية (WenQuanYi Micro Hei)", "我能吞下玻璃而不伤身体。", false, false},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0, "Arabic in a Latin face, missing letters marked",
     "العربية بخط لاتيني، الحروف الناقصة معلّمة", "Noto: سلام", true, true},
};
const char* kSymbolPath = "/usr/share/wine/fonts/marlett.ttf";

class PreviewWindow : public gui::App {
 public:
  PreviewWindow(gui::Context& ctx, bool arabic, int seconds)
      : loader_(ctx), arabic_(arabic), end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {
    // Each sample's file is parsed once here and the face at its index taken. An unparsable file
    // or an index out of range is not handled.
    for (const auto& s : kSamples) faces_.push_back(fontindex::parse_font_file(s.path)->at(s.index));
    symbol_ = fontindex::parse_font_file(kSymbolPath)->at(0);
  }

  // The loader's frame spans the whole draw: poll and begin_frame first, then requests made while
  // drawing tell it which faces are wanted. apply comes last, after every request of the frame.
  void update(gui::Context& ctx) override {
    loader_.poll(ctx);
    loader_.begin_frame();
    const bool rtl = arabic_;
    // The interface direction comes only from the chosen language; each specimen's direction comes
    // from its sample.
    gui::set_column_rtl(ctx, rtl);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ctx.input().screen_size);
    ImGui::Begin("preview", nullptr, ImGuiWindowFlags_NoDecoration);
    gui::label(ctx, rtl ? "معاينة الخطوط" : "Font previews", rtl, ctx.style().heading, gui::Tone::Strong);
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      const Sample& s = kSamples[i];
      loader_.request(faces_[i]);
      gui::label(ctx, rtl ? s.label_ar : s.label_en, rtl, ctx.style().small, gui::Tone::Weak);
      // Until the loader has a family for the face, a loading label takes the specimen's place, so
      // the first frames show placeholders.
      if (auto fam = loader_.family(faces_[i].id))
        preview::paint_paragraph_impl(ctx, s.text, gui::FontId{30.0f, *fam}, s.rtl, s.mark_missing,
                                      gui::Color::white());
      else
        gui::label(ctx, rtl ? "جارٍ التحميل…" : "Loading…", rtl, ctx.style().body);
      ImGui::Spacing();
    }
    loader_.request(symbol_);
    gui::label(ctx, rtl ? "صفحة رموز (Marlett)" : "Glyph page of a symbol font (Marlett)", rtl, ctx.style().small,
               gui::Tone::Weak);
    // The glyph page is drawn at the texture's own pixel size over a dark backing. While it is
    // neither ready nor failed nothing is shown.
    auto tex = loader_.textures().find(symbol_.id);
    if (tex != loader_.textures().end()) {
      const gui::Texture& t = tex->second.texture;
      const gui::Rect r = gui::allocate(ctx, {static_cast<float>(t.width), static_cast<float>(t.height)}).rect;
      ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, IM_COL32(40, 40, 48, 255));
      ImGui::GetWindowDrawList()->AddImage(t.id, r.min, r.max);
    } else if (auto why = loader_.failure_reason(symbol_.id)) {
      gui::label(ctx, *why, false, ctx.style().body);
    }
    ImGui::End();
    loader_.apply(ctx);
    if (std::chrono::steady_clock::now() > end_) ctx.send_close_command();
    // Repaints every 200 ms even with no input, so loads that finish appear and the deadline above
    // is checked.
    ctx.request_repaint_after(std::chrono::milliseconds(200));
  }

 private:
  preview::PreviewFonts loader_;
  bool arabic_;
  std::chrono::steady_clock::time_point end_;
  std::vector<fontindex::FaceRecord> faces_;
  fontindex::FaceRecord symbol_;
};

}  // namespace

int main(int argc, char** argv) {
  // Any first argument other than "ar" gives English labels. The seconds argument is not
  // validated.
  const bool arabic = argc > 1 && std::strcmp(argv[1], "ar") == 0;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  gui::WindowOptions opts;
  opts.title = "Preview renderer";
  opts.inner_size = {900, 760};
  auto r = gui::run_window(opts, [&](gui::Context& ctx) { return std::make_unique<PreviewWindow>(ctx, arabic, seconds); });
  if (!r) {
    std::fprintf(stderr, "Error: %s\n", r.error().message.c_str());
    return 1;
  }
  return 0;
}
