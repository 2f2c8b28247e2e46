#pragma once
// What the monitor publishes: the topics and the JSON payloads of readings and statuses. The README
// documents them for whoever subscribes; a change here is a change for every dashboard.

#include "alarms/Judge.h"
#include "fleet/StoredLists.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <cstdint>
#include <vector>

namespace fleet {

// One channel of one module, read once.
struct ChannelReading {
    QString time;      // when the answer came
    qint64 timeMs = 0; // the same moment, for the judge
    int address = 0;
    int channel = 0;
    std::vector<std::uint16_t> raw; // position 1 first
    // The sensor of each position, once the stored list was read: serial number, alias and offset.
    std::vector<PositionIdentity> identities;

    // The offset of sensors.csv of each position (0 where none is named), value k's at k.
    std::vector<int> offsets() const;
};

// A channel that gave no reading in a round: the module was silent, its answer was refused or it
// declined the channel, or the line was gone. Its sensors are judged silent.
struct UnreadChannel {
    qint64 timeMs = 0;
    int address = 0;
    int channel = 0;
    int sensors = 0;
};

// Whether a module answers, and since when.
struct ModuleCondition {
    int address = 0;
    bool answering = false;
    QString since;
    QString problem; // why not; or a channel it declined, while answering
    QString bus;
    QString port;
};

struct StationCondition {
    bool online = true;
    QString since;
    qint64 spooled = 0; // readings waiting in the spool
    qint64 dropped = 0; // readings given up since the start: the oldest from a full spool, or new ones
                        // that neither the broker nor the spool could take
    qint64 damaged = 0; // lines of the spool skipped as damaged since the start
    QString spoolProblem; // why the spool cannot be used, or empty
    QString alarmsProblem; // why no alarms are judged although a limits file is named, or empty
};

struct Message {
    QByteArray topic;
    QByteArray payload;
    bool retain = false;
};

// qx/<station>/<address>/<channel>: the values, each with its raw word, number and status (and a named
// sensor's corrected value), and the channel's minimum, average and maximum of the corrected values.
Message ReadingMessage(const QString& station, const ChannelReading& reading);
// qx/<station>/<address>/status, retained.
Message ModuleStatusMessage(const QString& station, const ModuleCondition& condition);
// qx/<station>/status, retained; also the last will, "offline" without counters.
Message StationStatusMessage(const QString& station, const StationCondition& condition);
Message StationWill(const QString& station);

// qx/<station>/<address>/events: {"event":"sensor replaced", ...} when a position's stored serial
// number changed; history stays keyed by the position.
Message SensorReplacedMessage(const QString& station, const SerialChange& change);
// qx/<station>/<address>/events: one change of a sensor's state.
Message EventMessage(const QString& station, const alarms::Event& event);
// qx/<station>/<address>/alarms, retained: every sensor of the module whose state is not normal, as
// of `timeMs`; `active` may hold other modules' sensors too, which are passed over.
Message AlarmsMessage(const QString& station, int address, qint64 timeMs,
                      const std::vector<std::pair<alarms::SensorKey, alarms::Status>>& active);

// Number texts written straight into a payload, without a QString: "-5", and hundredths as "-5.25".
void AppendNumber(QByteArray& text, int number);
void AppendHundredths(QByteArray& text, int hundredths);
// "warning", "critical" or "none".
const char* SeverityName(alarms::Severity severity);

// Whether the broker takes it: a topic without wildcards and a JSON object, both valid UTF-8 without
// control characters.
bool IsPublishable(const Message& message);

} // namespace fleet

// Carried from the pollers' threads.
Q_DECLARE_METATYPE(fleet::ChannelReading)
Q_DECLARE_METATYPE(fleet::UnreadChannel)
Q_DECLARE_METATYPE(fleet::ModuleCondition)
