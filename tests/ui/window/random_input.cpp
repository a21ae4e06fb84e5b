// Random input for the program's window: for a given time, a stream drawn from a fixed seed of
// everything a user can do — clicks fast and slow, double clicks, drags (the scroll bar's too),
// wheel bursts, every key the window handles, typed Latin and Arabic text (very long strings,
// bidi controls, emoji), the header (language, About), the sidebar (filters, Rescan), windows
// opened and closed, and resizes from tiny to large — sent through the X server's XTEST
// extension to the window with the given title. Clicks land anywhere in the window, more often
// on the strips where the controls sit, so panels added later are covered without change.
//
//   random_input --pid PID [--seconds 60] [--seed N] [--title "Volmek Font"] [--close]
//                [--trace FILE] [--max-rss-growth-mib N] [--max-heap-growth-mib N]
//
// Prints the seed first (a failure replays with --seed), then the events sent and the
// program's memory once it had settled after start-up and once it settled after the input:
// resident, and (with --trace, the program's standard error under VOFONT_TRACE_STARTUP=1) the
// heap in use that the program reports each time its window goes idle, with what its preview
// cache and character map hold. Fails when the program is gone before the end, or when its
// memory beside those grew by more than the given margins (resident
// memory is not compared for a sanitizer build, whose allocator keeps freed memory aside in
// quarantine: its heap in use is), or when its window did not go idle after start-up or after
// the input; then it prints the CPU the program used while waited for and, where gdb may
// attach, every thread's stack: a window drawing without end and a stuck one differ there.
// Closing the window afterwards is left to the caller
// (--close asks the window to close, as a window manager's close button does).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../gui/window/x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  long pid = 0;
  double seconds = 60;
  std::uint64_t seed = 0;
  bool seed_given = false;
  std::string title = "Volmek Font";
  bool close = false;
  std::string trace;
  long max_rss_growth_mib = -1;   // -1: not checked
  long max_heap_growth_mib = -1;
};

