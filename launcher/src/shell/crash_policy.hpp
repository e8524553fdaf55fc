#pragma once
// What the launcher does when the page's process ends unexpectedly, the same on every system: the
// page is loaded again a few times, then the player chooses between a restart and quitting
// instead of being left with a dead window.

#include "shell/shell_state.hpp"

namespace veltrane::shell {

inline constexpr int max_page_reloads = 3;

enum class CrashStep { reload, offer_restart };

// The step after one more end of the page's process; counts the reloads in `shell`.
CrashStep after_page_crash(Shell& shell);

// The native message that offers the restart (accept) or quitting (decline).
MessageRequest restart_choice(const Shell& shell);

// Shows the restart choice through the view and carries out the answer: a restart with the same
// arguments, or the end of the launcher with exit code 0.
void offer_restart(Shell& shell);

} // namespace veltrane::shell
