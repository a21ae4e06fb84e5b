/*
 * Groups index records that describe the same face at more than one path, then asks fontconfig
 * which file of each group it resolves the face to. find_duplicates works only on the records it
 * is given; mark_fontconfig_choice takes its result, runs one fc-match per named group and sets at
 * most one chosen flag in each group.
 */
#include "vo/manage/duplicates.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "vo/base/unicode.h"
#include "vo/manage/manage.h"

namespace vo::manage {

namespace fs = std::filesystem;

std::vector<Duplicate> find_duplicates(std::span<const vo::fontindex::FaceRecord> faces) {
  // One group per PostScript name folded to lower case; a face without one is grouped by its
  // digest and index alone.
  std::map<std::string, std::vector<const vo::fontindex::FaceRecord*>> groups;
  for (const auto& f : faces) {
    std::string key;
    if (f.names.postscript_name && !f.names.postscript_name->empty()) {
      // The "n" and "d" prefixes keep name keys and digest keys apart; because "d" sorts first in
      // the map, groups of unnamed faces come before every named group.
      key = "n" + vo::base::to_lower(*f.names.postscript_name);
    } else {
      key = "d";
      for (auto b : f.id.sha256) key += static_cast<char>(b);
      key += std::to_string(f.id.index);
    }
    groups[key].push_back(&f);
  }
  std::vector<Duplicate> out;
  for (auto& [key, members] : groups) {
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) {
      return a->path != b->path ? a->path < b->path : a->id.index < b->id.index;
    });
    // A record listed twice for the same path and index counts once, so it cannot turn a single
    // file into a group of two.
    members.erase(std::unique(members.begin(), members.end(),
                              [](auto* a, auto* b) { return a->path == b->path && a->id.index == b->id.index; }),
                  members.end());
    if (members.size() < 2) continue;
    Duplicate d;
    d.postscript_name = members.front()->names.postscript_name.value_or("");
    d.same_bytes = std::all_of(members.begin(), members.end(),
                               [&](auto* m) { return m->id.sha256 == members.front()->id.sha256; });
    for (auto* m : members)
      d.files.push_back({m->path, m->id.index, m->names.version.value_or(""), m->file_size, false});
    out.push_back(std::move(d));
  }
  return out;
}

void mark_fontconfig_choice(std::vector<Duplicate>& groups) {
  for (auto& g : groups) {
    if (g.postscript_name.empty()) continue;
    // fontconfig's pattern syntax gives '-', ':' and '\' meanings of their own.
    std::string name;
    for (char c : g.postscript_name) {
      // For example "Foo-Bold" is passed as ":postscriptname=Foo\-Bold", so fc-match reads the
      // whole name as one value.
      if (c == '\\' || c == '-' || c == ':' || c == ',' || c == '=') name += '\\';
      name += c;
    }
    auto run = run_tool({"fc-match", "-f", "%{file}", ":postscriptname=" + name});
    if (!run || run->status != 0) continue;
    std::error_code ec;
    // When fc-match's answer cannot be resolved, ec stays set and no file of this group is marked.
    const fs::path chosen = fs::weakly_canonical(run->out, ec);
    for (auto& f : g.files) {
      std::error_code e;
      if (!ec && fs::weakly_canonical(f.path, e) == chosen && !e) {
        f.chosen = true;
        break;
      }
    }
  }
}

}  // namespace vo::manage
