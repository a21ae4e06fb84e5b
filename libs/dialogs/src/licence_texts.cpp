/*
 * Gives each linked library's licence text as a string view over bytes that the build links into
 * the program: every library has a byte array and a size symbol with C linkage, and one function
 * per library pairs them. The views point into static data, so they stay valid for the whole run
 * of the program.
 */
#include "licence_texts.h"

// The texts are data/licences/*.txt, linked in as bytes by vo_embed (libs/dialogs/CMakeLists.txt).
extern "C" {
// C linkage keeps these names unmangled, so they must match the symbols emitted for each file
// exactly.
extern const unsigned char vo_licence_imgui[];
extern const unsigned long long vo_licence_imgui_size;
extern const unsigned char vo_licence_glfw[];
extern const unsigned long long vo_licence_glfw_size;
extern const unsigned char vo_licence_harfbuzz[];
extern const unsigned long long vo_licence_harfbuzz_size;
extern const unsigned char vo_licence_freetype[];
extern const unsigned long long vo_licence_freetype_size;
extern const unsigned char vo_licence_icu[];
extern const unsigned long long vo_licence_icu_size;
extern const unsigned char vo_licence_nlohmann_json[];
extern const unsigned long long vo_licence_nlohmann_json_size;
extern const unsigned char vo_licence_openssl[];
extern const unsigned long long vo_licence_openssl_size;
extern const unsigned char vo_licence_libpng[];
extern const unsigned long long vo_licence_libpng_size;
}

namespace vo::dialogs::texts {
namespace {

// The length comes from the size symbol rather than from a terminating zero, and the bytes are not
// copied.
std::string_view text(const unsigned char* bytes, unsigned long long size) {
  return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

}  // namespace

std::string_view imgui() { return text(vo_licence_imgui, vo_licence_imgui_size); }
std::string_view glfw() { return text(vo_licence_glfw, vo_licence_glfw_size); }
std::string_view harfbuzz() { return text(vo_licence_harfbuzz, vo_licence_harfbuzz_size); }
std::string_view freetype() { return text(vo_licence_freetype, vo_licence_freetype_size); }
std::string_view icu() { return text(vo_licence_icu, vo_licence_icu_size); }
std::string_view nlohmann_json() { return text(vo_licence_nlohmann_json, vo_licence_nlohmann_json_size); }
std::string_view openssl() { return text(vo_licence_openssl, vo_licence_openssl_size); }
std::string_view libpng() { return text(vo_licence_libpng, vo_licence_libpng_size); }

}  // namespace vo::dialogs::texts
