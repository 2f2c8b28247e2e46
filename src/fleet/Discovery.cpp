#include "fleet/Discovery.h"

#include "core/BuildInfo.h"
#include "sensors/KnownSerials.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace fleet {

namespace {

// Templates over a reading's payload (Jinja, as Home Assistant renders them). `value_json.values`
// would be the dict's method to Jinja: the brackets reach the key. A fault word's value is null,
// which renders as None: the sensor's state is then unknown.
const QString Values = QStringLiteral("value_json['values']");

// A named sensor's reading carries its corrected value beside the module's own.
QString PositionTemplate(int position)
{
    return QStringLiteral("{% set s = %1[%2] %}{{ s['corrected'] | default(s['value']) }}").arg(Values).arg(position - 1);
}

// A channel's figures come with its reading, made from the corrected values (null without a value).
const QString MinimumTemplate = QStringLiteral("{{ value_json['minimum'] }}");
const QString MaximumTemplate = QStringLiteral("{{ value_json['maximum'] }}");
const QString AverageTemplate = QStringLiteral("{{ value_json['average'] }}");

// Home Assistant's ids and the discovery topic's node may hold only letters, digits, '_' and '-';
// a station may also have '.'.
QString NodeId(const QString& station, int address)
{
    return QString(station).replace(QLatin1Char('.'), QLatin1Char('_')) + QLatin1Char('_') + QString::number(address);
}

QString PositionId(int channel, int position)
{
    return QStringLiteral("c%1_p%2").arg(channel).arg(position);
}

QJsonObject Temperature(const QString& name, const QString& uniqueId, const QByteArray& stateTopic,
                        const QString& valueTemplate, bool enabled)
{
    QJsonObject sensor{{"platform", "sensor"},
                       {"name", name},
                       {"unique_id", uniqueId},
                       {"state_topic", QString::fromUtf8(stateTopic)},
                       {"value_template", valueTemplate},
                       {"device_class", "temperature"},
                       {"state_class", "measurement"},
                       {"unit_of_measurement", QStringLiteral("°C")},
                       {"suggested_display_precision", 2}};
    if (!enabled)
        sensor.insert("enabled_by_default", false);
    return sensor;
}

QJsonObject AlarmSensor(const QString& name, const QString& uniqueId, const QByteArray& stateTopic,
                        const QString& condition)
{
    return {{"platform", "binary_sensor"},
            {"name", name},
            {"unique_id", uniqueId},
            {"state_topic", QString::fromUtf8(stateTopic)},
            {"value_template", QStringLiteral("{{ 'ON' if value_json['alarms']%1 | list | length > 0 else 'OFF' }}")
                                   .arg(condition)},
            {"device_class", "problem"}};
}

} // namespace

Discovery::Discovery(const FleetConfig& config, bool alarms, const QString& recordFile)
    : m_settings(config.homeAssistant)
    , m_station(config.station)
    , m_alarms(alarms)
    , m_recordFile(recordFile)
{
    if (m_settings.discovery)
        for (const BusSettings& bus : config.buses)
            m_modules.insert(m_modules.end(), bus.modules.begin(), bus.modules.end());
    QFile file(m_recordFile);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_problem = QStringLiteral("the discovery record %1 cannot be read (%2): modules removed from the "
                                   "configuration keep their discovery").arg(m_recordFile, file.errorString());
        return;
    }
    // A line is a topic, "positions" and the positions announced under it; a topic alone, as the
    // record was before it held positions, stands for every position of its module. Only what can be
    // a discovery topic: a damaged line would otherwise be "cleared" as a topic.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (!words[0].endsWith("/config") || !IsPublishable({words[0], "{}", true}))
            continue;
        Announced& announced = m_recorded[words[0]];
        announced.everyPosition = words.size() < 2 || words[1] != "positions";
        for (qsizetype w = 2; w < words.size(); ++w)
            if (!words[w].isEmpty())
                announced.positions.insert(QString::fromLatin1(words[w]));
    }
}

QByteArray Discovery::statusTopic() const
{
    return (m_settings.prefix + QStringLiteral("/status")).toUtf8();
}