long resident_kib(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

bool alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

// CPU time the process has used (user and system), in seconds; -1 when it cannot be read.
double cpu_seconds(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::strtoull(f.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(f.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A window that never goes idle is either drawing without end or stuck: the CPU it used while
// waited for and every thread's stack tell which, and where.
void report_not_idle(long pid, const char* when, double waited_s, double cpu_s) {
  std::printf("random_input: the program reported no idle window %s (waited %.0f s, %.1f s of CPU used meanwhile)\n",
              when, waited_s, cpu_s);
  std::fflush(stdout);
  const std::string gdb = "command -v gdb >/dev/null 2>&1 && gdb -p " + std::to_string(pid) +
                          " -batch -nx -ex 'set print frame-arguments none' -ex 'thread apply all bt 20' 2>/dev/null | grep -E '^(Thread|#)'";
  if (std::system(gdb.c_str()) != 0) std::printf("random_input: no stacks (gdb missing or not allowed)\n");
  std::fflush(stdout);
}

void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The last line the program wrote when its window went idle, from its standard error.
struct Settled {
  long heap_kib = -1;
  // What the preview cache and the character map hold, each within bounds of its own: it
  // follows what is on screen.
  long preview_kib = 0;
  long map_kib = 0;
  long shown_kib() const { return preview_kib + map_kib; }
  bool sanitizer = false;
  long frame = -1;
};

Settled last_settled(const std::string& trace) {
  Settled s;
  if (trace.empty()) return s;
  std::ifstream in(trace);
  std::string line;
  auto field = [&line](const char* name) {
    const std::size_t at = line.find(std::string(" ") + name + "=");
    return at == std::string::npos ? -1L : std::strtol(line.c_str() + at + std::strlen(name) + 2, nullptr, 10);
  };
  while (std::getline(in, line)) {
    if (line.rfind("VOFONT_SETTLED ", 0) != 0) continue;
    s.heap_kib = field("heap_kib");
    s.preview_kib = std::max(0L, field("preview_kib"));
    s.map_kib = std::max(0L, field("map_kib"));
    s.sanitizer = field("sanitizer") == 1;
    s.frame = field("frame");
  }
  return s;
}

// Waits until the program has gone idle: its resident memory held still (within 1 MiB for 3
// seconds) and, with a trace, it reported an idle window after frame `after` and no other
// since; at least `min_ms`, at most `max_ms`. Returns the resident memory, with the report;
// `wait` holds how long it waited and the CPU the program used meanwhile.
struct Wait {
  double waited_s = 0;
  double cpu_s = 0;
};

long settle(long pid, int min_ms, int max_ms, const std::string& trace, long after, Settled& settled, Wait& wait) {
  const auto start = Clock::now();
  const double cpu_start = cpu_seconds(pid);
  std::vector<long> samples;
  std::vector<long> frames;
  long rss = resident_kib(pid);
  while (alive(pid)) {
    sleep_ms(500);
    rss = resident_kib(pid);
    settled = last_settled(trace);
    samples.push_back(rss);
    frames.push_back(settled.frame);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (waited >= max_ms) break;
    if (waited < min_ms || samples.size() < 7) continue;
    const auto [lo, hi] = std::minmax_element(samples.end() - 7, samples.end());
    const bool reported = trace.empty() || (settled.frame > after && frames[frames.size() - 7] == settled.frame);
    if (*hi - *lo <= 1024 && reported) break;
  }
  wait.waited_s = std::chrono::duration<double>(Clock::now() - start).count();
  wait.cpu_s = cpu_seconds(pid) - cpu_start;
  return rss;
}

// Texts typed into the window: Latin, Arabic, digits, bidi controls, emoji, and long ones.
const std::vector<std::u32string>& phrases() {
  static const std::vector<std::u32string> p = {
      U"Amiri",
      U"Noto Sans",
      U"\u0627\u0644\u0639\u0631\u0628\u064A\u0629",
      U"\u062E\u0637 \u0627\u0644\u0646\u0633\u062E 2024",
      U"lang:ar",
      U"script:Arab",
      U"\u202E\u0627\u0628\u062A abc\u202C",
      U"\u2067\u0639\u0631\u0628\u064A\u2069 \u200F\u200E\u061C",
      U"\U0001F600\U0001F3A8\U0001F468\u200D\U0001F469\u200D\U0001F467",
      U"\u0644\u0627 \u0644\u0623 \uFEFB \u0640\u0640\u0640",
      U"\u4E2D\u6587 \u0939\u093F\u0928\u094D\u0926\u0940 \u05E2\u05D1\u05E8\u05D9\u05EA",
      U"\u0301\u0300\u064B\u064C",  // marks with nothing to sit on
  };
  return p;
}

class Driver {
 public:
  Driver(Display* d, Window w, std::uint64_t seed) : d_(d), w_(w), rng_(seed) {
    XDisplayKeycodes(d_, &min_code_, &max_code_);
    int per = 0;
    KeySym* map = XGetKeyboardMapping(d_, static_cast<KeyCode>(min_code_), max_code_ - min_code_ + 1, &per);
    // Key codes without symbols take the characters to type, a few at a time.
    for (int c = min_code_; c <= max_code_ && map; ++c) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(c - min_code_) * per + i] == NoSymbol;
      if (empty) spare_.push_back(static_cast<KeyCode>(c));
    }
    if (map) XFree(map);
    refresh_size();
  }

  long events() const { return events_; }
  long actions() const { return actions_; }

  void step() {
    ++actions_;
    const int pick = uniform(0, 99);
    if (pick < 22) click(point(), 1, uniform(0, 3) == 0);
    else if (pick < 30) double_click(point());
    else if (pick < 33) click(point(), uniform(0, 1) ? 2 : 3, false);
    else if (pick < 41) drag();
    else if (pick < 50) wheel();
    else if (pick < 64) keys();
    else if (pick < 76) type_text();
    else if (pick < 79) resize();
    else if (pick < 81) focus();
    else if (pick < 84) shortcut_to_search_and_type();
    else idle_pointer();
    XSync(d_, False);
    // Mostly back to back (several in one frame), sometimes a pause.
    const int pause = uniform(0, 9);
    sleep_ms(pause < 6 ? 0 : pause < 9 ? uniform(5, 40) : uniform(80, 250));
  }

  void release_everything() {
    for (int b = 1; b <= 3; ++b) XTestFakeButtonEvent(d_, static_cast<unsigned>(b), False, CurrentTime);
    for (const char* k : {"Control_L", "Shift_L", "Alt_L"}) key(k, false);
    XSync(d_, False);
  }

  // Back to a usable size, for the end of the run.
  void restore_size() {
    XResizeWindow(d_, w_, 1280, 840);
    XSync(d_, False);
    refresh_size();
  }

 private:
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  void refresh_size() {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d_, w_, &a)) {
      width_ = std::max(a.width, 1);
      height_ = std::max(a.height, 1);
    }
  }

  // A point in the window (window coordinates): anywhere, or on the header, the sidebars or
  // the status bar, where the controls are.
  std::pair<int, int> point() {
    const int w = width_, h = height_;
    switch (uniform(0, 5)) {
      case 0:
      case 1: return {uniform(0, w - 1), uniform(0, h - 1)};
      case 2: return {uniform(0, w - 1), uniform(0, std::min(h - 1, 44))};                    // header
      case 3: return {uniform(0, std::min(w - 1, 220)), uniform(0, h - 1)};                  // left side
      case 4: return {uniform(std::max(0, w - 220), w - 1), uniform(0, h - 1)};              // right side
      default: return {uniform(0, w - 1), uniform(std::max(0, h - 60), h - 1)};              // bottom
    }
  }

  void move(std::pair<int, int> p) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d_, w_, DefaultRootWindow(d_), p.first, p.second, &x, &y, &child);
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    ++events_;
  }

  void button(int b, bool down) {
    XTestFakeButtonEvent(d_, static_cast<unsigned>(b), down, CurrentTime);
    ++events_;
  }

  void key(const char* name, bool down) {
    const KeySym sym = XStringToKeysym(name);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_, sym);
    if (!code) return;
    XTestFakeKeyEvent(d_, code, down, CurrentTime);
    ++events_;
  }

  void tap(const char* name) {
    key(name, true);
    key(name, false);
  }

  // Fast: press and release in the same batch, before the window draws again.
  void click(std::pair<int, int> p, int b, bool slow) {
    move(p);
    button(b, true);
    if (slow) {
      XSync(d_, False);
      sleep_ms(uniform(40, 160));
    }
    button(b, false);
  }

  void double_click(std::pair<int, int> p) {
    click(p, 1, false);
    if (uniform(0, 1)) {
      XSync(d_, False);
      sleep_ms(uniform(20, 120));
    }
    click(p, 1, false);
  }

  void drag() {
    std::pair<int, int> from = point();
    if (uniform(0, 2) == 0) from.first = width_ - 1 - uniform(0, 14);  // the central scroll bar
    std::pair<int, int> to = uniform(0, 1) ? point() : std::pair<int, int>{from.first, uniform(0, height_ - 1)};
    move(from);
    button(1, true);
    const int steps = uniform(1, 12);
    for (int i = 1; i <= steps; ++i) {
      move({from.first + (to.first - from.first) * i / steps, from.second + (to.second - from.second) * i / steps});
      if (uniform(0, 1)) {
        XSync(d_, False);
        sleep_ms(uniform(1, 20));
      }
    }
    button(1, false);
  }

  void wheel() {
    move(point());
    const bool sideways = uniform(0, 5) == 0;
    if (sideways) key("Shift_L", true);
    const int b = uniform(0, 1) ? 4 : 5;
    const int n = uniform(1, 25);
    for (int i = 0; i < n; ++i) {
      button(b, true);
      button(b, false);
    }
    if (sideways) key("Shift_L", false);
  }

  void keys() {
    static const char* const handled[] = {
        "Left", "Right", "Up", "Down", "Return", "KP_Enter", "space", "Escape", "Tab", "BackSpace", "Delete",
        "Home", "End", "Prior", "Next", "Insert", "F1", "F5", "F10", "a", "z", "1", "Menu",
    };
    const int n = uniform(1, 8);
    const bool ctrl = uniform(0, 4) == 0;
    const bool shift = uniform(0, 4) == 0;
    if (ctrl) key("Control_L", true);
    if (shift) key("Shift_L", true);
    for (int i = 0; i < n; ++i) {
      if (ctrl && uniform(0, 1)) {
        static const char* const combos[] = {"a", "c", "v", "x", "z", "y", "f", "w", "q"};
        const char* k = combos[uniform(0, 8)];
        if (std::strcmp(k, "q") == 0 || std::strcmp(k, "w") == 0) k = "f";  // never ask the window to quit
        tap(k);
      } else {
        tap(handled[uniform(0, static_cast<int>(std::size(handled)) - 1)]);
      }
    }
    if (shift) key("Shift_L", false);
    if (ctrl) key("Control_L", false);
  }

  // Types the characters through key codes remapped for the purpose, as input methods do.
  void type(const std::u32string& text) {
    if (spare_.empty()) return;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t n = std::min(spare_.size(), text.size() - i);
      std::vector<KeySym> syms(n * 2);
      for (std::size_t k = 0; k < n; ++k) {
        const char32_t c = text[i + k];
        const KeySym s = c < 0x80 ? static_cast<KeySym>(c) : static_cast<KeySym>(0x01000000 | c);
        syms[k * 2] = syms[k * 2 + 1] = s;
      }
      // The spare codes are consecutive only by luck: map them one by one.
      for (std::size_t k = 0; k < n; ++k) XChangeKeyboardMapping(d_, spare_[k], 2, &syms[k * 2], 1);
      XSync(d_, False);
      sleep_ms(5);  // the window reads the new mapping first
      for (std::size_t k = 0; k < n; ++k) {
        XTestFakeKeyEvent(d_, spare_[k], True, CurrentTime);
        XTestFakeKeyEvent(d_, spare_[k], False, CurrentTime);
        events_ += 2;
      }
      XSync(d_, False);
      sleep_ms(uniform(0, 1) ? 0 : 10);
      i += n;
    }
  }

  void type_text() {
    const auto& p = phrases();
    std::u32string text = p[static_cast<std::size_t>(uniform(0, static_cast<int>(p.size()) - 1))];
    if (uniform(0, 5) == 0) {  // very long
      const int repeat = uniform(20, 120);
      std::u32string longer;
      for (int r = 0; r < repeat; ++r) longer += p[static_cast<std::size_t>(uniform(0, static_cast<int>(p.size()) - 1))] + U" ";
      text = longer;
    }
    type(text);
  }

  void shortcut_to_search_and_type() {
    key("Control_L", true);
    tap("f");
    key("Control_L", false);
    type_text();
    if (uniform(0, 1)) tap("Escape");
  }

  void resize() {
    static const int sizes[][2] = {{1, 1}, {20, 15}, {120, 80}, {400, 300}, {760, 520}, {1280, 840}, {1900, 1150}};
    int w = 0, h = 0;
    if (uniform(0, 2) == 0) {
      w = uniform(1, 1900);
      h = uniform(1, 1150);
    } else {
      const auto& s = sizes[uniform(0, static_cast<int>(std::size(sizes)) - 1)];
      w = s[0];
      h = s[1];
    }
    XResizeWindow(d_, w_, static_cast<unsigned>(w), static_cast<unsigned>(h));
    ++events_;
    XSync(d_, False);
    sleep_ms(uniform(0, 60));
    refresh_size();
    // Tiny sizes make every other action miss: come back soon.
    if (width_ < 300 || height_ < 200) {
      for (int i = 0; i < 5; ++i) {
        click(point(), 1, false);
        wheel();
      }
      XResizeWindow(d_, w_, 1280, 840);
      ++events_;
      XSync(d_, False);
      refresh_size();
    }
  }

  void focus() {
    if (uniform(0, 1)) XSetInputFocus(d_, w_, RevertToParent, CurrentTime);
    else XSetInputFocus(d_, PointerRoot, RevertToParent, CurrentTime);
    ++events_;
  }

  void idle_pointer() {
    const int n = uniform(1, 10);
    for (int i = 0; i < n; ++i) move(point());
  }

  Display* d_;
  Window w_;
  std::mt19937_64 rng_;
  std::vector<KeyCode> spare_;
  int min_code_ = 8, max_code_ = 255;
  int width_ = 1, height_ = 1;
  long events_ = 0;
  long actions_ = 0;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--pid") {
      const char* v = value();
      if (!v) return false;
      o.pid = std::strtol(v, nullptr, 10);
    } else if (a == "--seconds") {
      const char* v = value();
      if (!v) return false;
      o.seconds = std::strtod(v, nullptr);
    } else if (a == "--seed") {
      const char* v = value();
      if (!v) return false;
      o.seed = std::strtoull(v, nullptr, 10);
      o.seed_given = true;
    } else if (a == "--title") {
      const char* v = value();
      if (!v) return false;
      o.title = v;
    } else if (a == "--close") {
      o.close = true;
    } else if (a == "--trace") {
      const char* v = value();
      if (!v) return false;
      o.trace = v;
    } else if (a == "--max-rss-growth-mib" || a == "--max-heap-growth-mib") {
      const char* v = value();
      if (!v) return false;
      (a == "--max-rss-growth-mib" ? o.max_rss_growth_mib : o.max_heap_growth_mib) = std::strtol(v, nullptr, 10);
    } else {
      return false;
    }
  }
  return o.pid > 0;
}

