/*
 * Reads and writes content-security-policy text as an ordered list of directives, each a name
 * followed by its source words. complete_content_policy parses the configured text and makes sure
 * script-src holds 'self' and the page's script hashes. It then appends extra directives whose
 * names are not yet present and writes the list back out with "; " between directives and single
 * spaces between words. The original spacing and any empty segments are not kept.
 */
#include "context/content_policy.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace veltrane {
namespace {

struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

// Only space, tab, LF, CR and form feed separate words; any other character, vertical tab
// included, stays inside a word.
bool is_policy_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_policy_space(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !is_policy_space(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// Splits on every ';' and keeps a segment only when it has a word, so "a b;; c" yields a with
// source b and c with none. The start <= size test also visits the empty last segment after a
// trailing ';'. An empty policy yields no directives.
std::vector<Directive> parse_policy(std::string_view policy) {
    std::vector<Directive> directives;
    std::size_t start = 0;
    while (start <= policy.size()) {
        auto end = policy.find(';', start);
        if (end == std::string_view::npos)
            end = policy.size();
        auto words = split_words(policy.substr(start, end - start));
        if (!words.empty()) {
            Directive d{words.front(), {words.begin() + 1, words.end()}};
            directives.push_back(std::move(d));
        }
        start = end + 1;
    }
    return directives;
}

std::string write_policy(const std::vector<Directive>& directives) {
    std::string out;
    for (const auto& d : directives) {
        if (!out.empty())
            out += "; ";
        out += d.name;
        for (const auto& s : d.sources)
            out += " " + s;
    }
    return out;
}

// Names compare exactly, so "Script-Src" does not match "script-src". Among duplicates, the first
// directive is returned.
Directive* find_directive(std::vector<Directive>& directives, std::string_view name) {
    for (auto& d : directives)
        if (d.name == name)
            return &d;
    return nullptr;
}

// Keeps sources unique while preserving the order in which they were first added.
void add_source(Directive& d, const std::string& source) {
    if (std::find(d.sources.begin(), d.sources.end(), source) == d.sources.end())
        d.sources.push_back(source);
}

} // namespace

std::string configured_content_policy() {
    return fmt::format("default-src 'self'; img-src 'self' https://*.{} data:; "
                       "style-src 'self' 'unsafe-inline' {}; font-src 'self' {}",
                       object_storage_domain, web_font_stylesheet_host, web_font_file_host);
}

std::string complete_content_policy(std::string_view policy,
                                    std::span<const std::string> script_hashes,
                                    std::span<const std::string> extra) {
    auto directives = parse_policy(policy);
    if (!script_hashes.empty()) {
        Directive* script = find_directive(directives, "script-src");
        // The pointer is taken after the push_back and used before any later insertion into
        // directives, which could move the elements.
        if (!script) {
            directives.push_back({"script-src", {}});
            script = &directives.back();
        }
        add_source(*script, "'self'");
        for (const auto& h : script_hashes)
            add_source(*script, h);
    }
    // Each extra text may hold several directives. A name already present, whether configured or
    // from an earlier extra, keeps its first version.
    for (const auto& text : extra) {
        auto more = parse_policy(text);
        for (auto& d : more)
            if (!find_directive(directives, d.name))
                directives.push_back(std::move(d));
    }
    return write_policy(directives);
}

} // namespace veltrane
