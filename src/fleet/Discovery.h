#pragma once
// Home Assistant's MQTT discovery of the station's modules: one retained message per module on
// <prefix>/device/<station>_<address>/config, a device whose sensors read the reading topics the
// monitor publishes anyway (through value templates), so discovery adds no message per sensor.
// Per channel its minimum, average and maximum are shown from the start; a sensor per position only
// for the positions the configuration lists (1,600 of them a module would swamp Home Assistant), or
// for every position with `all`, those not listed disabled. With alarms, a binary sensor per module and per channel says whether any is active.
// A position's sensor is named by its alias once the stored list shows a sensor that sensors.csv
// names; its unique id stays that of the position, so a replaced sensor keeps its history.
//
// The topics published are kept in a record file beside the spool, with the positions announced
// under each, so that a module taken out of the configuration, or discovery turned off, has its
// message cleared (an empty retained message) at the next start, and a position taken out of the
// list is removed from its module (announced with its platform alone, as Home Assistant removes a
// component). A topic or position leaves the record once the broker has acknowledged the message
// that cleared it.

#include "fleet/FleetConfig.h"
#include "fleet/Payloads.h"
#include "sensors/SensorsFile.h"

#include <QByteArray>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace fleet {

class Discovery {
public:
    Discovery(const FleetConfig& config, bool alarms, const QString& recordFile);

    // What Home Assistant publishes on <prefix>/status: "online" after it started.
    QByteArray statusTopic() const;
    bool enabled() const { return m_settings.discovery; }

    // Every configured module's message, and a clearing one for each module in the record that the
    // configuration no longer has. The record then holds both.
    std::vector<Message> messages();
    // The names by the stored lists kept from the last run, before the first messages(): a restart
    // announces what the last run did.
    void nameKnownSensors(const QString& storedListsFile, const QHash<QString, sensors::Sensor>& sensors);
    // Takes the aliases a reading carries; true when a module's names changed since its message was made.
    bool takeNames(const ChannelReading& reading);
    // The messages of the modules whose names changed, made again; only those that differ from the
    // ones last made, which messages() then gives too.
    std::vector<Message> renamed();
    // A message was handed to the broker under `id`: a clearing leaves the record once acknowledged.
    void handedOut(const Message& message, std::optional<int> id);
    void acknowledged(int id);

    // Why the record cannot be read or written, or empty.
    const QString& problem() const { return m_problem; }

private:
    // What the record holds of one topic.
    struct Announced {
        bool everyPosition = false; // recorded before positions were: every one of its module
        std::set<QString> positions; // "c3_p7"
    };

    Message moduleMessage(const ModuleSettings& module) const;
    QByteArray topicOf(const ModuleSettings& module) const;
    // Those announced, or with `every` all of the module.
    std::set<QString> positionsOf(const ModuleSettings& module, bool every) const;
    void saveRecord();

    HomeAssistantSettings m_settings;
    QString m_station;
    bool m_alarms = false;
    std::vector<ModuleSettings> m_modules;
    std::vector<Message> m_announcements; // one per module, made at the first call
    std::map<std::pair<int, int>, std::vector<QString>> m_aliases; // by address and channel; position 1 first
    std::set<int> m_renamed; // modules whose names changed since their message was made
    QString m_recordFile;
    std::map<QByteArray, Announced> m_recorded; // the topics published and not cleared
    std::map<int, QByteArray> m_clearing; // by message id: a module's clearing
    std::map<int, QByteArray> m_settling; // by message id: a module's message that removes positions
    std::map<QByteArray, std::set<QString>> m_current; // the positions announced now, by topic
    QString m_problem;
};

} // namespace fleet