// What a window manager's close button sends.
void ask_to_close(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: random_input --pid PID [--seconds S] [--seed N] [--title T] [--close] [--trace FILE]\n"
                 "                    [--max-rss-growth-mib N] [--max-heap-growth-mib N]\n");
    return 2;
  }
  if (!o.seed_given) o.seed = std::random_device{}() ^ static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  std::printf("random_input seed=%llu seconds=%g\n", static_cast<unsigned long long>(o.seed), o.seconds);
  std::fflush(stdout);

  Display* d = XOpenDisplay(nullptr);
  int ev = 0, er = 0, ma = 0, mi = 0;
  if (!d || !XTestQueryExtension(d, &ev, &er, &ma, &mi)) {
    std::fprintf(stderr, "random_input: no X display with XTEST\n");
    return 2;
  }
  Window w = 0;
  for (int i = 0; i < 600 && !w; ++i) {
    w = vo::test::find_window(d, o.title);
    if (!w) sleep_ms(100);
  }
  if (!w) {
    std::fprintf(stderr, "random_input: no window titled \"%s\"\n", o.title.c_str());
    return 1;
  }
  // Settled after start-up: the library shown, its previews loaded.
  Settled start_settled;
  Wait start_wait;
  const long start_kib = settle(o.pid, 2000, 60000, o.trace, -1, start_settled, start_wait);
  if (!o.trace.empty() && start_settled.heap_kib < 0 && alive(o.pid)) {
    report_not_idle(o.pid, "after start-up", start_wait.waited_s, start_wait.cpu_s);
    if (o.close) ask_to_close(d, w);
    XCloseDisplay(d);
    return 1;
  }

  Driver driver(d, w, o.seed);
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  bool lost = false;
  while (Clock::now() < end) {
    driver.step();
    if (driver.actions() % 25 == 0 && !alive(o.pid)) {
      lost = true;
      break;
    }
  }
  if (!lost) {
    driver.release_everything();
    driver.restore_size();
  }
  // Settled after the input: idle again after the frames the input caused.
  Settled end_settled;
  Wait end_wait;
  const long stream_end_frame = last_settled(o.trace).frame;
  const long end_kib =
      lost ? -1 : settle(o.pid, 5000, 90000, o.trace, std::max(stream_end_frame, start_settled.frame), end_settled, end_wait);
  lost = lost || !alive(o.pid);
  const bool never_idle =
      !lost && !o.trace.empty() && end_settled.frame <= std::max(stream_end_frame, start_settled.frame);
  if (never_idle) report_not_idle(o.pid, "after the input", end_wait.waited_s, end_wait.cpu_s);
  std::printf("random_input actions=%ld events=%ld rss_start_kib=%ld rss_end_kib=%ld heap_start_kib=%ld "
              "heap_end_kib=%ld shown_start_kib=%ld shown_end_kib=%ld\n",
              driver.actions(), driver.events(), start_kib, end_kib, start_settled.heap_kib, end_settled.heap_kib,
              start_settled.shown_kib(), end_settled.shown_kib());
  if (lost) {
    std::printf("random_input: the program ended during the input (seed=%llu, after %ld actions)\n",
                static_cast<unsigned long long>(o.seed), driver.actions());
    return 1;
  }
  bool grew = false;
  // The preview cache holds the fonts of the faces on screen and the character map its face and
  // pages, which differ from start to end (one large font is tens of MiB); each keeps to bounds
  // of its own, so the margins are for everything beside them.
  const long rss_growth = (end_kib - end_settled.shown_kib()) - (start_kib - start_settled.shown_kib());
  if (o.max_rss_growth_mib >= 0 && !end_settled.sanitizer && rss_growth > o.max_rss_growth_mib * 1024) {
    std::printf("random_input: resident memory beside the previews grew by %ld KiB, more than %ld MiB "
                "(seed=%llu)\n",
                rss_growth, o.max_rss_growth_mib, static_cast<unsigned long long>(o.seed));
    grew = true;
  }
  if (o.max_heap_growth_mib >= 0) {
    if (start_settled.heap_kib < 0 || end_settled.frame <= start_settled.frame) {
      if (!never_idle) std::printf("random_input: the program reported no idle window before and after the input\n");
      grew = true;
    } else {
      const long growth = (end_settled.heap_kib - end_settled.shown_kib()) -
                          (start_settled.heap_kib - start_settled.shown_kib());
      if (growth > o.max_heap_growth_mib * 1024) {
        std::printf("random_input: the heap in use beside the previews grew by %ld KiB, more than %ld MiB "
                    "(seed=%llu)\n",
                    growth, o.max_heap_growth_mib, static_cast<unsigned long long>(o.seed));
        grew = true;
      }
    }
  }
  if (o.close) ask_to_close(d, w);
  XCloseDisplay(d);
  return grew ? 1 : 0;
}
