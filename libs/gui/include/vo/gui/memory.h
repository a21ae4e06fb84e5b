#pragma once
// Per-context memory: typed values under a text id, living as long as the context.
// Interface thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace vo::gui {

class Memory {
 public:
  // The value under `id`, created with T{} when absent or of another type.
  template <class T>
  T& get_or_default(std::string_view id) {
    if (T* v = get<T>(id)) return *v;
    return insert<T>(id, T{});
  }
  // The value under `id`, or null when absent or of another type.
  template <class T>
  T* get(std::string_view id) {
    auto it = values_.find(id);
    if (it == values_.end() || it->second->type != typeid(T)) return nullptr;
    return &static_cast<Holder<T>*>(it->second.get())->value;
  }
  template <class T>
  T& insert(std::string_view id, T value) {
    auto holder = std::make_unique<Holder<T>>(std::move(value));
    T& ref = holder->value;
    values_.insert_or_assign(std::string(id), std::move(holder));
    return ref;
  }
  void remove(std::string_view id) {
    auto it = values_.find(id);
    if (it != values_.end()) values_.erase(it);
  }
  bool contains(std::string_view id) const { return values_.find(id) != values_.end(); }
  std::size_t size() const { return values_.size(); }

 private:
  struct Base {
    explicit Base(std::type_index t) : type(t) {}
    virtual ~Base() = default;
    std::type_index type;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(T v) : Base(typeid(T)), value(std::move(v)) {}
    T value;
  };
  std::map<std::string, std::unique_ptr<Base>, std::less<>> values_;
};

}  // namespace vo::gui
