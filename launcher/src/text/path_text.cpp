#include "text/path_text.hpp"

#include "text/utf8.hpp"

namespace veltrane {

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    auto u8 = path.u8string();
    return text::to_valid_utf8(std::string(u8.begin(), u8.end()));
#else
    return text::to_valid_utf8(path.native());
#endif
}

std::filesystem::path path_from_text(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

} // namespace veltrane
