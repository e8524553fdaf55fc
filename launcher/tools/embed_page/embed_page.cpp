// Build-time tool: embeds a built page folder into the launcher.
//
//   embed_page <page-folder> <output-folder> <function-name>
//
// Stores every file as one Brotli stream (<output-folder>/blobs/<n>.br), computes the policy
// hashes of the script files ('sha256-<base64>' of the served bytes; scripts that index.html does
// not load itself first, then the ones it loads, each group in path order) and writes
// <output-folder>/<function-name>.cpp, which defines `veltrane::EmbeddedAssets <function-name>()`
// over the streams (included with .incbin). Files are only rewritten when their content changes,
// and a stream is only recompressed when its source changed, so an unchanged page costs nothing.

#include <brotli/encode.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool write_if_changed(const fs::path& p, const std::string& bytes) {
    if (auto old = read_all(p); old && *old == bytes)
        return true;
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

std::string sha256_raw(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string hex(const std::string& raw) {
    std::string out;
    for (unsigned char c : raw)
        out += fmt::format("{:02x}", c);
    return out;
}

std::string base64(const std::string& raw) {
    std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(raw.data()),
                            static_cast<int>(raw.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> brotli_encode(const std::string& bytes) {
    // Large files (the music) are compressed already; a lower quality keeps builds quick.
    int quality = bytes.size() > (1u << 20) ? 5 : BROTLI_MAX_QUALITY;
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 1024, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        return std::nullopt;
    out.resize(size);
    return out;
}

std::string asm_string(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            out += fmt::format("\\{}", static_cast<char>(c));
        else if (c < 0x20 || c >= 0x7f)
            out += fmt::format("\\{:03o}", c);
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

bool is_script(const std::string& path) {
    return path.ends_with(".js") || path.ends_with(".mjs");
}

// Script paths that the document loads with a <script src="...">.
std::vector<std::string> scripts_loaded_by(const std::string& html) {
    std::vector<std::string> out;
    static const std::regex tag(R"(<script\b[^>]*\bsrc\s*=\s*["']([^"']+)["'])", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag);
         it != std::sregex_iterator(); ++it) {
        std::string src = (*it)[1];
        if (src.starts_with("./"))
            src.erase(0, 1);
        if (!src.starts_with("/"))
            src.insert(0, 1, '/');
        out.push_back(src);
    }
    return out;
}

struct PageFile {
    std::string path; // "/assets/x.js"
    fs::path source;
    std::string digest; // raw SHA-256 of the served bytes
    std::size_t served_size = 0;
};

} // namespace

// A build step: an exception ends it with the exception's message, as any failure should.
int main(int argc, char** argv) { // NOLINT(bugprone-exception-escape)
    if (argc != 4) {
        std::fprintf(stderr, "usage: embed_page <page-folder> <output-folder> <function-name>\n");
        return 2;
    }
    fs::path page = argv[1], out = argv[2];
    std::string function = argv[3];
    if (!std::regex_match(function, std::regex("[A-Za-z_][A-Za-z0-9_]*"))) {
        std::fprintf(stderr, "embed_page: %s is not a function name\n", function.c_str());
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(page, ec)) {
        std::fprintf(stderr, "embed_page: %s is not a folder\n", page.c_str());
        return 1;
    }
    fs::path blobs = out / (function + "_blobs");
    fs::create_directories(blobs, ec);
    if (ec) {
        std::fprintf(stderr, "embed_page: cannot create %s: %s\n", blobs.c_str(),
                     ec.message().c_str());
        return 1;
    }

    std::vector<PageFile> files;
    for (auto it = fs::recursive_directory_iterator(page, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        auto rel = fs::relative(it->path(), page).generic_string();
        if (rel.starts_with(".") || rel.find("/.") != std::string::npos)
            continue; // hidden files are not part of the page
        files.push_back(PageFile{"/" + rel, it->path(), {}, 0});
    }
    if (ec) {
        std::fprintf(stderr, "embed_page: cannot read %s: %s\n", page.c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end(),
              [](const PageFile& a, const PageFile& b) { return a.path < b.path; });

    std::string index_html;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto& f = files[i];
        auto bytes = read_all(f.source);
        if (!bytes) {
            std::fprintf(stderr, "embed_page: cannot read %s\n", f.source.c_str());
            return 1;
        }
        f.digest = sha256_raw(*bytes);
        f.served_size = bytes->size();
        if (f.path == "/index.html")
            index_html = *bytes;
        fs::path blob = blobs / fmt::format("{}.br", i);
        fs::path stamp = blobs / fmt::format("{}.sha256", i);
        auto old_stamp = read_all(stamp);
        if (old_stamp && *old_stamp == hex(f.digest) && fs::exists(blob))
            continue;
        auto stream = brotli_encode(*bytes);
        if (!stream || !write_if_changed(blob, *stream) ||
            !write_if_changed(stamp, hex(f.digest))) {
            std::fprintf(stderr, "embed_page: cannot store %s\n", f.path.c_str());
            return 1;
        }
    }
    if (index_html.empty())
        std::fprintf(stderr, "embed_page: warning: %s has no index.html\n", page.c_str());

    // Script hashes: on-demand modules first, then the scripts the document loads.
    auto loaded = scripts_loaded_by(index_html);
    std::vector<const PageFile*> late, early;
    for (const auto& f : files) {
        if (!is_script(f.path))
            continue;
        bool by_document = std::find(loaded.begin(), loaded.end(), f.path) != loaded.end();
        (by_document ? late : early).push_back(&f);
    }
    early.insert(early.end(), late.begin(), late.end());

    std::string prefix = "veltrane_page_" + function + "_";
    std::string cpp;
    cpp += fmt::format("// Generated by embed_page from {}; do not edit.\n", page.generic_string());
    cpp += "#include \"context/embedded_assets.hpp\"\n\n";
    // PE's assembler has no section stack and no hidden symbols: the blobs go to .rdata and the
    // assembler is left in .text, where the compiler's code that follows goes anyway.
    cpp += "#if defined(_WIN32)\n#define VELTRANE_RODATA \".section .rdata,\\\"dr\\\"\\n\"\n";
    cpp += "#define VELTRANE_HIDDEN(name) \"\"\n#define VELTRANE_END \".text\\n\"\n";
    cpp += "#else\n#define VELTRANE_RODATA \".pushsection .rodata\\n\"\n";
    cpp += "#define VELTRANE_HIDDEN(name) \".hidden \" name \"\\n\"\n";
    cpp += "#define VELTRANE_END \".popsection\\n\"\n#endif\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto blob = fs::absolute(blobs / fmt::format("{}.br", i)).generic_string();
        cpp += fmt::format("// {} sha256 {} ({} bytes served)\n", files[i].path,
                           hex(files[i].digest), files[i].served_size);
        cpp += fmt::format("asm(VELTRANE_RODATA\n"
                           "    \".balign 16\\n.globl {0}{1}\\n\" VELTRANE_HIDDEN(\"{0}{1}\") "
                           "\"{0}{1}:\\n\"\n"
                           "    \".incbin \\\"{2}\\\"\\n\"\n"
                           "    \".globl {0}{1}_end\\n\" VELTRANE_HIDDEN(\"{0}{1}_end\") "
                           "\"{0}{1}_end:\\n.byte 0\\n\" VELTRANE_END);\n",
                           prefix, i, asm_string(asm_string(blob)));
    }
    cpp += "\nextern \"C\" {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        cpp += fmt::format("extern const unsigned char {0}{1}[];\nextern const unsigned char "
                           "{0}{1}_end[];\n",
                           prefix, i);
    cpp += "}\n\nnamespace veltrane {\n\n";
    cpp += fmt::format("EmbeddedAssets {}() {{\n    EmbeddedAssets a;\n", function);
    for (std::size_t i = 0; i < files.size(); ++i)
        cpp += fmt::format(
            "    a.files.push_back({{{0}, {{{1}{2}, static_cast<std::size_t>({1}{2}_end "
            "- {1}{2})}}}});\n",
            cpp_string(files[i].path), prefix, i);
    for (const auto* f : early)
        cpp += fmt::format("    a.script_hashes.push_back({});\n",
                           cpp_string("'sha256-" + base64(f->digest) + "'"));
    cpp += "    a.page_hashes.push_back({\"/index.html\", {}});\n";
    cpp += "    return a;\n}\n\n} // namespace veltrane\n";

    if (!write_if_changed(out / (function + ".cpp"), cpp)) {
        std::fprintf(stderr, "embed_page: cannot write %s.cpp\n", function.c_str());
        return 1;
    }
    return 0;
}
