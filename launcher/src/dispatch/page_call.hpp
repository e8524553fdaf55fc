#pragma once
// One call of the page as the bridge hands it to the dispatcher.

#include "dispatch/app_handle.hpp"
#include "json/value.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace veltrane {

// A command's answer: the reply written as compact JSON text, or the failure text.
using CommandResult = std::expected<std::string, std::string>;
using ReplySink = std::function<void(CommandResult)>;

struct PageCall {
    std::string name;
    json::Value args;                     // the argument object
    ReplySink reply;                      // answers the call exactly once; any thread
    std::shared_ptr<const AppHandle> app; // from the calling window
};

} // namespace veltrane
