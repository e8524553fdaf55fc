#pragma once
#include <string>

namespace veltrane::text {

// "404 Not Found"; a code without a standard reason phrase gives "599 <unknown status code>".
std::string status_text(long code);

} // namespace veltrane::text
