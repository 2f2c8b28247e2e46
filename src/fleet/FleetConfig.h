#pragma once
// The monitor's configuration: an INI file naming the broker, the station, the spool and the buses
// with their modules. Every mistake is reported with its line, all of them at once, so that a
// technician fixes the file in one go.

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <set>
#include <vector>

namespace fleet {

struct BrokerSettings {
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    QString clientId; // empty: "qx-" and the station name
    QString user;
    QString password; // given, or read from password_file
    bool tls = false;
    QString tlsCaFile; // empty with TLS: the system's certificate folder
};

struct ModuleSettings {
    int address = 1;
    int channels = 10;
    int sensors = 40;
};

struct BusSettings {
    QString name; // the section, "bus1"
    QString port; // a device path, a port number from ports.map, or tcp://host:port
    int baudRate = 9600;
    int intervalMs = 10'000; // from the start of one round to the start of the next
    int timeoutMs = 1000;
    int retries = 2;
    // The stored serial-number lists are read at start, after a silence and this often; 0: never.
    int serialsEveryHours = 24;
    std::vector<ModuleSettings> modules;
};

// The metrics endpoint for Prometheus; off unless `listen` is given.
struct PrometheusSettings {
    bool enabled = false;
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;
    QString listen;   // as the file says it, for messages
    QString endpoint; // "127.0.0.1:9603", "[::1]:9603": where to find it
    QString origin;   // "FILE: line N" of `listen`, so that a taken address is reported with its line
};

// Home Assistant's MQTT discovery; off unless `discovery` is true.
struct HomeAssistantSettings {
    bool discovery = false;
    QString prefix = QStringLiteral("homeassistant");
    // Sensors of single positions announced and shown from the start: {address, channel, position}.
    // Only these are announced: 1,600 a module would swamp Home Assistant's registry.
    std::set<std::array<int, 3>> enabledPositions;
    // `all` among them: every position is announced, those not listed disabled.
    bool allPositions = false;
};

struct FleetConfig {
    BrokerSettings broker;
    QString station;
    QString limitsFile; // empty: no alarms
    QString sensorsFile; // names and offsets of sensors (sensors.csv); empty: none
    QString spoolFile;
    qint64 spoolMaxBytes = 10'000'000;
    std::vector<BusSettings> buses;
    PrometheusSettings prometheus;
    HomeAssistantSettings homeAssistant;
};

struct ConfigReading {
    std::optional<FleetConfig> config; // nothing when there were errors
    QStringList errors;                // "FILE: line N: what is wrong", in the order of the lines
    QStringList warnings;              // the same, for what works but should be mended
};

// Relative file names in the configuration (spool, password, CA, limits) count from the file's folder.
ConfigReading ReadFleetConfig(const QString& path);

// "127.0.0.1:9603", "[::1]:9603", "0.0.0.0:9603", or only the port (loopback): the address and port, or
// nothing and why not.
std::optional<std::pair<QHostAddress, quint16>> ParseListenAddress(const QString& text, QString* problem);

// The smallest spool that still holds a few full readings.
constexpr qint64 MinimumSpoolBytes = 65'536;

} // namespace fleet
