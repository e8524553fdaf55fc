// Start-up benchmark: time from exec to the page's first script (DOMContentLoaded, which follows
// the page's module scripts), for the launcher and for a bare WebKitGTK window of this program's
// own that serves the same built page from a custom scheme. Both run in the same session, in
// alternating rounds, and report through the same probe script.
//
//   startup_bench <launcher> <page folder> [rounds]
//   startup_bench --bare <page folder>            (the bare window; started by the benchmark)

#include "shell/bridge_script.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ---- the bare window ----

fs::path bare_root;

// Content type for a served file, chosen by its extension; anything not listed goes out as
// application/octet-stream.
const char* mime_for(const std::string& path) {
    auto ends = [&](const char* e) { return path.ends_with(e); };
    if (ends(".html"))
        return "text/html";
    if (ends(".js"))
        return "text/javascript";
    if (ends(".css"))
        return "text/css";
    if (ends(".woff2"))
        return "font/woff2";
    if (ends(".mp3"))
        return "audio/mpeg";
    return "application/octet-stream";
}

void on_bare_request(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/")
        path = "/index.html";
    std::ifstream in(bare_root / path.substr(1), std::ios::binary);
    // A path naming no readable file under bare_root is answered with index.html, and the content
    // type follows that substitution, so a request for /settings comes back as text/html.
    if (!in) {
        in = std::ifstream(bare_root / "index.html", std::ios::binary);
        path = "/index.html";
    }
    std::ostringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    // The memory stream keeps its own hold on the bytes for the reply, so both local references
    // are released once the request is finished.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes.size()),
                                     mime_for(path));
    g_object_unref(stream);
    g_bytes_unref(data);
}

// Appends "ready" to the file named by VELTRANE_STARTUP_PROBE each time the probe script posts a
// launcherProbe message; without that variable it does nothing. In the benchmark that file is the
// FIFO that time_to_first_script reads.
void on_bare_probe(WebKitUserContentManager*, JSCValue*, gpointer) {
    if (const char* probe = std::getenv("VELTRANE_STARTUP_PROBE")) {
        if (FILE* f = std::fopen(probe, "a")) {
            std::fputs("ready\n", f);
            std::fclose(f);
        }
    }
}

// Its own web context with the bare scheme registered as secure and CORS-enabled, the same probe
// script injected at document start in the top frame, and a 1280x800 window; blocks in gtk_main
// until the window is destroyed.
int run_bare(const char* page) {
    bare_root = page;
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", on_bare_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(
        veltrane::shell::startup_probe_script().data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The ::launcherProbe detail matches the handler name registered just below; messages for any
    // other name never reach on_bare_probe.
    g_signal_connect(content, "script-message-received::launcherProbe", G_CALLBACK(on_bare_probe),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "launcherProbe");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, "bare://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// ---- the benchmark ----

// Starts a program and returns the seconds until the probe file says "ready" (or -1).
double time_to_first_script(const std::vector<std::string>& argv, const fs::path& probe) {
    // The probe is a FIFO: opened without O_NONBLOCK this would wait for a writer, so it is opened
    // non-blocking before the child exists, and reads return nothing until the child's probe
    // writes.
    int fd = open(probe.c_str(), O_RDONLY | O_NONBLOCK);
    // The clock starts before fork, so each figure includes fork and exec.
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("VELTRANE_STARTUP_PROBE", probe.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The child's stderr goes to /dev/null so its messages do not mix with the round lines.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execv(args[0], args.data());
        // Exit code 127 if execv fails; the parent then waits out the full 60 seconds and returns
        // -1.
        _exit(127);
    }
    double seconds = -1;
    std::string got;
    // Polls every half millisecond for up to 60 seconds; "ready" can arrive split across reads, so
    // bytes accumulate in got before the search.
    while (Clock::now() - start < std::chrono::seconds(60)) {
        char buf[64];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        if (got.find("ready") != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        usleep(500);
    }
    close(fd);
    // The child is stopped whether or not it reported, and reaped before the next round starts.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    usleep(300 * 1000); // let the web processes of this round go away
    return seconds;
}

// Upper median: for 1,2,3,4 it returns 3; an empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // The benchmark starts each bare window by running itself with --bare, so this branch is what
    // those rounds exec.
    if (argc >= 3 && std::string(argv[1]) == "--bare")
        return run_bare(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench <launcher> <page folder> [rounds]\n");
        return 2;
    }
    const std::string launcher = fs::absolute(argv[1]);
    const std::string page = fs::absolute(argv[2]);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 10;
    const std::string self = fs::read_symlink("/proc/self/exe");

    // A fresh HOME and XDG folders, so neither program finds settings or caches from earlier runs;
    // the warm-up round fills the caches here.
    char tmpl[] = "/tmp/veltrane-startup-XXXXXX";
    fs::path home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    fs::path probe = home / "probe";
    // A FIFO rather than a plain file, so each round reads only what its own child writes.
    mkfifo(probe.c_str(), 0600);

    std::vector<double> ours, bare;
    for (int i = 0; i < rounds + 1; ++i) {
        double a = time_to_first_script({launcher}, probe);
        double b = time_to_first_script({self, "--bare", page}, probe);
        if (i == 0)
            continue; // the first round warms the caches of both
        // A program that never reported (-1) is left out of its median, though its round line
        // still prints -1000 ms.
        if (a > 0)
            ours.push_back(a);
        if (b > 0)
            bare.push_back(b);
        std::printf("round %d: launcher %.1f ms, bare window %.1f ms\n", i, a * 1000, b * 1000);
    }
    fs::remove_all(home);
    if (ours.empty() || bare.empty()) {
        std::printf("no measurement: a program never reported its first script\n");
        return 1;
    }
    // A ratio above 1 means the launcher reaches its first script later than the bare window.
    double m_ours = median(ours), m_bare = median(bare);
    std::printf("median from exec to the page's first script: launcher %.1f ms, bare WebKitGTK "
                "window %.1f ms, ratio %.3f (target at most 1.1)\n",
                m_ours * 1000, m_bare * 1000, m_ours / m_bare);
    return 0;
}
