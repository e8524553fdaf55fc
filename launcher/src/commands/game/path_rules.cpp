/*
 * Checks install-folder path text and lower-cases it. lower_case lower-cases text one code point
 * at a time through utf8proc. The Windows absolute-path and system-folder tests are plain prefix
 * checks on the text. check_install_path_text chains three steps: the character check, this
 * platform's absolute-path test, and, on Windows only, the refusal of system folders.
 * looks_like_game_folder applies lower_case to the path text and searches for the game's names.
 */
#include "commands/game/path_rules.hpp"

#include "commands/settings/launcher_settings.hpp"
#include "text/path_text.hpp"
#include "text/utf8.hpp"

#include <utf8proc.h>

namespace veltrane {
namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string lower_case(std::string_view text) {
    // The text goes through to_valid_utf8 first. Each code point is then lower-cased and
    // re-encoded on its own, so the output can be longer or shorter in bytes than the input.
    std::string valid = text::to_valid_utf8(text);
    std::string out;
    out.reserve(valid.size());
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(valid.size());
    while (left > 0) {
        utf8proc_int32_t c;
        auto n = utf8proc_iterate(p, left, &c);
        utf8proc_uint8_t buf[4];
        auto written = utf8proc_encode_char(utf8proc_tolower(c), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(written));
        p += n;
        left -= n;
    }
    return out;
}

bool is_windows_absolute_path(std::string_view t) {
    if (t.size() >= 3 && is_ascii_letter(t[0]) && t[1] == ':' && is_separator(t[2]))
        return true;
    // Any two leading separators pass, so "\\server\share", "//server" and "\\?\C:\x" all count as
    // absolute. A bare "C:" or a drive-relative "C:foo" fails both tests.
    return t.size() >= 2 && is_separator(t[0]) && is_separator(t[1]);
}

bool is_windows_system_folder(std::string_view text) {
    std::string lower = lower_case(text);
    // Only drive C is checked, and only as a text prefix. "C:\Windows.old" and "C:\Program Files
    // (x86)" are refused as well.
    return lower.starts_with("c:\\windows") || lower.starts_with("c:\\program files");
}

std::expected<void, std::string> check_install_path_text(std::string_view text) {
    // A NUL would cut the path short at every system call: the folder used would not be the one
    // stored (and tested by the uninstall's safety rule).
    if (auto ok = check_install_path_characters(text); !ok)
        return ok;
#ifdef _WIN32
    bool absolute = is_windows_absolute_path(text);
#else
    bool absolute = text.starts_with('/');
#endif
    if (!absolute)
        return std::unexpected("Install path must be an absolute path.");
#ifdef _WIN32
    if (is_windows_system_folder(text))
        return std::unexpected(
            "Cannot install to system directories. Please choose a different location.");
#endif
    return {};
}

bool looks_like_game_folder(const std::filesystem::path& path) {
    std::string lower = lower_case(path_text(path));
    // The test is a substring match over the whole path, so a parent folder such as
    // "D:\Veltrane\other" also matches.
    return lower.find("veltrane") != std::string::npos || lower.find("kess") != std::string::npos;
}

} // namespace veltrane
