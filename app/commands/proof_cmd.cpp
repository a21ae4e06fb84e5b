/*
 * Builds a PDF specimen from command-line arguments and prints a JSON report of what it holds.
 * parse checks the options and the positional arguments; each name is then either a regular file,
 * all of whose faces are taken, or a family name matched without regard to case against the
 * library scan, which runs at most once. The gathered faces go to render_proof, the bytes are
 * written atomically to the output path, and the report the renderer filled becomes the JSON.
 * Usage errors, failures before writing, and a PDF written with problems each get their own exit
 * status apart from full success.
 */
#include "commands/proof_cmd.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "library/storage.h"
#include "library/worker.h"
#include "vo/base/file.h"
#include "vo/base/path.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/fontindex/parser.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/font_file.h"
#include "vo/proof/proof.h"

namespace vofont {

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
namespace vs = vo::proof;

// Upper bound on --text in bytes; the message in parse states the same limit.
constexpr std::size_t kMaxTextBytes = 4096;

// At least four uppercase hex digits: 0x41 gives "U+0041", 0x1F600 gives "U+1F600"; the 16-byte
// buffer holds up to eight digits.
std::string code_point(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

struct Arguments {
  fs::path out;
  std::vector<std::string> names;
  vs::Options options;
};

// Each argument starting with "--" must be one of the three options and takes the next argument as
// its value, even if that value starts with "--"; a repeated option overwrites the earlier value.
// All other arguments are positional: the first is the output, the rest are names.
std::expected<Arguments, std::string> parse(const std::vector<std::string>& args) {
  Arguments a;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      positional.push_back(arg);
      continue;
    }
    if (arg != "--text" && arg != "--size" && arg != "--language") return std::unexpected("unknown option " + arg);
    if (i + 1 >= args.size()) return std::unexpected(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--text") {
      // Emptiness and length are checked before UTF-8 validity, so an overlong text gets the
      // length message.
      if (value.empty() || value.size() > kMaxTextBytes) return std::unexpected(std::string("--text: give 1 to 4096 bytes"));
      if (!vo::base::is_valid_utf8(value)) return std::unexpected(std::string("--text is not UTF-8"));
      a.options.text = value;
    } else if (arg == "--size") {
      float size = 0;
      // The whole value must be consumed: "12pt" stops at "p" and is refused, "200" parses but is
      // out of range; the negated range test also refuses NaN.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !(size >= 6 && size <= 144))
        return std::unexpected("--size: \"" + value + "\" is not a size from 6 to 144 points");
      a.options.size = size;
    } else {
      const auto* entry = vo::langs::find(value);
      if (entry == nullptr) return std::unexpected("--language: \"" + value + "\" is not a language of the catalogue");
      // Stores the catalogue entry's own code rather than the text as typed.
      a.options.language = std::string(entry->code);
    }
  }
  if (positional.size() < 2) return std::unexpected(std::string("give the PDF to write and at least one font file or family"));
  a.out = positional.front();
  // The extension is compared exactly, so an output ending in ".PDF" is refused.
  if (a.out.extension() != ".pdf") return std::unexpected("the output " + vo::base::display(a.out) + " does not end in .pdf");
  a.names.assign(positional.begin() + 1, positional.end());
  return a;
}

// Every face of a file: a collection gives each of its faces.
std::expected<std::vector<vs::FaceSource>, std::string> faces_of_file(const fs::path& path) {
  auto bytes = vo::preview::read_font_file(path);
  // A read failure and a parse failure give different messages; on success each record becomes a
  // FaceSource of this path and its face index.
  if (!bytes) return std::unexpected("cannot read " + vo::base::display(path) + ": " + bytes.error().message);
  auto records = vo::fontindex::parse_font(*bytes, path);
  if (!records) return std::unexpected(vo::base::display(path) + " is not a font file");
  std::vector<vs::FaceSource> out;
  for (const auto& r : *records) out.push_back({path, r.id.index});
  return out;
}

std::string family_of(const vo::fontindex::FaceRecord& r) {
  // The typographic family wins over the family; with neither the result is empty, which only an
  // empty name matches.
  return r.names.typographic_family.value_or(r.names.family.value_or(""));
}

}  // namespace

