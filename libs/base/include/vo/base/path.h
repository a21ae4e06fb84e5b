#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vo::base {

// Total order over paths comparing component by component, each as raw bytes
// ("path order"): "/a/b" < "/a/b/c" < "/a/b-c" because "b" < "b-c".
int compare_paths(const std::filesystem::path& a, const std::filesystem::path& b);
struct PathLess {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    return compare_paths(a, b) < 0;
  }
};

// Sorts into path order; equal paths keep no particular order.
void sort_paths(std::vector<std::filesystem::path>& paths);

// True when `path` is `root` or lies below it, compared component by component.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// Display text of a path: its bytes as UTF-8, invalid sequences replaced by U+FFFD.
std::string display(const std::filesystem::path& p);

}  // namespace vo::base
