#include "platform/processes.hpp"

#include "text/utf8.hpp"

namespace veltrane::platform {

bool task_list_names(std::string_view output, std::string_view image_name) {
    return text::to_valid_utf8(output).find(image_name) != std::string::npos;
}

} // namespace veltrane::platform
