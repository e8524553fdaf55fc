// The player's settings file and launcher_config.json. Settings that are read write back, in both
// forms, to text that reads as the same settings.

#include "commands/settings/launcher_settings.hpp"
#include "config/launcher_config.hpp"
#include "fuzz_input.hpp"

using namespace veltrane;

namespace {

void read_settings(std::string_view text) {
    auto settings = launcher_settings_from_json(text);
    if (!settings)
        return;
    for (JsonForm form : {JsonForm::indented, JsonForm::compact}) {
        std::string written = launcher_settings_to_json(*settings, form);
        auto again = launcher_settings_from_json(written);
        fuzz::require(again.has_value(), "written settings read back");
        fuzz::require(launcher_settings_to_json(*again, form) == written,
                      "written settings read back unchanged");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 2);
    if (which == 0)
        read_settings(rest);
    else
        (void)launcher_config_from_json(rest);
    return 0;
}
