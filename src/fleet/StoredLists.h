#pragma once
// The stored serial-number lists of a bus's modules, for the monitor: when each channel's list is
// read, and what changed in it. A list is due when its module first answers, again every
// `everyHours` hours, and when the module answers again after a silence (a sensor may have been
// replaced meanwhile); with 0 hours never. A poller reads at most one list a round, so a round is never stretched by
// more than one list; over an hour a channel is read once, plus once after each silence of its module.
// The lists last read are kept in a file beside the spool (the monitor's own state), so that a
// replacement made while the monitor was stopped is seen at its next start.

#include "sensors/SensorsFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QMetaType>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace fleet {

// A position whose stored serial number changed from one read to the next.
struct SerialChange {
    QString time;
    int address = 0;
    int channel = 0;
    int position = 0;
    QString oldSerial;
    QString newSerial;
};

// What a reading's payload says of a position's sensor beside its values.
struct PositionIdentity {
    QByteArray serial;                   // "28 1C 7A 5B 06 00 00 75"; empty: no sensor stored there
    QString alias;                       // from sensors.csv; empty: none
    QByteArray aliasJson;                // the same as a JSON string with its quotes; empty: none
    std::optional<int> offsetHundredths; // from sensors.csv

    bool operator==(const PositionIdentity&) const = default;
};

class StoredListSchedule {
public:
    using Channel = std::pair<int, int>; // address, channel

    // everyHours 0: never; no list is ever due.
    explicit StoredListSchedule(int everyHours);

    // The module answers, for the first time or after a silence: its channels are due.
    void moduleAnswering(int address, int channels);
    // The channel due first, if any: never read, then the oldest read, in address and channel order.
    std::optional<Channel> nextDue(qint64 nowMs) const;
    void read(const Channel& channel, qint64 nowMs);

private:
    qint64 m_everyMs;
    std::set<Channel> m_due;
    std::map<Channel, qint64> m_lastRead;
};

class StoredLists {
public:
    // `path` empty: nothing is kept across runs.
    explicit StoredLists(QString path);

    // The positions whose serial number differs from the list read before (or kept from the last
    // run); an empty entry on either side is no replacement. The list becomes the one known.
    std::vector<SerialChange> update(int address, int channel, const QStringList& serials, const QString& time);
    // Index p - 1 holds position p; empty when not read yet.
    QStringList serials(int address, int channel) const;

    // The names and offsets of sensors.csv, for identities(); before the first update.
    void nameSensors(QHash<QString, sensors::Sensor> sensors) { m_sensors = std::move(sensors); }
    // Index p - 1 holds position p; empty when not read yet.
    const std::vector<PositionIdentity>& identities(int address, int channel) const;

private:
    QString m_path;
    std::map<std::pair<int, int>, QStringList> m_lists;
    std::map<std::pair<int, int>, std::vector<PositionIdentity>> m_identities;
    QHash<QString, sensors::Sensor> m_sensors;
};

} // namespace fleet

Q_DECLARE_METATYPE(fleet::SerialChange)