std::vector<Message> Discovery::messages()
{
    // The configuration does not change while the monitor runs: made once, sent at every connection.
    if (m_announcements.empty())
        for (const ModuleSettings& module : m_modules)
            m_announcements.push_back(moduleMessage(module));
    std::vector<Message> messages = m_announcements;
    bool changed = !QFile::exists(m_recordFile);
    for (const ModuleSettings& module : m_modules) {
        const QByteArray topic = topicOf(module);
        const std::set<QString>& current = m_current[topic] = positionsOf(module, m_settings.allPositions);
        // Positions no longer announced stay in the record until their removal is acknowledged.
        const auto [recorded, added] = m_recorded.try_emplace(topic);
        changed |= added;
        for (const QString& position : current)
            changed |= recorded->second.positions.insert(position).second;
    }
    for (const auto& [topic, announced] : m_recorded)
        if (!m_current.contains(topic))
            messages.push_back({topic, {}, true});
    if (changed)
        saveRecord();
    return messages;
}

void Discovery::nameKnownSensors(const QString& storedListsFile, const QHash<QString, sensors::Sensor>& sensors)
{
    if (!m_settings.discovery || sensors.isEmpty())
        return;
    sensors::KnownSerials kept(storedListsFile);
    kept.load();
    for (const ModuleSettings& module : m_modules) {
        for (int c = 1; c <= module.channels; ++c) {
            const QStringList serials = kept.list(module.address, c);
            if (serials.isEmpty())
                continue;
            std::vector<QString>& aliases = m_aliases[{module.address, c}];
            for (const QString& serial : serials)
                aliases.push_back(sensors.value(serial).alias);
        }
    }
}

bool Discovery::takeNames(const ChannelReading& reading)
{
    if (!m_settings.discovery || reading.identities.empty())
        return false;
    std::vector<QString>& aliases = m_aliases[{reading.address, reading.channel}];
    const bool same = std::ranges::equal(aliases, reading.identities, {}, {}, &PositionIdentity::alias);
    if (same)
        return false;
    aliases.clear();
    for (const PositionIdentity& identity : reading.identities)
        aliases.push_back(identity.alias);
    m_renamed.insert(reading.address);
    return true;
}

std::vector<Message> Discovery::renamed()
{
    std::vector<Message> changed;
    // Before the first messages() there is nothing to make again: that call makes them with the names.
    for (std::size_t m = 0; m < m_announcements.size(); ++m) {
        if (!m_renamed.contains(m_modules[m].address))
            continue;
        Message message = moduleMessage(m_modules[m]);
        if (message.payload == m_announcements[m].payload)
            continue;
        m_announcements[m] = message;
        changed.push_back(std::move(message));
    }
    m_renamed.clear();
    return changed;
}

void Discovery::handedOut(const Message& message, std::optional<int> id)
{
    if (!id)
        return;
    if (message.payload.isEmpty()) {
        m_clearing[*id] = message.topic;
        return;
    }
    const auto recorded = m_recorded.find(message.topic);
    if (recorded != m_recorded.end()
        && (recorded->second.everyPosition || recorded->second.positions != m_current[message.topic]))
        m_settling[*id] = message.topic;
}

void Discovery::acknowledged(int id)
{
    if (const auto found = m_clearing.find(id); found != m_clearing.end()) {
        m_recorded.erase(found->second);
        m_clearing.erase(found);
        saveRecord();
    } else if (const auto settled = m_settling.find(id); settled != m_settling.end()) {
        m_recorded[settled->second] = {false, m_current[settled->second]};
        m_settling.erase(settled);
        saveRecord();
    }
}

void Discovery::saveRecord()
{
    if (m_recorded.empty() && !QFile::exists(m_recordFile))
        return;
    QByteArray text;
    for (const auto& [topic, announced] : m_recorded) {
        text += topic;
        if (!announced.everyPosition) {
            text += " positions";
            for (const QString& position : announced.positions)
                text += ' ' + position.toLatin1();
        }
        text += '\n';
    }
    QSaveFile file(m_recordFile);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
        m_problem.clear();
        return;
    }
    m_problem = QStringLiteral("the discovery record %1 cannot be written: %2").arg(m_recordFile, file.errorString());
}

