// The player's settings file and launcher_config.json. Settings that are read write back, in both
// forms, to text that reads as the same settings; any object written in the file's form reads back
// and writes again unchanged.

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

void write_file_form(std::string_view text) {
    auto object = json::parse(text);
    if (!object || object->kind != json::Kind::object)
        return;
    std::string written = settings_file_text(*object);
    auto again = json::parse(written);
    fuzz::require(again.has_value(), "the file form parses");
    fuzz::require(settings_file_text(*again) == written, "the file form writes again unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 3);
    if (which == 0)
        read_settings(rest);
    else if (which == 1)
        (void)launcher_config_from_json(rest);
    else
        write_file_form(rest);
    return 0;
}
