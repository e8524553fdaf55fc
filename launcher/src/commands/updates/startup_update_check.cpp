#include "commands/updates/startup_update_check.hpp"

namespace veltrane {

void startup_update_check(std::shared_ptr<const AppHandle>) {}

} // namespace veltrane
