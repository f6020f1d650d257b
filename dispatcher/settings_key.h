// The registry key of the dispatcher's settings, read by the settings
// object and, for its `Log` value, by the log itself.
#pragma once

inline constexpr char kDispatcherKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Dispatcher";
