#pragma once
// The judgement of every reading against the limits: one piece of code for the window, the
// companion and the fleet monitor, so that the three never disagree about a sensor.
//
// States, per sensor, worst first: silent (no answer, or an answer the tool refused: no value, so
// no value alarm), fault (the module's "未接线"/"未识别"), suspect (85.00 °C from a sensor that was
// not wired or not recognised in its previous reading, or in its first reading after start: the
// 1-Wire power-on value; it stays a suspect until the same value has come measure::SuspectReadings
// times in a row, then it is a value again: measure::PowerOnWatch), high or low (past a critical or warning level), rising
// (the value stands `rise` or more above the lowest value within `rise_window`), normal. A value
// state is entered when its condition has held for delay_s and left when the value is back inside
// the level by the hysteresis; silent, fault and suspect come and go with the reading.

#include "alarms/Limits.h"
#include "measure/Decoding.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace alarms {

enum class State { Normal, High, Low, Rising, Fault, Suspect, Silent };
enum class Severity { None, Warning, Critical };

struct Status {
    State state = State::Normal;
    Severity severity = Severity::None;
    std::optional<double> value;  // °C, corrected; nothing for silent and fault
    std::optional<double> limit;  // the level passed (high, low) or the rise allowed (rising)
    qint64 sinceMs = 0;           // when the state was entered ("silent since")
};

// A change of state.
struct Event {
    qint64 timeMs = 0;
    SensorKey key;
    State from = State::Normal;
    State to = State::Normal;
    Severity severity = Severity::None; // of the new state
    std::optional<double> value;
    std::optional<double> limit;
};

class Judge {
public:
    explicit Judge(Limits limits = {});

    // One sensor's reading at timeMs (milliseconds since the epoch): the raw value as the module
    // sent it, or nothing when the module did not answer or its answer was refused, and the sensor's
    // offset of sensors.csv. The levels and the statuses' values are the corrected value's; a fault
    // and the power-on value are the module's own words, seen in the raw value. The event when the
    // sensor's state or its severity changed (a warning becoming critical is news too).
    std::optional<Event> take(const SensorKey& key, std::optional<std::uint16_t> raw, qint64 timeMs,
                              int offsetHundredths = 0);

    // Nothing for a sensor never read.
    const Status* status(const SensorKey& key) const;
    // Every sensor whose state is not normal, in key order.
    std::vector<std::pair<SensorKey, Status>> active() const;
    const Limits& limits() const { return m_limits; }

    // The values the rate of rise looks back on, so that a restart does not forget a week; a
    // bounded number of samples per sensor whatever the window. Loading damaged data keeps
    // nothing of it and says false.
    QByteArray saveHistory() const;
    bool loadHistory(const QByteArray& data);

private:
    // A sensor's levels in hundredths, so that a boundary is exact.
    struct Levels {
        std::optional<int> high, low, highCritical, lowCritical, rise;
        int hysteresis = 0;
        qint64 delayMs = 0;
        qint64 bucketMs = 0; // 0: no rise to judge, no history kept
    };
    struct Verdict {
        State state = State::Normal;
        Severity severity = Severity::None;
        std::optional<int> limit; // hundredths
        bool operator==(const Verdict&) const = default;
    };
    struct Sensor {
        Levels levels;
        bool read = false;
        Status status;
        Verdict value;             // the value's own state, kept through silence and faults
        std::optional<Verdict> pending;
        qint64 pendingSinceMs = 0;
        measure::PowerOnWatch powerOn;
        qint64 lastBucket = 0;
        std::vector<qint32> lowest; // per bucket of the window, a ring; empty without a rise
    };

    Sensor& sensor(const SensorKey& key);
    Verdict judgeValue(Sensor& s, int hundredths, qint64 timeMs);
    static int lowestRecent(Sensor& s, int hundredths, qint64 timeMs);

    Limits m_limits;
    std::map<SensorKey, Sensor> m_sensors;
};

// The state as files, the companion and the fleet payloads write it: "normal", "high", "low",
// "rising", "fault", "suspect", "silent"; and back (nothing for another text).
const char* StateName(State state);
std::optional<State> StateFromName(const QString& name);
// As the window shows it, in the language of the interface ("超上限" / "above high limit" ...).
QString ShownStateText(State state);

} // namespace alarms