int run_proof_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto a = parse(args);
  if (!a) {
    err << "Cannot make a specimen: " << a.error() << '\n';
    return kProofUsage;
  }
  // Files first; a name that is no file is a family of the library, found by the scan the
  // window runs (once, and only when needed).
  std::vector<vs::FaceSource> sources;
  std::optional<FaceList> library;
  bool refused = false;
  Json unknown = Json::array();
  for (const std::string& name : a->names) {
    std::error_code ec;
    // With an error_code the check does not throw; an error simply makes the name a family to look
    // up.
    if (fs::is_regular_file(name, ec)) {
      auto faces = faces_of_file(name);
      // An unusable file is reported under not_found and marks the run refused, but the other
      // names are still handled.
      if (!faces) {
        err << "Cannot make a specimen of " << name << ": " << faces.error() << '\n';
        unknown.push_back({{"name", name}, {"reason", faces.error()}});
        refused = true;
        continue;
      }
      sources.insert(sources.end(), faces->begin(), faces->end());
      continue;
    }
    // The library is scanned on the first name that is not a file and kept for every later one.
    if (!library) {
      library.emplace();
      auto events = start_scan([] {}, storage::data_dir(), ScanConfig::from_environment());
      while (auto event = events.recv())
        if (auto* f = std::get_if<Faces>(&*event)) *library = std::move(f->faces);
    }
    // Both sides are lowered, so "noto sans" matches a family "Noto Sans".
    const std::string wanted = vo::base::to_lower(name);
    std::vector<const vo::fontindex::FaceRecord*> found;
    for (const auto& r : *library)
      if (vo::base::to_lower(family_of(r)) == wanted) found.push_back(&r);
    // Regular before Bold before Italic: by weight, then upright first, then path.
    std::sort(found.begin(), found.end(), [](const auto* x, const auto* y) {
      // The tuple orders by slope, then weight, width, path and face index, so faces of one family
      // always come out in the same order.
      return std::tie(x->slope, x->weight, x->width, x->path, x->id.index) <
             std::tie(y->slope, y->weight, y->width, y->path, y->id.index);
    });
    // A family with no face adds nothing to sources and marks the run refused.
    if (found.empty()) {
      err << "Cannot make a specimen of " << name << ": no such file or family\n";
      unknown.push_back({{"name", name}, {"reason", "no such file or family"}});
      refused = true;
    }
    for (const auto* r : found) sources.push_back({r->path, r->id.index});
  }
  // With no face at all the run fails before rendering, even when each name was merely refused.
  if (sources.empty()) {
    err << "Cannot make a specimen: no face to show\n";
    return kProofFailed;
  }

  vs::Report report;
  auto pdf = vs::render_proof(sources, a->options, report);
  if (!pdf) {
    err << "Cannot make a specimen: " << pdf.error() << '\n';
    return kProofFailed;
  }
  // Any write failure counts as failed, though the PDF was built.
  if (auto written = vo::base::write_atomic(a->out, *pdf); !written) {
    err << "Cannot write " << vo::base::display(a->out) << ": " << written.error().message << '\n';
    return kProofFailed;
  }

  Json faces = Json::array();
  for (const auto& f : report.faces) {
    Json lines = Json::array();
    for (const auto& l : f.lines) {
      Json missing = Json::array();
      for (const char32_t c : l.missing) missing.push_back(code_point(c));
      // A line with a missing character marks the run refused; it counts as drawn only when
      // nothing is missing and it has at least one glyph.
      if (!l.missing.empty()) refused = true;
      lines.push_back({{"text", l.text},
                       {"language", l.language.empty() ? Json(nullptr) : Json(l.language)},
                       {"size", l.size},
                       {"drawn", l.missing.empty() && !l.glyphs.empty()},
                       {"glyphs", l.glyphs},
                       {"missing", std::move(missing)}});
    }
    // A face error also marks the run refused; the error is null in the report when empty.
    if (!f.error.empty()) refused = true;
    faces.push_back({{"path", vo::base::display(f.source.path)},
                     {"face", f.source.index},
                     {"family", f.family},
                     {"style", f.style},
                     {"first_page", f.first_page},
                     {"error", f.error.empty() ? Json(nullptr) : Json(f.error)},
                     {"lines", std::move(lines)}});
  }
  Json doc;
  doc["output"] = vo::base::display(a->out);
  doc["pages"] = report.pages;
  doc["text"] = a->options.text.empty() ? Json(nullptr) : Json(a->options.text);
  doc["language"] = a->options.language.empty() ? Json(nullptr) : Json(a->options.language);
  doc["faces"] = std::move(faces);
  doc["not_found"] = std::move(unknown);
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  out.flush();
  // Refused covers unusable files, unknown names, face errors and missing characters; in each such
  // case the PDF was still written.
  return refused ? kProofRefused : kProofDone;
}

}  // namespace vofont
