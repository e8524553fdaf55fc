#pragma once
// The window's permissions on the shell's own commands ("plugin:<service>|<command>"): the grant
// for the launcher's page in the window `main`, and the check made before any service is called.
// The launcher's own commands (names without "plugin:") are outside the grant and never checked.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

enum class CallOrigin {
    local, // the launcher's own embedded page
    remote // any other address
};

struct GrantEntry {
    CallOrigin origin = CallOrigin::local;
    std::vector<std::string> window_labels; // exact labels; the grant has no wildcard
};

struct PermissionAuthority {
    // Command key -> the grant entries that reach it (a key granted through two permission sets
    // holds two equal entries; one match suffices).
    std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;
};

// The grant of the window `main`, built from the permission sets it is given.
PermissionAuthority build_permission_authority();

// True when a grant entry of `key` matches the calling window and page origin.
bool command_allowed(const PermissionAuthority& authority, std::string_view key,
                     std::string_view window_label, CallOrigin origin);

// The refusal text for a command outside the grant.
std::string refusal_text(std::string_view key);

// The launcher's own shell service keys (the protected token store), granted to `main` beside
// the shell's sets.
std::span<const std::string_view> token_store_keys();

} // namespace veltrane
