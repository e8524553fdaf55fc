#pragma once
// The launcher's own URI scheme ("kess://localhost/..."), answered from the embedded page files.

#include "shell/file_response.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {

// Registers the scheme on the shell's web context as secure and CORS-enabled, so that module
// scripts, fetch and the page's local storage work as on a secure origin.
void register_page_scheme(GtkShell& shell);

// The policy settings the shell serves HTML pages with.
PolicySettings shell_policy(const GtkShell& shell);

} // namespace veltrane::shell