QByteArray Discovery::topicOf(const ModuleSettings& module) const
{
    return QStringLiteral("%1/device/%2/config").arg(m_settings.prefix, NodeId(m_station, module.address)).toUtf8();
}

std::set<QString> Discovery::positionsOf(const ModuleSettings& module, bool every) const
{
    std::set<QString> positions;
    for (int c = 1; c <= module.channels; ++c)
        for (int p = 1; p <= module.sensors; ++p)
            if (every || m_settings.enabledPositions.contains({module.address, c, p}))
                positions.insert(PositionId(c, p));
    return positions;
}

Message Discovery::moduleMessage(const ModuleSettings& module) const
{
    const QString node = NodeId(m_station, module.address);
    const QString id = QStringLiteral("qx_") + node;
    const QString moduleTopic = QStringLiteral("qx/%1/%2").arg(m_station).arg(module.address);

    QJsonObject components;
    for (int c = 1; c <= module.channels; ++c) {
        const QByteArray stateTopic = QStringLiteral("%1/%2").arg(moduleTopic).arg(c).toUtf8();
        const QString channel = QStringLiteral("c%1").arg(c);
        const QString name = QStringLiteral("Channel %1 ").arg(c);
        components.insert(channel + "_min", Temperature(name + "minimum", id + '_' + channel + "_min", stateTopic,
                                                         MinimumTemplate, true));
        components.insert(channel + "_avg", Temperature(name + "average", id + '_' + channel + "_avg", stateTopic,
                                                         AverageTemplate, true));
        components.insert(channel + "_max", Temperature(name + "maximum", id + '_' + channel + "_max", stateTopic,
                                                         MaximumTemplate, true));
        const auto named = m_aliases.find({module.address, c});
        for (int p = 1; p <= module.sensors; ++p) {
            const bool listed = m_settings.enabledPositions.contains({module.address, c, p});
            if (!listed && !m_settings.allPositions)
                continue;
            const QString position = PositionId(c, p);
            const QString alias = named != m_aliases.end() && std::size_t(p) <= named->second.size()
                                      ? named->second[std::size_t(p - 1)] : QString();
            components.insert(position, Temperature(alias.isEmpty() ? QStringLiteral("Channel %1 position %2").arg(c).arg(p) : alias,
                                                    id + '_' + position, stateTopic, PositionTemplate(p), listed));
        }
        if (m_alarms)
            components.insert(channel + "_alarm",
                              AlarmSensor(name + "alarm", id + '_' + channel + "_alarm", (moduleTopic + "/alarms").toUtf8(),
                                          QStringLiteral(" | selectattr('channel', 'eq', %1)").arg(c)));
    }
    if (m_alarms)
        components.insert("alarm", AlarmSensor(QStringLiteral("Alarm"), id + "_alarm", (moduleTopic + "/alarms").toUtf8(), {}));
    // Positions announced before and not now: a component of its platform alone is removed.
    const QByteArray topic = topicOf(module);
    if (const auto recorded = m_recorded.find(topic); recorded != m_recorded.end())
        for (const QString& position : recorded->second.everyPosition ? positionsOf(module, true) : recorded->second.positions)
            if (!components.contains(position))
                components.insert(position, QJsonObject{{"platform", "sensor"}});

    const QString online = QStringLiteral("{{ 'online' if value_json['state'] == 'answering' else 'offline' }}");
    const QJsonObject payload{
        {"device",
         QJsonObject{{"identifiers", QJsonArray{id}},
                     {"name", QStringLiteral("%1 module %2").arg(m_station).arg(module.address)},
                     {"model", "QX2760L"}}},
        {"origin", QJsonObject{{"name", "qxcli monitor"}, {"sw_version", QX_VERSION}}},
        // Both must say so: the monitor is online and the module answers.
        {"availability",
         QJsonArray{QJsonObject{{"topic", QStringLiteral("qx/%1/status").arg(m_station)},
                                {"value_template", "{{ value_json['state'] }}"}},
                    QJsonObject{{"topic", moduleTopic + "/status"}, {"value_template", online}}}},
        {"availability_mode", "all"},
        {"qos", 1},
        {"components", components}};
    return {topic, QJsonDocument(payload).toJson(QJsonDocument::Compact), true};
}

} // namespace fleet
