#pragma once
// Changing the user's fonts for the whole desktop: installing into the user's font folder,
// moving to the freedesktop.org trash, and running fontconfig's own tools so that other
// programs see the change. Every file is written under a temporary name and renamed; nothing
// outside the user's own folders is written. Failures are values, one per file.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::manage {

// Where the operations read and write.
struct Places {
  std::filesystem::path fonts;     // $XDG_DATA_HOME/fonts: installs go here
  std::filesystem::path conf_dir;  // $XDG_CONFIG_HOME/fontconfig/conf.d: our one rule file
  std::filesystem::path trash;     // $XDG_DATA_HOME/Trash
  // Folders the user owns and may remove from (fonts and ~/.fonts).
  std::vector<std::filesystem::path> own;
  // Every font folder whose files count as "already installed".
  std::vector<std::filesystem::path> library;
  // Runs fc-cache after a change; off when a caller refreshes fontconfig itself.
  bool refresh = true;
};

// From XDG_DATA_HOME, XDG_CONFIG_HOME (absolute only) and HOME, as fontconfig reads them.
std::expected<Places, std::string> places_from_environment();

enum class Outcome : std::uint8_t { Installed, AlreadyInstalled, Removed, Refused, Failed };
std::string_view to_string(Outcome o);  // "installed", "already_installed", ...

struct FileOutcome {
  std::filesystem::path source;
  Outcome outcome = Outcome::Failed;
  std::filesystem::path destination;  // the copy, the file already installed, or the trashed file
  std::string reason;                 // for Refused and Failed
  bool not_a_font = false;            // refused because the font index could not parse it
  std::filesystem::path info;         // the trash's .trashinfo file, for Removed
};

struct Report {
  std::vector<FileOutcome> files;
  std::vector<std::string> warnings;  // fc-cache failing, a folder that could not be walked
  bool any(Outcome o) const;
  bool all_done() const;  // nothing refused or failed
};

// Copies each font file, and every font file under each folder (links are not followed), into
// a sub-folder per family of places.fonts, after the font index parses it. Then fc-cache.
// `progress`, when given, hears (files done, files found) after each file, on the caller's thread.
using Progress = std::function<void(std::size_t done, std::size_t total)>;
Report install(std::span<const std::filesystem::path> inputs, const Places& places, const Progress& progress = {});

// Moves each file, which must lie in one of places.own, to the trash. Then fc-cache.
Report remove(std::span<const std::filesystem::path> files, const Places& places);

// Whether the file lies under one of places.own: the files remove() may move to the trash.
bool in_own_folder(const std::filesystem::path& file, const Places& places);

// A name in the user's folders: `name` when free, else "stem-2.ext", "stem-3.ext", ...
std::filesystem::path free_name(const std::filesystem::path& dir, const std::string& name);

// A family name made safe as one folder name: no '/', no control character, no leading dot,
// at most kMaxFolderBytes bytes of whole UTF-8 characters; "Unnamed" when nothing is left.
inline constexpr std::size_t kMaxFolderBytes = 120;
std::string folder_name(std::string_view family);

// "file://" URL escaping of a path as the trash's Path= key wants it.
std::string url_escape(std::string_view path);

// Runs `fc-cache DIR`; its message when it fails.
std::optional<std::string> refresh_fontconfig(const std::filesystem::path& dir);

// Runs a program found on PATH with its standard output captured (at most `limit` bytes);
// the output, or why it could not run or what it printed to standard error.
struct ToolRun {
  int status = -1;  // exit status, -1 when killed or not started
  std::string out;
};
std::expected<ToolRun, std::string> run_tool(const std::vector<std::string>& argv,
                                              std::size_t limit = 1 << 20);

}  // namespace vo::manage
