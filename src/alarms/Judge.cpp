#include "alarms/Judge.h"

#include "measure/Decoding.h"
#include "serial/ModuleLayout.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace alarms {

namespace {

// The rise history keeps the lowest value of each 1/64 of the window, one more for the bucket under way.
constexpr int HistoryBuckets = 65;
constexpr qint32 EmptyBucket = std::numeric_limits<qint32>::max();

constexpr quint32 HistoryMagic = 0x51585248; // "QXRH"
constexpr quint16 HistoryVersion = 1;

std::optional<int> Hundredths(std::optional<double> celsius)
{
    if (!celsius)
        return std::nullopt;
    return int(std::lround(*celsius * 100));
}

// How much a verdict matters: a milder one is taken at once, a worse one only after the delay.
int Rank(State state, Severity severity)
{
    if (state == State::Normal)
        return 0;
    if (state == State::Rising)
        return 1;
    return severity == Severity::Critical ? 3 : 2;
}

std::optional<double> Celsius(std::optional<int> hundredths)
{
    return hundredths ? std::optional(*hundredths / 100.0) : std::nullopt;
}

bool ValidKey(const SensorKey& key)
{
    return key.address >= 1 && key.address <= 255 && key.channel >= 1 && key.channel <= serial::ChannelCount
           && key.position >= 1 && key.position <= serial::PositionCount;
}

} // namespace

Judge::Judge(Limits limits)
    : m_limits(std::move(limits))
{
}

Judge::Sensor& Judge::sensor(const SensorKey& key)
{
    const auto found = m_sensors.find(key);
    if (found != m_sensors.end())
        return found->second;
    const LimitSet set = m_limits.forSensor(key);
    Sensor s;
    s.levels = {Hundredths(set.high), Hundredths(set.low), Hundredths(set.highCritical), Hundredths(set.lowCritical),
                Hundredths(set.rise), int(std::lround(set.hysteresis * 100)), set.delayS * 1000,
                set.rise && set.riseWindowS > 0 ? std::max<qint64>(1, set.riseWindowS * 1000 / (HistoryBuckets - 1)) : 0};
    return m_sensors.emplace(key, std::move(s)).first->second;
}

// The lowest value within the window, this one included.
int Judge::lowestRecent(Sensor& s, int hundredths, qint64 timeMs)
{
    const qint64 bucket = timeMs / s.levels.bucketMs;
    if (s.lowest.empty()) {
        s.lowest.assign(HistoryBuckets, EmptyBucket);
        s.lastBucket = bucket;
    }
    // Buckets passed over since the last value held nothing; a clock set back writes into the newest.
    for (qint64 b = s.lastBucket + 1; b <= std::min(bucket, s.lastBucket + HistoryBuckets); ++b)
        s.lowest[b % HistoryBuckets] = EmptyBucket;
    s.lastBucket = std::max(s.lastBucket, bucket);
    qint32& slot = s.lowest[s.lastBucket % HistoryBuckets];
    slot = std::min(slot, qint32(hundredths));
    return *std::ranges::min_element(s.lowest);
}

Judge::Verdict Judge::judgeValue(Sensor& s, int v, qint64 timeMs)
{
    const Levels& l = s.levels;
    const Verdict& now = s.value;
    // Inside a state the level moves back by the hysteresis, so a value jittering around it does not flap.
    const auto above = [&](std::optional<int> level, Severity severity) {
        const bool in = now.state == State::High && now.severity >= severity;
        return level && v > *level - (in ? l.hysteresis : 0);
    };
    const auto below = [&](std::optional<int> level, Severity severity) {
        const bool in = now.state == State::Low && now.severity >= severity;
        return level && v < *level + (in ? l.hysteresis : 0);
    };

    Verdict wanted;
    if (above(l.highCritical, Severity::Critical))
        wanted = {State::High, Severity::Critical, l.highCritical};
    else if (below(l.lowCritical, Severity::Critical))
        wanted = {State::Low, Severity::Critical, l.lowCritical};
    else if (above(l.high, Severity::Warning))
        wanted = {State::High, Severity::Warning, l.high};
    else if (below(l.low, Severity::Warning))
        wanted = {State::Low, Severity::Warning, l.low};
    if (l.bucketMs > 0) {
        const int risen = v - lowestRecent(s, v, timeMs);
        const int allowed = *l.rise - (now.state == State::Rising ? l.hysteresis : 0);
        if (wanted.state == State::Normal && risen >= allowed)
            wanted = {State::Rising, Severity::Warning, l.rise};
    }

    if (wanted == now || Rank(wanted.state, wanted.severity) < Rank(now.state, now.severity)) {
        s.pending.reset();
        return s.value = wanted;
    }
    if (s.pending != wanted) {
        s.pending = wanted;
        s.pendingSinceMs = timeMs;
    }
    if (timeMs - s.pendingSinceMs >= l.delayMs) {
        s.pending.reset();
        s.value = wanted;
    }
    return s.value;
}

