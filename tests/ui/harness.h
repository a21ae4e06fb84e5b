#pragma once
// A FontApp without a window whose scan workers are channels the test feeds, and the scan
// events the tests send it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "library/model_fixtures.h"
#include "ui/app.h"

namespace vofont {

using vo::base::Receiver;
using vo::base::Sender;

// A FontApp whose scan workers are channels the test feeds.
struct Harness {
  vo::gui::Context ctx;
  std::vector<Sender<ScanEvent>> senders;
  std::vector<FontApp::DataDir> started_with;
  std::ostringstream trace;
  // Profiles the application saved, with the folder it saved them in.
  std::vector<std::pair<std::filesystem::path, vo::langs::Profile>> saved;
  std::unique_ptr<FontApp> app;

  Harness() {
    app = std::make_unique<FontApp>(ctx, FontApp::Clock::now(), [this](vo::gui::Context&, FontApp::DataDir dir) {
      started_with.push_back(std::move(dir));
      auto [tx, rx] = vo::base::channel<ScanEvent>(64);
      senders.push_back(std::move(tx));
      return std::move(rx);
    });
    app->trace = true;
    app->trace_out = &trace;
    // These frames are instants apart; the splash would hold back the start-up lines.
    app->splash.reset();
    app->save_profile = [this](const std::filesystem::path& dir,
                               const vo::langs::Profile& p) -> std::expected<void, std::string> {
      saved.emplace_back(dir, p);
      return {};
    };
  }
  void send(ScanEvent e) { ASSERT_FALSE(senders.back().send(std::move(e)).has_value()); }
  // Frames without a window: the whole draw, as the shell would run it.
  void frame(vo::gui::RawInput input = {}) {
    ctx.run_frame([&](vo::gui::Context& c) { app->draw(c); }, std::move(input));
  }
};

inline ProfileReady profile_event(std::vector<std::string> codes, std::optional<std::string> dir = "/data",
                           std::optional<std::string> warning = std::nullopt) {
  ProfileReady p;
  for (auto& c : codes) p.profile.entries.push_back({c, {}});
  p.detected = {{"ar", vo::langs::DetectSource::Os}};
  p.data_dir = std::move(dir);
  p.warning = std::move(warning);
  return p;
}

inline Faces faces_event(std::vector<FaceRecord> faces, std::uint64_t skipped = 0,
                  std::optional<std::string> warning = std::nullopt) {
  return Faces{std::move(faces), std::move(warning), skipped};
}
}  // namespace vofont
