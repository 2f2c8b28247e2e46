#include "fleet/Metrics.h"

#include "measure/Decoding.h"
#include "sensors/SensorsFile.h"

namespace fleet {

namespace {

// By serial::ExchangeResult.
constexpr const char* ResultNames[RoundReport::Results] = {"answered", "refused", "no_answer", "bad_answer",
                                                           "line_lost"};

void Family(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void AppendInteger(QByteArray& out, qint64 number)
{
    out += QByteArray::number(number);
}

const char* SensorState(std::uint16_t raw)
{
    switch (measure::FaultOf(raw)) {
    case measure::Fault::NotWired: return "not_wired";
    case measure::Fault::NotRecognised: return "not_recognised";
    case measure::Fault::None: break;
    }
    return "ok";
}

} // namespace

QByteArray LabelValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    value.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return '"' + value + '"';
}

FleetMetrics::FleetMetrics(const FleetConfig& config)
    : m_station("station=" + LabelValue(config.station))
{
    for (const BusSettings& bus : config.buses) {
        m_buses[bus.name].label = "bus=" + LabelValue(bus.name);
        for (const ModuleSettings& settings : bus.modules) {
            Module module;
            module.address = settings.address;
            module.labels = m_station + ",address=\"" + QByteArray::number(settings.address) + '"';
            for (int c = 1; c <= settings.channels; ++c)
                module.channels.push_back({module.labels + ",channel=\"" + QByteArray::number(c) + '"', {}, {}, {}, false, false});
            m_moduleIndex[settings.address] = m_modules.size();
            m_modules.push_back(std::move(module));
        }
    }
}

FleetMetrics::Channel* FleetMetrics::channel(int address, int channel)
{
    const auto found = m_moduleIndex.find(address);
    if (found == m_moduleIndex.end())
        return nullptr;
    Module& module = m_modules[found->second];
    if (channel < 1 || channel > int(module.channels.size()))
        return nullptr;
    return &module.channels[std::size_t(channel - 1)];
}

void FleetMetrics::take(const ChannelReading& reading)
{
    Channel* c = channel(reading.address, reading.channel);
    if (!c)
        return;
    c->raw = reading.raw;
    c->read = c->seen = true;
    if (reading.identities == c->identities)
        return;
    c->identities = reading.identities;
    c->info.assign(c->identities.size(), {});
    for (std::size_t k = 0; k < c->identities.size(); ++k) {
        const PositionIdentity& identity = c->identities[k];
        if (identity.serial.isEmpty())
            continue;
        c->info[k] = ",serial=\"" + identity.serial + '"';
        if (!identity.alias.isEmpty())
            c->info[k] += ",alias=" + LabelValue(identity.alias);
    }
}

void FleetMetrics::take(const UnreadChannel& unread)
{
    if (Channel* c = channel(unread.address, unread.channel)) {
        c->raw.resize(std::size_t(unread.sensors));
        c->read = false;
        c->seen = true;
    }
}

void FleetMetrics::take(const ModuleCondition& condition)
{
    if (const auto found = m_moduleIndex.find(condition.address); found != m_moduleIndex.end())
        m_modules[found->second].up = condition.answering;
}

void FleetMetrics::take(const RoundReport& report)
{
    const auto found = m_buses.find(report.bus);
    if (found == m_buses.end())
        return;
    Bus& bus = found->second;
    bus.seconds += report.seconds;
    ++bus.rounds;
    for (std::size_t r = 0; r < RoundReport::Results; ++r)
        bus.requests[r] += report.requests[r];
}

// Per sensor: its temperature (only with a value: corrected where sensors.csv gives an offset), its raw
// temperature (only where the offset is not 0), its state (every sensor seen), or its identity (every
// serial number known).
void FleetMetrics::sensorLines(QByteArray& out, SensorLines kind) const
{
    const char* name = "qx_sensor_info{";
    if (kind == SensorLines::Temperature)
        name = "qx_temperature_celsius{";
    else if (kind == SensorLines::RawTemperature)
        name = "qx_temperature_raw_celsius{";
    else if (kind == SensorLines::State)
        name = "qx_sensor_state{";
    const bool temperatures = kind == SensorLines::Temperature || kind == SensorLines::RawTemperature;
    for (const Module& module : m_modules) {
        for (const Channel& c : module.channels) {
            if (!c.seen || (temperatures && !c.read))
                continue;
            for (std::size_t k = 0; k < c.raw.size(); ++k) {
                const std::uint16_t raw = c.raw[k];
                if (temperatures && measure::FaultOf(raw) != measure::Fault::None)
                    continue;
                const PositionIdentity* identity = k < c.identities.size() ? &c.identities[k] : nullptr;
                const int offset = identity ? identity->offsetHundredths.value_or(0) : 0;
                if ((kind == SensorLines::RawTemperature && offset == 0)
                    || (kind == SensorLines::Info && (k >= c.info.size() || c.info[k].isEmpty())))
                    continue;
                out += name;
                out += c.labels;
                out += ",position=\"";
                AppendNumber(out, int(k) + 1);
                out += '"';
                switch (kind) {
                case SensorLines::Temperature:
                    out += "} ";
                    AppendHundredths(out, *measure::CorrectedHundredths(raw, offset));
                    break;
                case SensorLines::RawTemperature:
                    out += "} ";
                    AppendHundredths(out, measure::SignedValue(raw));
                    break;
                case SensorLines::State:
                    out += ",state=\"";
                    out += c.read ? SensorState(raw) : "silent";
                    out += "\"} 1";
                    break;
                case SensorLines::Info:
                    out += c.info[k];
                    out += "} 1";
                    break;
                }
                out += '\n';
            }
        }
    }
}

QByteArray FleetMetrics::exposition(const Delivery& delivery, const ActiveAlarms* active) const
{
    std::size_t sensors = 0;
    for (const Module& module : m_modules)
        for (const Channel& c : module.channels)
            sensors += c.raw.size();
    QByteArray out;
    out.reserve(qsizetype(sensors) * 300 + 4096);

    Family(out, "qx_temperature_celsius", "gauge",
           "The latest value of each sensor that gave one, in degrees Celsius, with the offset of sensors.csv.");
    sensorLines(out, SensorLines::Temperature);
    Family(out, "qx_temperature_raw_celsius", "gauge",
           "The module's own value of each sensor that sensors.csv gives an offset, in degrees Celsius.");
    sensorLines(out, SensorLines::RawTemperature);
    Family(out, "qx_sensor_state", "gauge",
           "The state of each sensor in its latest reading: ok, not_wired, not_recognised, or silent (no answer).");
    sensorLines(out, SensorLines::State);
    Family(out, "qx_sensor_info", "gauge",
           "1 for each position whose stored serial number is known, with the serial number and the alias of sensors.csv.");
    sensorLines(out, SensorLines::Info);

    Family(out, "qx_module_up", "gauge", "1 while the module answers, 0 while it does not or has not yet.");
    for (const Module& module : m_modules) {
        out += "qx_module_up{" + module.labels + "} ";
        out += module.up ? '1' : '0';
        out += '\n';
    }

    Family(out, "qx_bus_poll_seconds", "summary", "The time of each round over all modules of a bus.");
    for (const auto& [name, bus] : m_buses) {
        out += "qx_bus_poll_seconds_sum{" + bus.label + "} " + QByteArray::number(bus.seconds, 'f', 6) + '\n';
        out += "qx_bus_poll_seconds_count{" + bus.label + "} ";
        AppendInteger(out, bus.rounds);
        out += '\n';
    }
    Family(out, "qx_requests_total", "counter", "Requests to the modules of a bus, by how they ended.");
    for (const auto& [name, bus] : m_buses) {
        for (std::size_t r = 0; r < RoundReport::Results; ++r) {
            out += "qx_requests_total{" + bus.label + ",result=\"" + ResultNames[r] + "\"} ";
            AppendInteger(out, bus.requests[r]);
            out += '\n';
        }
    }

    Family(out, "qx_mqtt_connected", "gauge", "1 while the broker is connected.");
    out += "qx_mqtt_connected{" + m_station + "} " + (delivery.connected ? "1\n" : "0\n");
    Family(out, "qx_mqtt_spooled_messages", "gauge", "Messages waiting in the spool for the broker.");
    out += "qx_mqtt_spooled_messages{" + m_station + "} ";
    AppendInteger(out, delivery.spooled);
    out += '\n';
    Family(out, "qx_mqtt_dropped_messages_total", "counter", "Messages given up since the start: the spool was full.");
    out += "qx_mqtt_dropped_messages_total{" + m_station + "} ";
    AppendInteger(out, delivery.dropped);
    out += '\n';

    if (active) {
        Family(out, "qx_alarm_active", "gauge", "1 for each sensor whose state is not normal, with its state and severity.");
        for (const auto& [key, status] : *active) {
            const auto module = m_moduleIndex.find(key.address);
            if (module == m_moduleIndex.end())
                continue;
            out += "qx_alarm_active{" + m_modules[module->second].labels + ",channel=\"";
            AppendNumber(out, key.channel);
            out += "\",position=\"";
            AppendNumber(out, key.position);
            out += "\",state=\"";
            out += alarms::StateName(status.state);
            out += "\",severity=\"";
            out += SeverityName(status.severity);
            out += "\"} 1\n";
        }
    }
    return out;
}

} // namespace fleet
