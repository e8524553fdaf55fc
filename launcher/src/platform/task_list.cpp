#include "platform/processes.hpp"

namespace veltrane::platform {

bool task_list_names(std::string_view output, std::string_view image_name) {
    // The list is in the console's code page; the image name is ASCII, and an ASCII run is found
    // the same in the raw bytes as in any decoding of them.
    return output.find(image_name) != std::string_view::npos;
}

} // namespace veltrane::platform
