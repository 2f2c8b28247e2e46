#include "cli/Arguments.h"

#include "cli/ExitCodes.h"
#include "serial/ModuleLayout.h"
#include "core/BuildInfo.h"
#include "core/SettingsFolder.h"
#include "serial/NamedLine.h"
#include "serial/SerialTransport.h"

#include <QCommandLineParser>
#include <QSet>

#include <algorithm>
#include <map>

namespace cli {

namespace {

struct OptionSpec {
    QStringList names;
    QString valueName; // empty: a switch
    QString description;
};

struct CommandSpec {
    Command command;
    QString name;
    QString summary;
    QString positional; // "<new-address>" or empty
    std::vector<OptionSpec> options;
};

const std::vector<OptionSpec>& GlobalOptions()
{
    static const std::vector<OptionSpec> options{
        {{"p", "port"}, "port", "Device path (/dev/ttyUSB0, COM3), port number from ports.map, or "
                                "tcp://host:port of a serial device server. Required."},
        {{"b", "baud"}, "rate", "Line speed: 4800, 9600, 14400 or 19200 (default 9600)."},
        {{"a", "address"}, "n", "Module address, 1 to 249 (default 1)."},
        {{"t", "timeout"}, "ms", "How long an answer may take to begin, 10 to 60000 ms (default 1000)."},
        {{"connect-timeout"}, "ms", "How long connecting to a tcp:// port may take, 100 to 60000 ms (default 3000)."},
        {{"r", "retries"}, "n", "Further attempts after no answer or a bad one, 0 to 10 (default 2)."},
        {{"f", "format"}, "format", "Output: table, csv or json (default table)."},
        {{"trace"}, {}, "Print every frame sent and received to standard error, one line each: time, direction, "
                        "checksum, the request it answers and what it means."},
        {{"app-folder"}, "dir", "Folder of ports.map, sensors.csv, known-serials.csv and replacements.csv (default: "
                                "the program's folder when it may be written and qxcli is not the installed one, else "
                                + core::UserSettingsFolder() + ")."},
        {{"h", "help"}, {}, "Show this help."},
        {{"version"}, {}, "Show the version."},
    };
    return options;
}

const OptionSpec ChannelOption{{"c", "channel"}, "n", "Channel, 1 to 10 (default 1)."};

const std::vector<CommandSpec>& Commands()
{
    static const std::vector<CommandSpec> commands{
        {Command::Read, "read", "Read measured values of one channel or of several, once or repeatedly.", {},
         {{{"c", "channel"}, "list", "Channels: 3, 1-4 or 1,3,5 (default 1)."},
          {{"all"}, {}, "Channels 1 to 10."},
          {{"s", "start"}, "position", "First sensor position, 1 to 160 (default 1)."},
          {{"n", "count"}, "n", "Values per channel, 1 to 160 (default 40)."},
          {{"function"}, "code", "Function code, 3 or 4 (default 3)."},
          {{"i", "interval"}, "ms", "Read again every ms milliseconds, 0 to 86400000; until interrupted "
                                   "(Ctrl+C) unless --repeat says how often."},
          {{"repeat"}, "n", "Number of readings, 0 for until interrupted (default 1)."},
          {{"limits"}, "file", "Judge each value against this limits file and show its state (normal, high, low, "
                               "rising, fault, suspect, silent). A single reading is judged on levels, faults and "
                               "suspects only; repeated readings also on rise and delay."}}},
        {Command::Address, "address", "Read the address of the module on the bus through the wildcard address 250.",
         {}, {}},
        {Command::SetAddress, "set-address", "Give the module at --address the new address (1 to 249).",
         "<new-address>", {}},
        {Command::Search, "search",
         "Search channels for attached sensors; the module stores the serial numbers it finds.", {},
         {{{"c", "channel"}, "range", "Consecutive channels: 3 or 1-4 (default 1)."},
          {{"all"}, {}, "Channels 1 to 10."}}},
        {Command::Serials, "serials", "Read the serial numbers stored for a channel; print them or save them.", {},
         {ChannelOption,
          {{"n", "count"}, "n", "Positions to read, 1 to 160 (default 40)."},
          {{"o", "output"}, "file", "Save them to this file, in the serial-number file format, instead of "
                                    "printing them."}}},
        {Command::ReadIn, "read-in",
         "Read in the serial number of the one sensor attached to a channel; the module stores it at --position.",
         {}, {ChannelOption, {{"position"}, "n", "Position, 1 to 160 (default 1)."}}},
        {Command::Write, "write",
         "Write the serial numbers of a serial-number file into a channel's table: entry n at position n.", "<file>",
         {ChannelOption, {{"verify"}, {}, "Read the table back afterwards and compare every position."}}},
        {Command::Compare, "compare",
         "Compare a channel position by position: the serial numbers expected (a serial-number file), stored in "
         "the module and found (a stored sensor whose position reads a value, not a fault word), with a state "
         "each: ok, missing, new, moved, duplicate or reads, not stored (a value read where nothing is stored). "
         "Exit 0 when all are ok, 7 when anything differs.", {},
         {ChannelOption,
          {{"n", "count"}, "n", "Positions to compare, 1 to 160 (default: as many as the expected file holds, "
                                "else 40)."},
          {{"expected"}, "file", "The serial-number file of what should stand where: entry n at position n."}}},
        {Command::Replace, "replace",
         "Put a new sensor in the place of a failed one: attach the new sensor alone to the channel; it is read "
         "in, its serial number written at --position and the stored list read back; a verified replacement is "
         "added to replacements.csv in the settings folder.", {},
         {ChannelOption,
          {{"position"}, "n", "The position of the failed sensor, 1 to 160. Required."},
          {{"yes"}, {}, "Do not ask for confirmation on standard input."}}},
        {Command::Sniff, "sniff",
         "Listen to the bus without sending anything and print every frame heard, this module's and any other "
         "MODBUS-RTU traffic, until interrupted (Ctrl+C).", {}, {}},
        {Command::Monitor, "monitor",
         "Poll every module of the buses in a configuration file and publish the readings to an MQTT broker, "
         "until SIGTERM or Ctrl+C.", {},
         {{{"config"}, "file", "The configuration (INI): broker, station, spool, buses and modules. Required."},
          {{"check"}, {}, "Only check the configuration: every error with its line."}}},
        {Command::Check, "check",
         "Read once and judge every value against a limits file, as a monitoring plugin: one status line with "
         "the worst sensors, then performance data per position. A single reading has no history, so levels, "
         "fault words and suspect power-on values are judged, never a rise, and delay_s is not waited for. "
         "Exit 0 OK, 1 WARNING (a warning level, a fault, a suspect), 2 CRITICAL (a critical level), "
         "3 UNKNOWN (no answer, the port cannot be opened, the limits file has mistakes, bad arguments).", {},
         {{{"limits"}, "file", "The limits file. Required."},
          {{"c", "channel"}, "list", "Channels: 3, 1-4 or 1,3,5 (default 1)."},
          {{"all"}, {}, "Channels 1 to 10."},
          {{"n", "count"}, "n", "Positions per channel, 1 to 160 (default 40)."}}},
        {Command::Serve, "serve",
         "Share the bus: own the port and serve clients over TCP until SIGTERM or Ctrl+C. Their requests go on "
         "the bus one at a time, the clients in turn, each answer to the client that asked. A log line per client on standard error, "
         "the counts of requests, answers, timeouts and refusals on SIGUSR1 and at the end. A lost port is "
         "tried again every 2 s.", {},
         {{{"listen"}, "tcp://host:port", "Where clients connect that speak RTU frames over TCP, as to a serial "
                                          "device server (the window, qxcli, the fleet monitor). Required."},
          {{"modbus-tcp"}, "tcp://host:port", "Where MODBUS TCP clients connect (SCADA): the unit id is the "
                                              "module's address, register c x 256 + p is channel c, position p."},
          {{"read-only"}, {}, "Refuse everything but reads: measured values, stored serial numbers, the address."},
          {{"max-clients"}, "n", "Clients at once over both listeners, 1 to 256 (default 16). When all are taken, "
                                 "the client idle longest, for a second at least, gives way to a new one."},
          {{"idle-timeout"}, "ms", "Drop a client that sends no whole request, or reads none of its answers, "
                                   "for this long: 100 to 86400000 ms (default 60000)."}}},
        {Command::Limits, "limits", "Check a limits file: every mistake with its line.", "<file>",
         {{{"check"}, {}, "Check the file (required)."}}},
    };
    return commands;
}

// One or two command lines for each command's help, as they are typed at a station.
QStringList ExamplesOf(Command command)
{
    switch (command) {
    case Command::Read:
        return {"qxcli -p /dev/ttyUSB0 -b 19200 read --all -n 40           # one reading of ten channels",
                "qxcli -p 4 -f csv read -c 1-4 -i 60000 >> temperatures.csv  # a reading a minute until Ctrl+C"};
    case Command::Address: return {"qxcli -p /dev/ttyUSB0 address"};
    case Command::SetAddress: return {"qxcli -p 4 -a 1 set-address 12"};
    case Command::Search: return {"qxcli -p 4 -a 12 search -c 1-10"};
    case Command::Serials:
        return {"qxcli -p 4 serials -c 3 -n 40", "qxcli -p 4 serials -c 3 -n 40 -o channel3.txt"};
    case Command::ReadIn: return {"qxcli -p 4 read-in -c 1 --position 7"};
    case Command::Write: return {"qxcli -p 4 -a 12 write -c 5 --verify channel3.txt"};
    case Command::Compare:
        return {"qxcli -p 4 compare -c 3 -n 40", "qxcli -p 4 -f csv compare -c 3 --expected channel3.txt"};
    case Command::Replace: return {"qxcli -p 4 replace -c 3 --position 7   # only the new sensor attached to channel 3"};
    case Command::Sniff: return {"qxcli -p /dev/ttyUSB0 -b 19200 -f json sniff > bus.jsonl"};
    case Command::Monitor:
        return {"qxcli monitor --config /etc/qx/monitor.ini --check", "qxcli monitor --config /etc/qx/monitor.ini"};
    case Command::Check: return {"qxcli -p 4 -a 12 check --limits /etc/qx/limits.ini --all -n 40"};
    case Command::Serve:
        return {"qxcli -p /dev/ttyUSB0 serve --listen tcp://127.0.0.1:5020",
                "qxcli -p /dev/ttyUSB0 serve --listen tcp://127.0.0.1:5020 --modbus-tcp tcp://0.0.0.0:5502 --read-only"};
    case Command::Limits: return {"qxcli limits --check /etc/qx/limits.ini"};
    }
    return {};
}

QString ExamplesHelp(Command command)
{
    QString text = QStringLiteral("\nExamples:\n");
    for (const QString& example : ExamplesOf(command))
        text += QStringLiteral("  %1\n").arg(example);
    return text;
}

// Edits (insertions, deletions, substitutions) that turn one word into the other.
qsizetype Distance(const QString& a, const QString& b)
{
    std::vector<qsizetype> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = qsizetype(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

QCommandLineOption ToOption(const OptionSpec& definition)
{
    return definition.valueName.isEmpty() ? QCommandLineOption(definition.names, definition.description)
                                    : QCommandLineOption(definition.names, definition.description, definition.valueName);
}

QString OptionsHelp(const std::vector<OptionSpec>& options)
{
    QStringList heads;
    for (const OptionSpec& o : options) {
        QString head = o.names.size() == 2 ? QStringLiteral("-%1, --%2").arg(o.names[0], o.names[1])
                                           : QStringLiteral("    --%1").arg(o.names[0]);
        if (!o.valueName.isEmpty())
            head += QStringLiteral(" <%1>").arg(o.valueName);
        heads << head;
    }
    qsizetype width = 0;
    for (const QString& h : heads)
        width = std::max(width, h.size());
    QString text;
    for (std::size_t i = 0; i < options.size(); ++i)
        text += QStringLiteral("  %1  %2\n").arg(heads[qsizetype(i)].leftJustified(width), options[i].description);
    return text;
}

QString GeneralHelp()
{
    QString text = QStringLiteral(
        "Usage: qxcli --port <port> [options] <command> [command options]\n"
        "       qxcli monitor --config <file> [--check] [--app-folder <dir>]\n"
        "       qxcli limits --check <file>\n"
        "       qxcli report --log <file> [--at <time>] -o <file.pdf|file.png|file.csv>\n\n"
        "Command-line companion of the service tool for the temperature acquisition module.\n\n"
        "Commands:\n");
    for (const CommandSpec& c : Commands())
        text += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(13), c.summary);
    text += QStringLiteral("  %1%2\n").arg(QStringLiteral("report").leftJustified(13),
                                          QStringLiteral("The cable-map report of a reading log as PDF, PNG or CSV "
                                                         "('qxcli report --help')."));
    text += QStringLiteral("\nOptions:\n") + OptionsHelp(GlobalOptions());
    text += QStringLiteral("\n'qxcli <command> --help' shows a command's own options.\n"
                           "The simulated module is the separate program qxsim.\n\n");
    return text + QString::fromLatin1(ExitCodeHelp);
}

QString CommandHelp(const CommandSpec& c)
{
    if (c.command == Command::Limits)
        return QStringLiteral("Usage: qxcli limits --check <file>\n\n%1\n%2\nExit status: 0 no mistakes, 3 mistakes "
                              "(each on standard error with its line).\n").arg(c.summary, ExamplesHelp(c.command));
    if (c.command == Command::Monitor) {
        std::vector<OptionSpec> options = c.options;
        options.push_back(*std::ranges::find(GlobalOptions(), QStringLiteral("app-folder"),
                                             [](const OptionSpec& o) { return o.names.back(); }));
        return QStringLiteral("Usage: qxcli monitor --config <file> [--check] [--app-folder <dir>]\n\n%1\n\nOptions:\n%2%3\n%4")
            .arg(c.summary, OptionsHelp(options), ExamplesHelp(c.command), QString::fromLatin1(ExitCodeHelp));
    }
    QString text = QStringLiteral("Usage: qxcli --port <port> [options] %1%2%3\n\n%4\n")
                       .arg(c.name, c.options.empty() ? QString() : QStringLiteral(" [command options]"),
                            c.positional.isEmpty() ? QString() : QLatin1Char(' ') + c.positional, c.summary);
    if (!c.options.empty())
        text += QStringLiteral("\nCommand options:\n") + OptionsHelp(c.options);
    text += QStringLiteral("\nOptions:\n") + OptionsHelp(GlobalOptions()) + ExamplesHelp(c.command);
    return text + QLatin1Char('\n') + QString::fromLatin1(ExitCodeHelp);
}

ParsedArguments Refuse(const QString& message)
{
    return {std::nullopt, message, BadArguments};
}

// Thrown by the value readers below; turned into a refusal.
struct Refusal {
    QString message;
};

int IntegerOption(const QCommandLineParser& parser, const QString& name, int low, int high, int fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const QString text = parser.value(name);
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        throw Refusal{QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'").arg(name).arg(low).arg(high).arg(text)};
    return value;
}

int IntegerArgument(const QString& what, const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        throw Refusal{QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'").arg(what).arg(low).arg(high).arg(text)};
    return value;
}

// "3", "1-4", "1,3,5-7": channels in the order given, each once.
std::vector<int> ChannelList(const QString& text)
{
    std::vector<int> channels;
    const QString what = QStringLiteral("a channel");
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() > 2)
            throw Refusal{QStringLiteral("'%1' is no channel or channel range").arg(part)};
        const int first = IntegerArgument(what, ends.front().trimmed(), 1, serial::ChannelCount);
        const int last = IntegerArgument(what, ends.back().trimmed(), 1, serial::ChannelCount);
        if (last < first)
            throw Refusal{QStringLiteral("the channel range '%1' runs backwards").arg(part)};
        for (int c = first; c <= last; ++c) {
            if (std::ranges::find(channels, c) != channels.end())
                throw Refusal{QStringLiteral("channel %1 is named twice").arg(c)};
            channels.push_back(c);
        }
    }
    return channels;
}

std::vector<int> AllChannels()
{
    std::vector<int> channels(serial::ChannelCount);
    for (int c = 0; c < serial::ChannelCount; ++c)
        channels[std::size_t(c)] = c + 1;
    return channels;
}

QString LimitsOption(const QCommandLineParser& parser, bool required)
{
    const QString file = parser.value("limits");
    if ((required || parser.isSet("limits")) && file.isEmpty())
        throw Refusal{QStringLiteral("--limits needs a limits file")};
    return file;
}

std::optional<serial::TcpEndpoint> ListenOption(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    const serial::ParsedEndpoint parsed = serial::ParseTcpEndpoint(parser.value(name), serial::PortZero::AnyFreePort);
    if (!parsed.endpoint)
        throw Refusal{QStringLiteral("--%1 %2: %3")
                          .arg(name, parser.value(name), serial::EndpointFaultText(parsed.fault, serial::Wording::English))};
    return parsed.endpoint;
}

void ReadCommandOptions(const QCommandLineParser& parser, const CommandSpec& definition, Invocation& inv)
{
    const bool many = definition.command == Command::Read || definition.command == Command::Search
                      || definition.command == Command::Check;
    if (many) {
        if (parser.isSet("all") && parser.isSet("channel"))
            throw Refusal{QStringLiteral("--all and --channel exclude each other")};
        if (parser.isSet("all"))
            inv.channels = AllChannels();
        else if (parser.isSet("channel"))
            inv.channels = ChannelList(parser.value("channel"));
    } else if (definition.command != Command::Address && definition.command != Command::SetAddress
               && definition.command != Command::Sniff && definition.command != Command::Serve) {
        inv.channel = IntegerOption(parser, "channel", 1, serial::ChannelCount, 1);
    }

    switch (definition.command) {
    case Command::Read: {
        inv.function = IntegerOption(parser, "function", 3, 4, 3);
        inv.start = IntegerOption(parser, "start", 1, serial::PositionCount, 1);
        inv.count = IntegerOption(parser, "count", 1, serial::PositionCount, 40);
        if (inv.start + inv.count - 1 > serial::PositionCount)
            throw Refusal{QStringLiteral("--start %1 with --count %2 runs past position %3")
                              .arg(inv.start).arg(inv.count).arg(serial::PositionCount)};
        inv.intervalMs = IntegerOption(parser, "interval", 0, 86'400'000, 0);
        inv.repeat = IntegerOption(parser, "repeat", 0, 100'000'000, parser.isSet("interval") ? 0 : 1);
        inv.limitsFile = LimitsOption(parser, false);
        break;
    }
    case Command::Check:
        inv.count = IntegerOption(parser, "count", 1, serial::PositionCount, 40);
        inv.limitsFile = LimitsOption(parser, true);
        if (parser.isSet("format"))
            throw Refusal{QStringLiteral("check prints a monitoring plugin's lines; it takes no --format")};
        break;
    case Command::Search:
        for (std::size_t i = 1; i < inv.channels.size(); ++i) {
            if (inv.channels[i] != inv.channels[i - 1] + 1)
                throw Refusal{QStringLiteral("search needs consecutive channels, such as 2-5")};
        }
        break;
    case Command::Serials:
        inv.count = IntegerOption(parser, "count", 1, serial::PositionCount, 40);
        inv.outputFile = parser.value("output");
        if (parser.isSet("output") && inv.outputFile.isEmpty())
            throw Refusal{QStringLiteral("--output needs a file name")};
        break;
    case Command::ReadIn:
        inv.position = IntegerOption(parser, "position", 1, serial::PositionCount, 1);
        break;
    case Command::Compare:
        // 0: as many positions as the expected file holds.
        inv.count = IntegerOption(parser, "count", 1, serial::PositionCount, parser.isSet("expected") ? 0 : 40);
        inv.expectedFile = parser.value("expected");
        if (parser.isSet("expected") && inv.expectedFile.isEmpty())
            throw Refusal{QStringLiteral("--expected needs a serial-number file")};
        break;
    case Command::Replace:
        if (!parser.isSet("position"))
            throw Refusal{QStringLiteral("replace needs --position: the position of the failed sensor")};
        inv.position = IntegerOption(parser, "position", 1, serial::PositionCount, 1);
        inv.yes = parser.isSet("yes");
        break;
    case Command::Write:
        inv.verify = parser.isSet("verify");
        break;
    case Command::Serve:
        inv.listen = ListenOption(parser, "listen");
        if (!inv.listen)
            throw Refusal{QStringLiteral("serve needs --listen tcp://host:port")};
        inv.modbusTcp = ListenOption(parser, "modbus-tcp");
        inv.readOnly = parser.isSet("read-only");
        inv.maxClients = IntegerOption(parser, "max-clients", 1, 256, 16);
        inv.idleTimeoutMs = IntegerOption(parser, "idle-timeout", 100, 86'400'000, inv.idleTimeoutMs);
        break;
    case Command::Address:
    case Command::SetAddress:
    case Command::Monitor:
    case Command::Sniff:
    case Command::Limits:
        break;
    }
}

void ReadPositionals(const QStringList& positionals, const CommandSpec& definition, Invocation& inv)
{
    const qsizetype wanted = definition.positional.isEmpty() ? 0 : 1;
    if (positionals.size() - 1 > wanted)
        throw Refusal{QStringLiteral("unexpected argument '%1'").arg(positionals[wanted + 1])};
    if (positionals.size() - 1 < wanted)
        throw Refusal{QStringLiteral("%1 needs %2").arg(definition.name, definition.positional)};
    if (definition.command == Command::SetAddress) {
        inv.newAddress = IntegerArgument(QStringLiteral("the new address"), positionals[1], 1, 249);
        if (inv.newAddress == inv.address)
            throw Refusal{QStringLiteral("the module has address %1 already").arg(inv.address)};
    }
    if (definition.command == Command::Write)
        inv.inputFile = positionals[1];
}

// The monitor's buses, speeds and timeouts are in its configuration, not on the command line.
ParsedArguments MonitorInvocation(const QCommandLineParser& parser, Invocation& inv)
{
    for (const OptionSpec& o : GlobalOptions())
        if (o.names.back() != QLatin1String("app-folder") && o.names.back() != QLatin1String("help")
            && parser.isSet(o.names.back()))
            return Refuse(QStringLiteral("monitor takes no --%1: the configuration names the buses").arg(o.names.back()));
    if (parser.positionalArguments().size() > 1)
        return Refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[1]));
    inv.configFile = parser.value("config");
    if (inv.configFile.isEmpty())
        return Refuse(QStringLiteral("monitor needs --config <file>"));
    inv.checkOnly = parser.isSet("check");
    inv.appFolder = parser.value("app-folder");
    return {inv, {}, Success};
}

// A file to read, nothing on a line: no port.
ParsedArguments LimitsInvocation(const QCommandLineParser& parser, Invocation& inv)
{
    for (const OptionSpec& o : GlobalOptions())
        if (o.names.back() != QLatin1String("help") && parser.isSet(o.names.back()))
            return Refuse(QStringLiteral("limits takes no --%1: it reads only the file").arg(o.names.back()));
    const QStringList positionals = parser.positionalArguments();
    if (positionals.size() != 2 || !parser.isSet("check"))
        return Refuse(QStringLiteral("usage: qxcli limits --check <file>"));
    inv.limitsFile = positionals[1];
    return {inv, {}, Success};
}

} // namespace

