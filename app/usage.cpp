/*
 * Keeps the command-line documentation as two constant tables, one of flags and one of environment
 * variables, and renders them in two forms from the same entries. usage_text lays out each flag's
 * usage and summary, then each variable, as aligned two-column plain text. manual_page writes a
 * roff manual page: flags in bold and arguments in italic, with the longer details used in place
 * of summaries, and each flag's exit statuses listed after the no-flag window case. flag_docs and
 * env_docs hand out the same arrays, so every reader sees one order and one wording.
 */
#include "usage.h"

#include <algorithm>
#include <array>

namespace vofont {

namespace {

// Entry order here is the order of the usage text and of both the OPTIONS and EXIT STATUS sections
// of the manual page. Each entry carries a usage pattern, a one-line summary for the usage text,
// longer details for the manual page and its exit statuses. None of these strings holds a newline,
// so each stays one row in the usage table.
constexpr std::array kFlags = {
    FlagDoc{"--audit-fonts DIR", "show every face of the font files in DIR as the window would, print a JSON report",
            "The program's self-test of its own preview. Every face of the font files directly in DIR "
            "(sub-folders are not audited) is shown as the window would show it: each catalogue "
            "language's sample at 12, 16, 24, 32, 36, 48 and 72 points, then its glyph pages, in a "
            "windowless toolkit context, with no worker thread and no user data. Prints one JSON report: "
            "counters over the folder and the first 64 issues, then, for each face that maps Arabic-script "
            "letters, the summary --arabic-report gives per language. Looked for before --version; when the flag "
            "is the last argument, DIR is C:/Windows/Fonts.",
            "0 when clean (some face, no unsafe face, no .notdef or borrowed glyph); 1 otherwise; 2 when DIR "
            "cannot be listed or the report cannot be written as JSON"},
    FlagDoc{"--arabic-report FILE [--face N] [--language CODE]",
            "print, as JSON, how a face shapes each letter, mark, ligature and digit of Arabic script",
            "Shapes face N (default 0) of FILE with HarfBuzz in contexts that force each joining form, "
            "for the letters of every Arabic-script catalogue language (or only CODE, e.g. fa or ur), and "
            "prints one JSON table: each letter's joining type and, per form, its state (present: a glyph "
            "of its own; reused: the isolated glyph in a joining position; missing: .notdef) and glyph id; "
            "each mark on its bases (attached when mark positioning moves it, else not_positioned); "
            "lam-alef and the Allah ligature; whether shadda with a haraka shapes alike in both typing "
            "orders; tatweel and justification features; the Arabic-Indic and Extended Arabic-Indic digits "
            "under the language system; and a summary per language.",
            "0; 2 when FILE cannot be read or parsed, has no face N, or CODE is not an Arabic-script "
            "catalogue language"},
    FlagDoc{"--version", "print the version banner and exit", "Prints the version banner and exits.", "0"},
    FlagDoc{"--help", "print this text and exit", "Prints the usage text and exits.", "0"},
    FlagDoc{"--scan", "run the font scan as the window would and print a JSON summary",
            "Runs the font scan as the window would (same data folder, font folders and cache) and prints "
            "one JSON summary: profile, faces, skipped files with reasons, warnings, events and families.",
            "0; 1 when the scan could not start"},
    FlagDoc{"--scan --query TEXT", "list only the families that a search for TEXT finds (lang:ar and the like)",
            "Like --scan, listing only the families that a search for TEXT finds: Arabic or English names, "
            "styles, lang:ar and the like, or Arabic typed on a Latin keyboard layout.",
            "0; 1 when the scan could not start; 2 when TEXT is missing"},
    FlagDoc{"--index-fonts DIR", "parse every font file under DIR and print the face records as JSON",
            "Parses every font file under DIR on all cores and prints {\"root\", \"files\", \"faces\", "
            "\"skipped\"} as JSON. Reads and writes no user data.",
            "0; 2 when DIR is missing or cannot be walked"},
    FlagDoc{"--shape FILE TEXT [OPTION...]",
            "shape TEXT as the preview does (--features, --variations, --language, --face), print JSON",
            "Shapes TEXT in face N (default 0) of FILE with HarfBuzz, as the preview shapes it: split into "
            "runs of one direction, each in its own script. --features takes a list such as ss01,-liga,salt=2 "
            "(on, off, an alternate), --variations one such as wght=700,wdth=87.5 (a coordinate outside its "
            "axis's range is moved into it, and a note says so), --language the text's language (ur, fa, "
            "sd-Arab…), which selects the font's forms for it. Prints each run's glyphs: glyph id, cluster "
            "(the index of its first character), advances and offsets in font units; the characters the face "
            "does not map; and notes on features the face does not have. Reads no user data.",
            "0 when shaped; 3 when shaped but the face does not map some characters of TEXT (the preview "
            "refuses such a text); 1 when FILE cannot be read, is not a font, or has no such face or axis; 2 "
            "when the arguments are wrong"},
    FlagDoc{"--specimen OUT.pdf FILE|FAMILY... [OPTION...]",
            "write a PDF specimen of fonts (--text, --size, --language), print JSON",
            "Writes OUT.pdf, A4 pages: each face of each FILE, or each style of each FAMILY of your library, "
            "starts a page with its family and style names, then --text (else the catalogue's sample of every "
            "language the face fully writes, or only that of --language), at --size points (default 24), then "
            "the same line in sizes from 9 to 72 points. The text is shaped as the preview shapes it and drawn "
            "in the face, embedded, so that it can be selected and searched. A face that does not map every "
            "character of the text is not drawn in another face: the page says so and names the missing "
            "letters. The file is written whole or not at all. Prints each face's lines, their glyphs and "
            "missing letters as JSON.",
            "0 when written and every face drew every line; 3 when written but some face cannot draw the text "
            "or some FILE or FAMILY cannot be read or found; 1 when nothing was written; 2 when the arguments "
            "are wrong"},
    FlagDoc{"--install PATH...", "install font files, and the font files under folders, for you",
            "Copies each font file, and every font file under each folder (links are not followed), into "
            "$XDG_DATA_HOME/fonts (default ~/.local/share/fonts), one folder per family, after parsing it. A "
            "file that does not parse is refused with the reason; a file whose bytes are already in a font "
            "folder is reported as already installed, with where. Then runs fc-cache so that every "
            "application sees the fonts. Prints one JSON report naming each file and its outcome.",
            "0 when every file is installed or already installed; 3 when some are and others are refused "
            "or failed; 1 when none is; 2 when no PATH is given"},
    FlagDoc{"--remove FILE...", "move your own font files to the trash",
            "Moves each font file to the desktop's trash ($XDG_DATA_HOME/Trash, with its .trashinfo), from "
            "where it can be restored; only files in your own font folders can be removed, the system's "
            "fonts can only be disabled. Then runs fc-cache. Prints one JSON report naming where each file went.",
            "0 when every file is in the trash; 3 when some are and others are refused or failed; 1 when "
            "none is; 2 when no FILE is given"},
    FlagDoc{"--disable FAMILY[:STYLE]...", "hide a family, or one style of it, from every application",
            "Adds a rule for each family, or one style of it, to the fontconfig file "
            "$XDG_CONFIG_HOME/fontconfig/conf.d/78-vofont-disabled.conf (default under ~/.config), written "
            "anew each time. Applications that list fonts through fontconfig no longer offer it; Volmek Font "
            "keeps listing it, marked disabled. A ':' in a name is written '\\:'. A STYLE is refused unless "
            "an installed font of the family has it (a family alone may be disabled before it is "
            "installed). A copy of the file that "
            "was edited by hand is renamed aside with the date, never overwritten. Prints one JSON report.",
            "0 when every name is disabled or already was; 3 when some are and others are refused; 1 when "
            "none is or the file cannot be written; 2 when no FAMILY is given"},
    FlagDoc{"--enable FAMILY[:STYLE]...", "give a disabled family or style back to every application",
            "Removes the rule for each family, or family and style, from the fontconfig file that "
            "--disable writes. Prints one JSON report.",
            "0 when every name is enabled or was not disabled; 3 when some are and others are refused; 1 "
            "when none is or the file cannot be written; 2 when no FAMILY is given"},
    FlagDoc{"--disabled", "list the families and styles you disabled, as JSON",
            "Prints the rules of the fontconfig file that --disable writes as JSON.",
            "0; 1 when the file cannot be read"},
    FlagDoc{"--duplicates", "list the faces found in more than one file, as JSON",
            "Runs the font scan as the window would and prints each face found in more than one file: "
            "files with the same PostScript name, whatever its letter case or version, with their folders, "
            "versions, sizes, whether their bytes are equal and which file fontconfig chooses now.",
            "0"},
};

// The '\n' inside a summary marks where the usage text wraps: table indents the next line under
// the text column, while roff turns it into a space so the manual page reflows it.
constexpr std::array kEnv = {
    EnvDoc{"VOFONT_FONT_DIRS", "extra font folders, separated by ':'"},
    EnvDoc{"VOFONT_DATA_DIR", "user data folder (default $XDG_DATA_HOME/Volmek/VoFont,\n"
                              "or ~/.local/share/Volmek/VoFont)"},
    EnvDoc{"VOFONT_TRACE_STARTUP", "'1' writes start-up diagnostics to standard error"},
    EnvDoc{"VOFONT_TRACE", "components whose decisions are written to standard error, one\n"
                           "line each, separated by ',': cache, scan, parse, preview, or all"},
    EnvDoc{"VOFONT_SCREENSHOT_DIR", "capture ten reference scenes as PNG files into this folder,\n"
                                    "then close the window (window 1646x1067)"},
    EnvDoc{"VOFONT_CAPTURE_IMAGES", "'0' visits the scenes without writing images"},
    EnvDoc{"VO_NO_SPLASH", "any value but '' or '0' skips the splash screen"},
};

// The exit statuses when no flag is given. They appear only in the manual page, ahead of the
// per-flag entries.
constexpr std::string_view kWindowExits = "0 when the window is closed; 1 when it cannot be opened";

// Rows "  NAME  text" with the text column after the longest name; continuation lines of a
// text line up under it.
template <class Rows, class Name, class Text>
void table(std::string& out, const Rows& rows, Name name, Text text) {
  // The text column is placed after the widest name, counted in bytes. The names are plain ASCII,
  // so bytes match columns. For example, with only "--help" (6) and "--version" (9), width is 9.
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, name(r).size());
  for (const auto& r : rows) {
    out += "  ";
    out += name(r);
    // Pads every name to width plus two spaces, so each text starts at column width + 4. For
    // "--help" with width 9 that is 9 + 2 - 6 = 5 spaces, and the text starts at column 13.
    out.append(width + 2 - name(r).size(), ' ');
    for (char c : text(r)) {
      out += c;
      // After a newline inside a text, width + 4 spaces (the two-space indent, the name column and
      // the two-space gap) put the continuation exactly under the first line's text.
      if (c == '\n') out.append(width + 4, ' ');
    }
    out += '\n';
  }
}

// Text for roff: backslashes and hyphens escaped, no line starting with a control character.
std::string roff(std::string_view s) {
  std::string out;
  for (char c : s) {
    // In roff, "\e" prints a literal backslash and "\-" prints a true minus sign, so flags such as
    // --scan come out as typed. A newline becomes a space so that each text stays on one roff
    // input line. This leaves only its first character able to start a request.
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  // A roff input line starting with '.' or '\'' would be read as a request. The zero-width "\&" in
  // front makes it plain text. Checking only the first character is enough because newlines were
  // already removed.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// "--scan --query TEXT" as bold flags and italic arguments.
std::string roff_usage(std::string_view usage) {
  // Splits on single spaces. A word starting with '-' is set in bold and any other word in italic,
  // each closed with "\fR". For example, "--scan --query TEXT" becomes "\fB\-\-scan\fR
  // \fB\-\-query\fR \fITEXT\fR". Brackets and ellipses stay inside the italic word, as in
  // "[OPTION...]". Two spaces in a row would yield an empty italic word.
  std::string out;
  std::size_t i = 0;
  while (i < usage.size()) {
    std::size_t j = usage.find(' ', i);
    if (j == std::string_view::npos) j = usage.size();
    const std::string_view word = usage.substr(i, j - i);
    if (!out.empty()) out += ' ';
    out += word.starts_with('-') ? "\\fB" : "\\fI";
    out += roff(word);
    out += "\\fR";
    // When the last word ends at the end of the string, j equals size, so i moves past it and the
    // loop ends.
    i = j + 1;
  }
  return out;
}

}  // namespace

// Both spans view namespace-scope constexpr arrays with static storage, so they stay valid for the
// whole run.
std::span<const FlagDoc> flag_docs() { return kFlags; }
std::span<const EnvDoc> env_docs() { return kEnv; }

// The usage column widths of the two tables are computed separately, so flag texts and variable
// texts may start at different columns.
std::string usage_text() {
  std::string out =
      "Usage: vofont [FLAG]\n"
      "\n"
      "Volmek Font — font manager + font intelligence.\n"
      "\n"
      "Flags:\n";
  table(out, kFlags, [](const FlagDoc& f) { return f.usage; }, [](const FlagDoc& f) { return f.summary; });
  out += "\nEnvironment:\n";
  table(out, kEnv, [](const EnvDoc& e) { return e.name; }, [](const EnvDoc& e) { return e.summary; });
  return out;
}

// The date is written as given between the header's quotes. Only the version goes through roff
// escaping.
std::string manual_page(std::string_view version, std::string_view date) {
  std::string out;
  out += ".TH VOFONT 1 \"" + std::string(date) + "\" \"Volmek Font " + roff(version) + "\" \"User Commands\"\n";
  // This text and the FILES text are written with their roff escapes by hand instead of passing
  // through roff(), because roff() would escape their backslashes.
  out += ".SH NAME\nvofont \\- font manager for Arabic and other non\\-Latin text\n";
  out += ".SH SYNOPSIS\n.B vofont\n.RI [ FLAG ]\n";
  out += ".SH DESCRIPTION\n"
         "Volmek Font scans the font folders with its own OpenType parser, caches what it learns, "
         "groups the library by the user's languages, searches in Arabic and English and previews "
         "each face without borrowing glyphs from another font.\n"
         ".PP\n"
         "Without a flag it opens its window and scans in the background. Arguments that are not "
         "flags are ignored; flags are compared as whole arguments, byte for byte.\n";
  out += ".SH OPTIONS\n";
  for (const FlagDoc& f : kFlags) {
    out += ".TP\n" + roff_usage(f.usage) + "\n";
    // Details are preferred and the summary is the fallback when details are empty. Each entry in
    // kFlags has details, so the fallback only matters for new entries.
    out += roff(f.details.empty() ? f.summary : f.details) + "\n";
  }
  out += ".SH ENVIRONMENT\n";
  for (const EnvDoc& e : kEnv) out += ".TP\n.B " + roff(e.name) + "\n" + roff(e.summary) + "\n";
  // The \fI and \fR switches set the three candidate data folders in italic, in the order they are
  // tried.
  out += ".SH FILES\n"
         ".TP\n"
         ".I $VOFONT_DATA_DIR\\fR, else \\fI$XDG_DATA_HOME/Volmek/VoFont\\fR, else \\fI~/.local/share/Volmek/VoFont\n"
         "The user data folder: \\fBfont\\-index.json\\fR (the font\\-index cache) and "
         "\\fBprofile.json\\fR (the language profile). The program's own data is compiled in.\n";
  out += ".SH EXIT STATUS\n";
  // The window case comes first, labelled "(no flag)". Then each flag's exit statuses follow under
  // the same bold and italic usage line as in OPTIONS, so "--scan" and "--scan --query TEXT" each
  // get their own entry.
  out += ".TP\n(no flag)\n" + roff(kWindowExits) + "\n";
  for (const FlagDoc& f : kFlags) out += ".TP\n" + roff_usage(f.usage) + "\n" + roff(f.exits) + "\n";
  return out;
}

}  // namespace vofont
