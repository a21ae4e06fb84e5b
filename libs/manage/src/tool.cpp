/*
 * Runs an external program with its standard output captured through a pipe and its standard error
 * sent to /dev/null, returning the output (at most `limit` bytes) and its exit status;
 * refresh_fontconfig runs fc-cache on one directory this way and turns any failure into a message.
 */
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vo/manage/manage.h"

extern char** environ;

namespace vo::manage {

std::expected<ToolRun, std::string> run_tool(const std::vector<std::string>& argv, std::size_t limit) {
  if (argv.empty()) return std::unexpected("no program given");
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child, except the copy dup2 places on its standard
  // output.
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::string("cannot run ") + argv[0] + ": " + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The "p" variant searches PATH for argv[0], so a bare "fc-cache" is found.
  const int err = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (err != 0) {
    ::close(out[0]);
    return std::unexpected("cannot run " + argv[0] + ": " + std::strerror(err));
  }
  ToolRun run;
  char buf[16384];
  while (true) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the limit the rest is read and dropped, so that the tool never blocks on a full pipe.
    if (run.out.size() < limit) run.out.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), limit - run.out.size()));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::unexpected("cannot wait for " + argv[0] + ": " + std::strerror(errno));
  // A child ended by a signal has no exit code and is reported as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::optional<std::string> refresh_fontconfig(const std::filesystem::path& dir) {
  auto run = run_tool({"fc-cache", dir.string()});
  if (!run) return run.error();
  if (run->status != 0) return "fc-cache " + dir.string() + " failed with status " + std::to_string(run->status);
  return std::nullopt;
}

}  // namespace vo::manage
