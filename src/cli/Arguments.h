#pragma once
// The companion's command line: a command and its options, every value checked against its range
// before anything is opened or sent.

#include "serial/TcpEndpoint.h"
#include "serial/TcpTransport.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace cli {

enum class Command { Read, Address, SetAddress, Search, Serials, ReadIn, Write, Monitor, Sniff, Check, Limits, Serve,
                     Compare, Replace };
enum class Format { Table, Csv, Json };

struct Invocation {
    Command command = Command::Read;

    // Every command
    QString port; // a device path, a port number looked up in ports.map, or tcp://host:port
    QString appFolder; // empty: ChooseSettingsFolder decides
    int baudRate = 9600;
    int address = 1;
    int timeoutMs = 1000;
    int connectTimeoutMs = serial::TcpTransport::DefaultConnectTimeoutMs;
    int retries = 2;
    Format format = Format::Table;
    bool trace = false; // every frame on the line to standard error

    // read and check: judged against this limits file; limits: the file checked
    QString limitsFile;
    // read, search and check: channels in order; search: consecutive
    std::vector<int> channels{1};
    // read
    int function = 3;
    int start = 1;
    int count = 40; // also serials, check and compare
    int intervalMs = 0; // 0: one reading after the other without a pause
    int repeat = 1;     // 0: until interrupted
    // serials, read-in, write
    int channel = 1;
    QString outputFile;
    // read-in, replace
    int position = 1;
    // compare: the expected list, a serial-number file (empty: none)
    QString expectedFile;
    // replace: no question on standard input
    bool yes = false;
    // set-address
    int newAddress = 0;
    // write
    QString inputFile;
    bool verify = false;
    // monitor: no port of its own, its buses come from the configuration
    QString configFile;
    bool checkOnly = false;
    // serve: where clients of RTU over TCP and of MODBUS TCP connect (port 0: any free port)
    std::optional<serial::TcpEndpoint> listen;
    std::optional<serial::TcpEndpoint> modbusTcp;
    bool readOnly = false;
    int maxClients = 16;
    int idleTimeoutMs = 60'000; // a client that sends no whole request for this long is dropped
};

struct ParsedArguments {
    std::optional<Invocation> invocation; // nothing: print `message` and end with `exitCode`
    QString message; // help text for stdout, or a one-line error for stderr
    int exitCode = 0;
};

// `arguments` without the program's name.
ParsedArguments ParseArguments(const QStringList& arguments);

// The command (or "help", "report") at most two edits from `word`, the nearest; empty when none is.
QString NearestCommand(const QString& word);

} // namespace cli
