#pragma once
// The exit statuses of the companion and its fleet monitor: one per cause, so that a script can tell
// what went wrong.

namespace core {

enum ExitCode : int {
    Success = 0,
    BadArguments = 2,   // an option or value that is not allowed; nothing was sent
    BadFile = 3,        // a file that cannot be read, is no serial-number file, or cannot be written; a monitor
                        // configuration or a limits file with mistakes
    PortUnavailable = 4, // the port does not exist, is busy, is not permitted, or went away; or the
                         // connection to a device server cannot be made or is lost
    NoAnswer = 5,       // the module did not answer, after every retry
    WrongAnswer = 6,    // the answers had a wrong checksum, length, address or function code, or were refusals
    NotDone = 7,        // the module answered but did not do it: no sensor recognised, a write not confirmed
                        // or echoed differently, a position that reads back differently, an address not taken;
                        // a compare with a position not ok; a replacement cancelled or not verified
};

// `check` speaks the convention of monitoring plugins (Nagios, Icinga, Zabbix agents) instead.
enum PluginStatus : int { PluginOk = 0, PluginWarning = 1, PluginCritical = 2, PluginUnknown = 3 };

// The text of --help that lists them.
inline constexpr const char* ExitCodeHelp =
    "Exit status:\n"
    "  0  everything succeeded\n"
    "  2  bad arguments (nothing was sent)\n"
    "  3  a file that cannot be read, is not a serial-number file, or cannot be written;\n"
    "     a monitor configuration or a limits file with mistakes, or a spool that cannot be opened\n"
    "  4  the port does not exist, is busy, is not permitted, or went away; or the connection\n"
    "     to a device server (tcp://) cannot be made or is lost\n"
    "  5  the module did not answer (after every retry)\n"
    "  6  the module answered wrongly: checksum, length, address, function code, byte count,\n"
    "     or an exception\n"
    "  7  the module answered but did not do it: no sensor recognised, a write not confirmed\n"
    "     or echoed differently, a position that reads back differently, an address not taken;\n"
    "     a compare with a position that is not ok; a replacement cancelled or not verified\n"
    "When several things fail, the status is that of the first.\n"
    "check answers as a monitoring plugin instead: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n";

} // namespace core
