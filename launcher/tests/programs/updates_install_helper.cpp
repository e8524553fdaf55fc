// Runs one download_update against a given CDN and install folder, for the test that kills an
// install at random points. Usage: updates_install_helper CDN_URL INSTALL_DIR CHANNEL
// Prints the installed version or the error; exit status 0 on success, 1 on failure.

#include "commands/updates/download_update.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CDN_URL INSTALL_DIR CHANNEL\n", argv[0]);
        return 2;
    }
    auto client = veltrane::http::make_client(); // the launcher's own limits
    if (!client)
        return 2;
    veltrane::UpdateContext context{argv[1], *client, argv[2]};
    veltrane::DownloadCounters counters;
    auto result = veltrane::run_download_update(context, std::string(argv[3]), counters,
                                                [] { return false; });
    std::printf("%s\n", result ? result->c_str() : result.error().c_str());
    return result ? 0 : 1;
}
