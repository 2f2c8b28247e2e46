#pragma once
// What the metrics endpoint shows: the monitor keeps the latest of every reading, module state and
// round here as they arrive (a copy of each channel's raw words and the identities of its sensors), and a scrape writes
// the whole of it in Prometheus's text format. Both happen in the monitor's thread, so neither locks
// nor waits for a poller.

#include "alarms/Judge.h"
#include "fleet/BusPoller.h"
#include "fleet/FleetConfig.h"
#include "fleet/Payloads.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <vector>

namespace fleet {

class FleetMetrics {
public:
    explicit FleetMetrics(const FleetConfig& config);

    void take(const ChannelReading& reading);
    void take(const UnreadChannel& channel);
    void take(const ModuleCondition& condition);
    void take(const RoundReport& report);

    // What the delivery to the broker stands at when scraped.
    struct Delivery {
        bool connected = false;
        qint64 spooled = 0;
        qint64 dropped = 0;
    };
    using ActiveAlarms = std::vector<std::pair<alarms::SensorKey, alarms::Status>>;
    // The exposition; `active` only when alarms are judged.
    QByteArray exposition(const Delivery& delivery, const ActiveAlarms* active) const;

private:
    struct Channel {
        QByteArray labels; // station="...",address="1",channel="3"
        std::vector<std::uint16_t> raw;
        // The sensor at each position by the stored list last read, and its qx_sensor_info labels
        // (,serial="...",alias="..."; empty: no serial number), made again only when it changes.
        std::vector<PositionIdentity> identities;
        std::vector<QByteArray> info;
        bool read = false; // false: not read yet, or unread in the latest round
        bool seen = false; // read at least once
    };
    struct Module {
        int address = 0;
        QByteArray labels; // station="...",address="1"
        bool up = false;
        std::vector<Channel> channels;
    };
    struct Bus {
        QByteArray label; // bus="bus1"
        double seconds = 0;
        qint64 rounds = 0;
        std::array<qint64, RoundReport::Results> requests{};
    };

    Channel* channel(int address, int channel);
    enum class SensorLines { Temperature, RawTemperature, State, Info };
    void sensorLines(QByteArray& out, SensorLines kind) const;

    QByteArray m_station; // station="..."
    std::vector<Module> m_modules;
    std::map<int, std::size_t> m_moduleIndex; // by address
    std::map<QString, Bus> m_buses;
};

// A label value with \, " and line feeds escaped, as the text format wants them.
QByteArray LabelValue(const QString& text);

} // namespace fleet
