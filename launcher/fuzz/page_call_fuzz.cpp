// The readers of a page call's arguments: the launcher's commands (text, optional text, optional
// count, the settings record, all of a command's at once) and the shell's services (text, id,
// flag), on any argument object.

#include "commands/settings/launcher_settings.hpp"
#include "dispatch/command_args.hpp"
#include "fuzz_input.hpp"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto args = json::parse(fuzz::text_of(data, size));
    if (!args || args->kind != json::Kind::object)
        return 0;
    PageCall call{.name = "save_settings", .args = std::move(*args), .reply = {}, .app = {}};
    for (std::string_view key : {"path", "email", "channel"}) {
        auto required = required_text(call, key);
        auto optional = optional_text(call, key);
        fuzz::require(required.has_value() == (optional.has_value() && optional->has_value()),
                      "a present text is read alike by both readers");
    }
    auto all =
        read_args(call, text_arg("email"), optional_text_arg("channel"), optional_u32_arg("limit"));
    fuzz::require(all.has_value() == (required_text(call, "email").has_value() &&
                                      optional_text(call, "channel").has_value() &&
                                      optional_u32(call, "limit").has_value()),
                  "the arguments are read together as one by one");
    (void)required_with<LauncherSettings>(
        call, "settings", [](const json::Value& v) { return launcher_settings_from_json(v); });
    (void)string_arg(call.args, "label");
    (void)id_arg(call.args, "rid");
    (void)bool_arg(call.args, "focus");
    return 0;
}
