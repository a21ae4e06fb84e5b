/*
 * Runs the font-management commands and turns each result into one pretty JSON report on `out`.
 * Each entry point without places first gets them from the environment; if that fails it writes
 * the error to `err` and returns kManageFailed. The overloads that take places do the work and are
 * the ones tests call. Install and remove share file_report, which tallies outcomes and maps done
 * versus not-done items onto the exit status through status. The rules command (only when a style
 * is to be disabled) and the duplicates command first drain a library scan and keep the face list
 * of its last Faces event.
 */
#include "commands/manage_cmd.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "library/storage.h"
#include "library/worker.h"
#include "vo/base/path.h"
#include "vo/manage/duplicates.h"
#include "vo/manage/rules.h"

namespace vofont {

namespace {

namespace fs = std::filesystem;
namespace vm = vo::manage;
using Json = nlohmann::ordered_json;

// Two-blank indent; invalid UTF-8 in strings is replaced instead of throwing, and the stream is
// flushed before returning.
void print(std::ostream& out, const Json& report) {
  out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  out.flush();
}

// With nothing left undone the result is kManageDone, even for zero items (0, 0); otherwise
// nothing done gives kManageFailed and a mix gives kManagePartial, e.g. done 2, not_done 1 gives
// 3.
int status(std::size_t done, std::size_t not_done) {
  if (not_done == 0) return kManageDone;
  return done == 0 ? kManageFailed : kManagePartial;
}

Json warnings_json(const std::vector<std::string>& warnings) {
  Json list = Json::array();
  for (const auto& w : warnings) list.push_back(w);
  return list;
}

int file_report(const vm::Report& r, std::ostream& out) {
  Json files = Json::array();
  Json counts;
  // Every one of the five outcomes starts at zero, so each report lists all of them, in this
  // order, since ordered_json keeps insertion order.
  for (auto o : {vm::Outcome::Installed, vm::Outcome::AlreadyInstalled, vm::Outcome::Removed, vm::Outcome::Refused,
                 vm::Outcome::Failed})
    counts[std::string(vm::to_string(o))] = 0;
  std::size_t done = 0;
  for (const auto& f : r.files) {
    Json entry;
    entry["path"] = vo::base::display(f.source);
    entry["outcome"] = vm::to_string(f.outcome);
    if (!f.destination.empty()) entry["destination"] = vo::base::display(f.destination);
    if (!f.info.empty()) entry["trash_info"] = vo::base::display(f.info);
    if (!f.reason.empty()) entry["reason"] = f.reason;
    files.push_back(std::move(entry));
    // The key already exists from the zero fill, so the counter is read as an unsigned number and
    // written back one higher.
    auto& c = counts[std::string(vm::to_string(f.outcome))];
    c = c.get<std::uint64_t>() + 1;
    // Refused and Failed are not done; every other outcome, AlreadyInstalled included, counts as
    // done.
    if (f.outcome != vm::Outcome::Refused && f.outcome != vm::Outcome::Failed) ++done;
  }
  Json report;
  report["files"] = std::move(files);
  report["counts"] = std::move(counts);
  report["warnings"] = warnings_json(r.warnings);
  print(out, report);
  // Not-done is the total minus done: four files with one refused give status(3, 1), which is
  // kManagePartial.
  return status(done, r.files.size() - done);
}

std::vector<fs::path> as_paths(const std::vector<std::string>& args) {
  return {args.begin(), args.end()};
}

}  // namespace

int run_install_command(const std::vector<std::string>& paths, const vm::Places& places, std::ostream& out) {
  return file_report(vm::install(as_paths(paths), places), out);
}

int run_remove_command(const std::vector<std::string>& files, const vm::Places& places, std::ostream& out) {
  return file_report(vm::remove(as_paths(files), places), out);
}

int run_rules_command(const std::vector<std::string>& names, bool disable, const vm::Places& places,
                      std::ostream& out) {
  // A style to disable is looked up among the faces the scan finds; a family alone may be
  // disabled before it is installed.
  const bool styled = disable && std::any_of(names.begin(), names.end(), [](const std::string& n) {
    // A name that does not parse counts as unstyled here; change_rules still receives every name.
    auto rule = vm::parse_rule(n);
    return rule && rule->style;
  });
  FaceList faces;
  if (styled) {
    // The callback does nothing; recv is called until it yields no event, and each Faces event
    // replaces the list, so the last one wins.
    auto events = start_scan([] {}, storage::data_dir(), ScanConfig::from_environment());
    while (auto event = events.recv())
      if (auto* f = std::get_if<Faces>(&*event)) faces = std::move(f->faces);
  }
  const vm::RulesReport r =
      styled ? vm::change_rules(names, disable, places, faces.view()) : vm::change_rules(names, disable, places);
  Json changes = Json::array();
  std::size_t done = 0;
  for (const auto& c : r.changes) {
    Json entry;
    entry["name"] = c.name;
    entry["outcome"] = c.outcome;
    if (!c.reason.empty()) entry["reason"] = c.reason;
    changes.push_back(std::move(entry));
    // Any outcome but "refused" counts as done.
    if (c.outcome != "refused") ++done;
  }
  Json report;
  report["config"] = vo::base::display(places.conf_dir / vm::kRulesFileName);
  report["changes"] = std::move(changes);
  report["warnings"] = warnings_json(r.warnings);
  // The key is always present and is null when there is no error.
  report["error"] = r.error ? Json(*r.error) : Json(nullptr);
  print(out, report);
  // An error from change_rules fails the whole command, whatever the outcome of each name.
  if (r.error) return kManageFailed;
  return status(done, r.changes.size() - done);
}

int run_install_command(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
  auto places = vm::places_from_environment();
  if (!places) {
    err << places.error() << '\n';
    return kManageFailed;
  }
  // A full disk or a file-size limit must become a message, not the end of the program.
  std::signal(SIGXFSZ, SIG_IGN);
  return run_install_command(paths, *places, out);
}

int run_remove_command(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  auto places = vm::places_from_environment();
  if (!places) {
    err << places.error() << '\n';
    return kManageFailed;
  }
  // As for install: with SIGXFSZ ignored, a write past the file-size limit fails with an error
  // instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  return run_remove_command(files, *places, out);
}

int run_rules_command(const std::vector<std::string>& names, bool disable, std::ostream& out, std::ostream& err) {
  auto places = vm::places_from_environment();
  if (!places) {
    err << places.error() << '\n';
    return kManageFailed;
  }
  std::signal(SIGXFSZ, SIG_IGN);
  return run_rules_command(names, disable, *places, out);
}

int run_disabled_command(std::ostream& out, std::ostream& err) {
  auto places = vm::places_from_environment();
  if (!places) {
    err << places.error() << '\n';
    return kManageFailed;
  }
  // Lists each rule of the file; a rule without a style, which covers the whole family, shows
  // style as null.
  auto state = vm::load_rules(*places);
  if (!state) {
    err << state.error() << '\n';
    return kManageFailed;
  }
  Json list = Json::array();
  for (const auto& r : state->rules) {
    Json entry;
    entry["family"] = r.family;
    entry["style"] = r.style ? Json(*r.style) : Json(nullptr);
    list.push_back(std::move(entry));
  }
  Json report;
  report["config"] = vo::base::display(places->conf_dir / vm::kRulesFileName);
  report["disabled"] = std::move(list);
  Json warnings = Json::array();
  // When the loaded state names a copy kept aside, one warning gives its path; otherwise the list
  // is empty.
  if (state->kept_aside)
    warnings.push_back("Your copy of " + std::string(vm::kRulesFileName) + " was not as Volmek Font wrote it; kept as " +
                       state->kept_aside->string());
  report["warnings"] = std::move(warnings);
  print(out, report);
  return kManageDone;
}

int run_duplicates_command(std::ostream& out, std::ostream&) {
  // The faces as the window sees them: the scan, with its cache.
  auto events = start_scan([] {}, storage::data_dir(), ScanConfig::from_environment());
  FaceList faces;
  while (auto event = events.recv())
    if (auto* f = std::get_if<Faces>(&*event)) faces = std::move(f->faces);
  auto groups = vm::find_duplicates(faces.view());
  // Runs on the groups once they are formed; each file's chosen flag, reported below as
  // chosen_by_fontconfig, is read only afterwards.
  vm::mark_fontconfig_choice(groups);
  Json list = Json::array();
  for (const auto& g : groups) {
    Json files = Json::array();
    for (const auto& f : g.files) {
      Json entry;
      entry["path"] = vo::base::display(f.path);
      entry["folder"] = vo::base::display(f.path.parent_path());
      entry["index"] = f.index;
      entry["version"] = f.version;
      entry["bytes"] = f.bytes;
      entry["chosen_by_fontconfig"] = f.chosen;
      files.push_back(std::move(entry));
    }
    Json entry;
    entry["postscript_name"] = g.postscript_name;
    entry["same_bytes"] = g.same_bytes;
    entry["files"] = std::move(files);
    list.push_back(std::move(entry));
  }
  Json report;
  // The number of faces the scan found in all, not the number in duplicate groups.
  report["faces"] = faces.size();
  report["duplicates"] = std::move(list);
  print(out, report);
  return kManageDone;
}

}  // namespace vofont
