/*
 * Reads, creates and saves the language profile in the data folder. load_profile parses the stored
 * file; only a missing file leads to a profile built from the detected languages and saved at
 * once. save_profile checks its text by size and by parsing it back, then sets aside an unreadable
 * stored profile with preserve_profile before the atomic write replaces it.
 */
#include "library/storage.h"

#include <string>

#include "vo/base/try.h"

namespace vofont::storage {
namespace fs = std::filesystem;
using vo::base::IoError;
using vo::base::create_dir_all;
using vo::base::read_bounded;
using vo::base::write_atomic;
using vo::langs::Profile;

namespace {

const std::string kPreservedPrefix =
    "Your saved language profile could not be read and has been preserved: ";

}  // namespace

std::expected<Profile, std::string> load_profile(const fs::path& dir,
                                                 const std::vector<vo::langs::Detected>& detected) {
  auto text = read_bounded(dir / kProfileFile, kProfileLimit);
  if (text) {
    auto profile = Profile::from_json(*text);
    if (!profile) return std::unexpected(kPreservedPrefix + profile.error().message());
    return std::move(*profile);
  }
  // A read error other than a missing file is reported rather than answered with a fresh profile.
  if (text.error().kind != IoError::Kind::NotFound)
    return std::unexpected(kPreservedPrefix + text.error().message);
  Profile fresh = Profile::from_detected_with_fallback(detected, "en");
  VO_TRY(save_profile(dir, fresh));
  return fresh;
}

std::expected<void, std::string> save_profile(const fs::path& dir, const Profile& profile) {
  auto text = profile.to_json();
  if (!text) return std::unexpected(text.error().message());
  if (text->size() > kProfileLimit)
    return std::unexpected("The language profile exceeds its storage limit");
  // Parsing the serialized text back means only a profile that loads again is written.
  if (auto check = Profile::from_json(*text); !check) return std::unexpected(check.error().message());
  if (auto made = create_dir_all(dir); !made)
    return std::unexpected("Cannot create your data directory: " + made.error().message);

  const fs::path path = dir / kProfileFile;
  auto stored = read_bounded(path, kProfileLimit);
  // A stored file that cannot be read or fails to parse counts as damaged; a missing one does not.
  bool damaged;
  if (stored) damaged = !Profile::from_json(*stored).has_value();
  else damaged = stored.error().kind != IoError::Kind::NotFound;
  if (damaged) {
    VO_TRY(preserve_profile(path));
  }
  if (auto written = write_atomic(path, *text); !written)
    return std::unexpected("Cannot save your languages: " + written.error().message);
  return {};
}

std::expected<void, std::string> preserve_profile(const fs::path& profile_path) {
  const std::string failed = "Cannot preserve your previous language profile: ";
  const fs::path folder = profile_path.parent_path();
  for (int n = 0; n < kRecoveryCopies; ++n) {
    const fs::path candidate = folder / ("profile.corrupt-" + std::to_string(n) + ".json");
    // create_new reserves the name, so an existing recovery copy gives AlreadyExists and the next
    // number is tried; none is overwritten.
    if (auto reserved = vo::base::create_new(candidate); !reserved) {
      if (reserved.error().kind == IoError::Kind::AlreadyExists) continue;
      return std::unexpected(failed + reserved.error().message);
    }
    std::error_code moved;
    fs::rename(profile_path, candidate, moved);
    if (moved) {
      std::error_code ignored;
      // The reserved placeholder is removed so a failed rename leaves no empty copy holding a
      // number.
      fs::remove(candidate, ignored);
      return std::unexpected(failed + IoError::from_code(moved).message);
    }
    return {};
  }
  // Reached when all kRecoveryCopies names are taken; save_profile then fails without writing.
  return std::unexpected("The language-profile recovery copies need to be reviewed before saving");
}

}  // namespace vofont::storage
