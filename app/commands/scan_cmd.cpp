/*
 * Runs a library scan to its end and prints what its events carried as one JSON report, with the
 * families as the window groups them. Events are handled in arrival order: ProfileReady fills the
 * profile, data dir and detected languages, Progress keeps only the latest counts, each Faces
 * event replaces the face list, SkippedFiles replaces the skipped list, and StartFailed sets the
 * exit status to 1. Grouping of the first non-empty face list starts on another thread during the
 * scan and is reused at the end when the final list is that same one. Large values are handed to
 * free_at_exit rather than destroyed here.
 */
#include "commands/scan_cmd.h"

#include <chrono>
#include <future>
#include <ostream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "library/rows.h"
#include "library/search_glue.h"
#include "library/storage.h"
#include "vo/base/heap.h"
#include "vo/base/path.h"
#include "vo/manage/rules.h"

namespace vofont {
using Json = nlohmann::ordered_json;

namespace {

// Each warning line once, in the order it first arrived (the final warning repeats the
// cache warning that the early events carried).
void add_warnings(Json& list, const std::optional<std::string>& warning) {
  if (!warning) return;
  std::string_view rest = *warning;
  while (true) {
    // Splits on newlines and skips empty lines: "a\nb\na" adds "a" then "b", and a line already in
    // the list is not added again.
    const auto nl = rest.find('\n');
    const std::string line(rest.substr(0, nl));
    if (!line.empty() && std::find(list.begin(), list.end(), Json(line)) == list.end()) list.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
}

// The rules of our fontconfig file, read without changing anything; none when it cannot be read.
std::vector<vo::manage::Rule> disabled_rules() {
  auto places = vo::manage::places_from_environment();
  // A failure to find the places or read the rules gives an empty list, which turns off the
  // disabled counts.
  if (!places) return {};
  auto state = vo::manage::load_rules(*places, false);
  return state ? std::move(state->rules) : std::vector<vo::manage::Rule>{};
}

// The families as the window groups them; with a query, those it finds, in its order. A family
// with faces disabled for other applications says how many ("disabled", absent when none).
Json family_list(Grouping lib, std::span<const FaceRecord> faces, const std::optional<std::string>& query) {
  const std::vector<vo::manage::Rule> rules = disabled_rules();
  // The families count faces in the order group_faces sorted them.
  const std::vector<std::size_t> sorted = rules.empty() ? std::vector<std::size_t>{} : face_order(faces);
  std::vector<std::size_t> order;
  if (query) {
    // With a query only the families family_search returns are listed, in the order it returns
    // them; without one every family in grouping order.
    order = family_search(lib.search_index, *query, lib.faces, lib.families);
  } else {
    for (std::size_t i = 0; i < lib.families.size(); ++i) order.push_back(i);
  }
  Json list = Json::array();
  for (std::size_t i : order) {
    const Family& f = lib.families[i];
    Json languages = Json::array();
    for (std::string_view code : f.languages.codes()) languages.push_back(std::string(code));
    Json paths = Json::array();
    for (const auto& p : f.paths) paths.push_back(vo::base::display(p));
    list.push_back({{"name", f.name},
                    {"faces", f.faces.size()},
                    {"styles", f.style_count},
                    {"max_claims", f.max_claims},
                    {"languages", std::move(languages)},
                    {"paths", std::move(paths)}});
    if (!rules.empty()) {
      std::size_t disabled = 0;
      for (std::size_t face : f.faces) disabled += vo::manage::is_disabled(rules, faces[sorted[face]]) ? 1 : 0;
      // The key is added only for a count above zero.
      if (disabled > 0) list.back()["disabled"] = disabled;
    }
  }
  // The list holds its own JSON values, so the grouping can go to free_at_exit once the loop is
  // done.
  vo::base::free_at_exit(std::move(lib));
  return list;
}

}  // namespace

int run_scan_command(std::ostream& out, const std::optional<std::string>& query) {
  return run_scan_command(out, storage::data_dir(), ScanConfig::from_environment(), query);
}

int run_scan_command(std::ostream& out, const DataDir& data_dir, const ScanConfig& config,
                     const std::optional<std::string>& query) {
  const auto start = std::chrono::steady_clock::now();
  auto events = start_scan([] {}, data_dir, config);

  Json report;
  // Every key gets a default up front, so the report keeps this key order and each key exists even
  // if no event sets it.
  report["data_dir"] = nullptr;
  report["profile"] = nullptr;
  report["detected"] = Json::array();
  report["faces"] = 0;
  report["skipped"] = Json::array();
  report["warnings"] = Json::array();
  report["progress"] = nullptr;
  Json counts;
  // Only these four events are counted; others fail the contains check and leave the counts alone.
  for (const char* name : {"ProfileReady", "Progress", "Faces", "SkippedFiles"}) counts[name] = 0;
  bool start_failed = false;
  FaceList faces;
  // The families of the first list are built while the scan goes on: a warm scan in which
  // nothing changed ends with that very list.
  FaceList early_faces;
  std::future<Grouping> early;

  while (auto event = events.recv()) {
    const char* name = event_name(*event);
    if (counts.contains(name)) counts[name] = counts[name].get<std::uint64_t>() + 1;
    std::visit(
        [&](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, ProfileReady>) {
            if (e.data_dir) report["data_dir"] = *e.data_dir;
            auto text = e.profile.to_json();
            // The profile is embedded as parsed JSON, or null when to_json yields nothing.
            report["profile"] = text ? Json::parse(*text) : Json(nullptr);
            Json detected = Json::array();
            for (const auto& d : e.detected)
              detected.push_back({{"code", d.code}, {"source", std::string(vo::langs::to_string(d.source))}});
            report["detected"] = std::move(detected);
            add_warnings(report["warnings"], e.warning);
          } else if constexpr (std::is_same_v<E, Progress>) {
            report["progress"] = {{"done", e.done}, {"total", e.total}, {"skipped", e.skipped}};
          } else if constexpr (std::is_same_v<E, Faces>) {
            report["faces"] = e.faces.size();
            // Only the first non-empty Faces event starts the early grouping, on a copy of its
            // list; if std::async throws system_error no task starts and grouping happens after
            // the scan.
            if (!early.valid() && !e.faces.empty()) {
              try {
                early = std::async(std::launch::async, [list = e.faces, search = query.has_value()] {
                  return group_faces(list.view(), search);
                });
                early_faces = e.faces;
              } catch (const std::system_error&) {
                // Built at the end, then.
              }
            }
            // The list held until now goes to free_at_exit only when the new one is not the same
            // list; otherwise the move below just replaces it.
            if (!e.faces.same_as(faces)) vo::base::free_at_exit(std::move(faces));
            faces = std::move(e.faces);
            add_warnings(report["warnings"], e.warning);
          } else if constexpr (std::is_same_v<E, SkippedFiles>) {
            Json list = Json::array();
            for (const auto& f : e.files)
              list.push_back({{"path", vo::base::display(f.path)}, {"bytes", f.bytes}, {"reason", to_string(f.reason)}});
            report["skipped"] = std::move(list);
          } else if constexpr (std::is_same_v<E, StartFailed>) {
            start_failed = true;
            add_warnings(report["warnings"], e.message);
          }
        },
        *event);
  }
  Grouping grouping;
  // The early grouping is reused only when the final list is the one it grouped; otherwise the
  // faces are grouped again and the early result, waited for by get, is dropped through
  // free_at_exit.
  if (early.valid() && faces.same_as(early_faces)) {
    grouping = early.get();
  } else {
    grouping = group_faces(faces.view(), query.has_value());
    if (early.valid()) vo::base::free_at_exit(early.get());
  }
  report["families"] = family_list(std::move(grouping), faces.view(), query);
  vo::base::free_at_exit(std::move(faces));
  vo::base::free_at_exit(std::move(early_faces));
  report["events"] = std::move(counts);
  report["elapsed_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
  out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  vo::base::free_at_exit(std::move(report));
  // Only a StartFailed event makes the status 1; warnings and skipped files leave it at 0.
  return start_failed ? 1 : 0;
}

}  // namespace vofont
