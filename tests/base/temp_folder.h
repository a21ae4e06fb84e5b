#pragma once
// Test helpers for code that touches files and the environment: a fresh folder per test,
// whole-file reads and writes, and an environment variable put back as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vo::test {

// A fresh, empty folder under the system's temporary folder, removed with the object. The name
// holds the process id and a counter, so that tests in one binary, and binaries run side by
// side, never share one.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vo") {
    static std::atomic<unsigned> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes the bytes to a file under the folder (its parent folders made) and returns its path.
  std::filesystem::path write(const std::filesystem::path& rel, const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // A copy of the file, under its own name, directly in the folder.
  std::filesystem::path copy(const std::filesystem::path& from) const {
    const std::filesystem::path p = path_ / from.filename();
    std::filesystem::copy_file(from, p);
    return p;
  }
  // A file of `size` bytes without writing them (a hole reads as zeros).
  std::filesystem::path sized(const std::filesystem::path& rel, std::uintmax_t size) const {
    const std::filesystem::path p = write(rel, {});
    std::filesystem::resize_file(p, size);
    return p;
  }

 private:
  std::filesystem::path path_;
};

// A folder of its own for each test, named after the test and removed afterwards.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace(std::string("vo-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    root_ = dir_->path();
  }
  void TearDown() override { dir_.reset(); }

  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every file name in the folder, sorted.
  static std::vector<std::string> names(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::filesystem::path root_;

 private:
  std::optional<TempDir> dir_;
};

// Puts an environment variable back as it was.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  void set(const char* v) { setenv(name_, v, 1); }
  void unset() { unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace vo::test