QString NearestCommand(const QString& word)
{
    QStringList names;
    for (const CommandSpec& c : Commands())
        names << c.name;
    names << QStringLiteral("report") << QStringLiteral("help");
    QString nearest;
    qsizetype best = 3; // further than two edits is no typing mistake
    for (const QString& name : names) {
        const qsizetype distance = Distance(word.toLower(), name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

ParsedArguments ParseArguments(const QStringList& arguments)
{
    const QStringList withProgram = QStringList{QStringLiteral("qxcli")} + arguments;

    // First pass, knowing every option of every command, only to find the command.
    QCommandLineParser any;
    QSet<QString> seen;
    auto addOnce = [&](QCommandLineParser& parser, const OptionSpec& definition) {
        if (!seen.contains(definition.names.back())) {
            seen.insert(definition.names.back());
            parser.addOption(ToOption(definition));
        }
    };
    for (const OptionSpec& o : GlobalOptions())
        addOnce(any, o);
    for (const CommandSpec& c : Commands())
        for (const OptionSpec& o : c.options)
            addOnce(any, o);
    if (!any.parse(withProgram))
        return Refuse(any.errorText());

    if (any.isSet("version"))
        return {std::nullopt, QStringLiteral("qxcli " QX_VERSION "\n"), Success};
    const QStringList positionals = any.positionalArguments();
    if (positionals.isEmpty()) {
        if (any.isSet("help"))
            return {std::nullopt, GeneralHelp(), Success};
        return Refuse(QStringLiteral("no command given (see qxcli --help)"));
    }
    const auto definition = std::ranges::find(Commands(), positionals.front(), &CommandSpec::name);
    if (definition == Commands().end()) {
        if (positionals.front() == QLatin1String("help") && positionals.size() == 2) {
            const auto named = std::ranges::find(Commands(), positionals[1], &CommandSpec::name);
            if (named != Commands().end())
                return {std::nullopt, CommandHelp(*named), Success};
        }
        if (positionals.front() == QLatin1String("help") && positionals.size() == 1)
            return {std::nullopt, GeneralHelp(), Success};
        const QString& asked = positionals.front() == QLatin1String("help") && positionals.size() == 2 ? positionals[1]
                                                                                                    : positionals.front();
        if (const QString nearest = NearestCommand(asked); !nearest.isEmpty())
            return Refuse(QStringLiteral("unknown command '%1'; did you mean '%2'?").arg(asked, nearest));
        return Refuse(QStringLiteral("unknown command '%1' (see qxcli --help)").arg(asked));
    }

    // A monitoring system reads 2 as CRITICAL: a check it cannot run is UNKNOWN.
    const auto refuse = [&definition](const QString& message) {
        ParsedArguments refused = Refuse(message);
        if (definition->command == Command::Check)
            refused.exitCode = PluginUnknown;
        return refused;
    };

    // Second pass with the options this command knows.
    QCommandLineParser parser;
    for (const OptionSpec& o : GlobalOptions())
        parser.addOption(ToOption(o));
    for (const OptionSpec& o : definition->options)
        parser.addOption(ToOption(o));
    if (!parser.parse(withProgram))
        return refuse(QStringLiteral("%1 (see qxcli %2 --help)").arg(parser.errorText(), definition->name));
    if (parser.isSet("help"))
        return {std::nullopt, CommandHelp(*definition), Success};

    Invocation inv;
    inv.command = definition->command;
    if (inv.command == Command::Monitor)
        return MonitorInvocation(parser, inv);
    if (inv.command == Command::Limits)
        return LimitsInvocation(parser, inv);
    try {
        inv.port = parser.value("port").trimmed();
        if (inv.port.isEmpty())
            throw Refusal{QStringLiteral("--port is required: a device path, a port number or tcp://host:port")};
        if (const QString problem = serial::LineNameProblem(inv.port); !problem.isEmpty())
            throw Refusal{QStringLiteral("--port %1: %2").arg(inv.port, problem)};
        inv.appFolder = parser.value("app-folder");
        inv.baudRate = IntegerOption(parser, "baud", 0, 1'000'000, 9600);
        if (std::ranges::find(serial::LineSpeeds, inv.baudRate) == serial::LineSpeeds.end())
            throw Refusal{QStringLiteral("--baud must be 4800, 9600, 14400 or 19200")};
        inv.address = IntegerOption(parser, "address", 1, 249, 1);
        inv.timeoutMs = IntegerOption(parser, "timeout", 10, 60'000, 1000);
        inv.connectTimeoutMs = IntegerOption(parser, "connect-timeout", 100, 60'000, inv.connectTimeoutMs);
        inv.retries = IntegerOption(parser, "retries", 0, 10, 2);
        inv.trace = parser.isSet("trace");
        if (parser.isSet("format")) {
            static const std::map<QString, Format> formats{
                {"table", Format::Table}, {"csv", Format::Csv}, {"json", Format::Json}};
            const auto found = formats.find(parser.value("format"));
            if (found == formats.end())
                throw Refusal{QStringLiteral("--format must be table, csv or json")};
            inv.format = found->second;
        }
        ReadCommandOptions(parser, *definition, inv);
        ReadPositionals(parser.positionalArguments(), *definition, inv);
    } catch (const Refusal& refusal) {
        return refuse(refusal.message);
    }
    return {inv, {}, Success};
}

} // namespace cli
