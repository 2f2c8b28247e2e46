#pragma once
// The exit statuses, under the companion's own names.

#include "core/ExitCodes.h"

namespace cli {

using core::ExitCode;
using enum core::ExitCode;
using core::PluginStatus;
using enum core::PluginStatus;
using core::ExitCodeHelp;

} // namespace cli
