/*
 * run_manage sends a request variant to the matching vo::manage operation. Except for
 * AskFontconfig, it then reads the rule file again, so the result carries the rules now in force.
 * start_manage runs the same thing on a detached thread. Progress and the final ManageDone go
 * through a bounded channel, and repaint is called so the window drains it.
 */
#include "library/manage_ops.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <type_traits>

namespace vofont {

namespace {

// Progress events beyond this many waiting are dropped: the next one says the same, later.
constexpr std::size_t kManageEventCapacity = 64;

void read_rules(ManageDone& done, const vo::manage::Places& places) {
  // Whatever our file holds now is what the window marks; a file that is not ours is left
  // for the next change to set aside and report.
  auto state = vo::manage::load_rules(places, false);
  // Exactly one of rules_now and rules_error ends up set.
  if (state) done.rules_now = std::move(state->rules);
  else done.rules_error = state.error();
}

}  // namespace

ManageDone run_manage(ManageRequest request, const vo::manage::Places& places,
                      const std::function<void(ManageProgress)>& progress) {
  ManageDone done;
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, InstallFiles>) {
          // Install alone reports progress, and only when a callback was given.
          done.files = vo::manage::install(r.inputs, places, [&](std::size_t n, std::size_t total) {
            if (progress) progress({n, total});
          });
        } else if constexpr (std::is_same_v<R, TrashFiles>) {
          done.files = vo::manage::remove(r.files, places);
        } else if constexpr (std::is_same_v<R, ChangeRules>) {
          done.rules = vo::manage::change_rules(r.names, r.disable, places);
        } else {
          done.groups = r.groups;
          vo::manage::mark_fontconfig_choice(done.groups);
        }
      },
      request);
  // Asking fontconfig changes no files, so the rules are not read again.
  if (!std::holds_alternative<AskFontconfig>(request)) read_rules(done, places);
  // Moved in last, because the visitor above used the request by reference.
  done.request = std::move(request);
  return done;
}

vo::base::Receiver<ManageEvent> start_manage(ManageRequest request, vo::manage::Places places,
                                             std::function<void()> repaint) {
  auto [tx, rx] = vo::base::channel<ManageEvent>(kManageEventCapacity);
  // A copy is kept before tx is moved into the thread, so a thread that fails to start can still
  // post a result.
  vo::base::Sender<ManageEvent> failure_tx = tx;
  try {
    std::thread worker([tx = std::move(tx), request = std::move(request), places = std::move(places),
                        repaint]() mutable {
      ::pthread_setname_np(::pthread_self(), "vofont-manage");
      ManageDone done = run_manage(std::move(request), places, [&](ManageProgress p) {
        // When 64 events are already waiting, try_send drops the progress event and repaint is
        // asked for, so the window empties the queue.
        if (!tx.try_send(ManageEvent(p)) && repaint) repaint();
      });
      // The final result uses a blocking send, so it is never dropped the way progress can be.
      tx.send(ManageEvent(std::move(done)));
      if (repaint) repaint();
    });
    // Detached: the thread owns its sender and ends on its own, and the caller learns the outcome
    // only through the channel.
    worker.detach();
  } catch (const std::system_error& e) {
    ManageDone done;
    // A failed start is always reported as a files report with one warning, whatever kind of
    // request it was.
    done.files = vo::manage::Report{};
    done.files->warnings.push_back(std::string("Cannot start the change: ") + e.what());
    failure_tx.try_send(ManageEvent(std::move(done)));
    if (repaint) repaint();
  }
  return std::move(rx);
}

}  // namespace vofont