std::optional<Event> Judge::take(const SensorKey& key, std::optional<std::uint16_t> raw, qint64 timeMs,
                                 int offsetHundredths)
{
    Sensor& s = sensor(key);
    Status next;
    if (!raw) {
        next = {State::Silent, Severity::Warning, std::nullopt, std::nullopt, 0};
        s.pending.reset();
    } else if (const bool suspect = s.powerOn.take(*raw); measure::FaultOf(*raw) != measure::Fault::None) {
        next = {State::Fault, Severity::Warning, std::nullopt, std::nullopt, 0};
        s.pending.reset();
    } else {
        const int v = *measure::CorrectedHundredths(*raw, offsetHundredths);
        if (suspect) {
            next = {State::Suspect, Severity::Warning, v / 100.0, std::nullopt, 0};
            s.pending.reset();
        } else {
            const Verdict verdict = judgeValue(s, v, timeMs);
            next = {verdict.state, verdict.severity, v / 100.0, Celsius(verdict.limit), 0};
        }
    }

    const bool first = !s.read;
    s.read = true;
    const bool changed = next.state != s.status.state || next.severity != s.status.severity;
    next.sinceMs = changed || first ? timeMs : s.status.sinceMs;
    const State from = s.status.state;
    s.status = next;
    if (!changed)
        return std::nullopt;
    return Event{timeMs, key, from, next.state, next.severity, next.value, next.limit};
}

const Status* Judge::status(const SensorKey& key) const
{
    const auto found = m_sensors.find(key);
    return found != m_sensors.end() && found->second.read ? &found->second.status : nullptr;
}

std::vector<std::pair<SensorKey, Status>> Judge::active() const
{
    std::vector<std::pair<SensorKey, Status>> list;
    for (const auto& [key, s] : m_sensors)
        if (s.read && s.status.state != State::Normal)
            list.emplace_back(key, s.status);
    return list;
}

// Magic, version, the count of sensors, then per sensor its key, bucket width, newest bucket and the
// ring; a checksum of all that last, so that a cut or scribbled file is noticed.
QByteArray Judge::saveHistory() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    const auto kept = std::ranges::count_if(m_sensors, [](const auto& entry) { return !entry.second.lowest.empty(); });
    out << HistoryMagic << HistoryVersion << quint32(kept);
    for (const auto& [key, s] : m_sensors) {
        if (s.lowest.empty())
            continue;
        out << quint8(key.address) << quint8(key.channel) << quint8(key.position) << s.levels.bucketMs << s.lastBucket;
        for (const qint32 value : s.lowest)
            out << value;
    }
    out << qChecksum(data);
    return data;
}

bool Judge::loadHistory(const QByteArray& data)
{
    if (data.size() < 2)
        return false;
    const QByteArrayView body(data.constData(), data.size() - 2);
    QDataStream in(data);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    in >> magic >> version >> count;
    constexpr qsizetype EntryBytes = 3 + 8 + 8 + HistoryBuckets * 4;
    if (magic != HistoryMagic || version != HistoryVersion || body.size() != 10 + qsizetype(count) * EntryBytes)
        return false;

    struct Loaded {
        SensorKey key;
        qint64 bucketMs = 0;
        qint64 lastBucket = 0;
        std::vector<qint32> lowest;
    };
    std::vector<Loaded> loaded(count);
    for (Loaded& entry : loaded) {
        quint8 address = 0, channel = 0, position = 0;
        in >> address >> channel >> position >> entry.bucketMs >> entry.lastBucket;
        entry.key = {address, channel, position};
        entry.lowest.resize(HistoryBuckets);
        for (qint32& value : entry.lowest)
            in >> value;
        if (!ValidKey(entry.key) || entry.bucketMs <= 0 || entry.lastBucket < 0)
            return false;
    }
    quint16 checksum = 0;
    in >> checksum;
    if (in.status() != QDataStream::Ok || checksum != qChecksum(body))
        return false;

    for (Loaded& entry : loaded) {
        Sensor& s = sensor(entry.key);
        // Buckets of another width belong to a window the limits no longer set.
        if (s.levels.bucketMs != entry.bucketMs)
            continue;
        s.lastBucket = entry.lastBucket;
        s.lowest = std::move(entry.lowest);
    }
    return true;
}

const char* StateName(State state)
{
    switch (state) {
    case State::Normal: return "normal";
    case State::High: return "high";
    case State::Low: return "low";
    case State::Rising: return "rising";
    case State::Fault: return "fault";
    case State::Suspect: return "suspect";
    case State::Silent: return "silent";
    }
    return "normal";
}

std::optional<State> StateFromName(const QString& name)
{
    for (const State state : {State::Normal, State::High, State::Low, State::Rising, State::Fault, State::Suspect,
                              State::Silent})
        if (name == QLatin1String(StateName(state)))
            return state;
    return std::nullopt;
}

QString ShownStateText(State state)
{
    static constexpr std::array<const char*, 7> Texts{
        QT_TRANSLATE_NOOP("alarms", "正常"),     QT_TRANSLATE_NOOP("alarms", "超上限"),
        QT_TRANSLATE_NOOP("alarms", "超下限"),   QT_TRANSLATE_NOOP("alarms", "升温过快"),
        QT_TRANSLATE_NOOP("alarms", "传感器故障"), QT_TRANSLATE_NOOP("alarms", "可疑(上电值)"),
        QT_TRANSLATE_NOOP("alarms", "无应答"),
    };
    return QCoreApplication::translate("alarms", Texts[std::size_t(state)]);
}

} // namespace alarms
