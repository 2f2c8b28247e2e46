#include "fleet/AlarmWatch.h"

#include <QFile>
#include <QSaveFile>

namespace fleet {

AlarmWatch::AlarmWatch(const QString& station, alarms::Limits limits, const QString& historyFile)
    : m_station(station)
    , m_judge(std::move(limits))
    , m_historyFile(historyFile)
{
}

AlarmWatch::Changes AlarmWatch::take(const ChannelReading& reading)
{
    const std::vector<int> offsets = reading.offsets();
    return judge(reading.address, reading.channel, int(reading.raw.size()), reading.timeMs, [&](int k) {
        return std::pair{std::optional<std::uint16_t>(reading.raw[std::size_t(k)]), offsets[std::size_t(k)]};
    });
}

AlarmWatch::Changes AlarmWatch::take(const UnreadChannel& channel)
{
    return judge(channel.address, channel.channel, channel.sensors, channel.timeMs,
                 [](int) { return std::pair{std::optional<std::uint16_t>(), 0}; });
}

template <typename RawAt>
AlarmWatch::Changes AlarmWatch::judge(int address, int channel, int sensors, qint64 timeMs, RawAt rawAt)
{
    Changes changes;
    for (int k = 0; k < sensors; ++k) {
        const auto [raw, offset] = rawAt(k);
        if (const auto event = m_judge.take({address, channel, k + 1}, raw, timeMs, offset))
            changes.events.push_back(EventMessage(m_station, *event));
    }
    if (!changes.events.empty() || !m_alarms.contains(address)) {
        changes.alarms = AlarmsMessage(m_station, address, timeMs, m_judge.active());
        m_alarms[address] = *changes.alarms;
    }
    return changes;
}

QString AlarmWatch::loadHistory()
{
    QFile file(m_historyFile);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the alarm history %1 cannot be read (%2); rates of rise start without it")
            .arg(m_historyFile, file.errorString());
    if (!m_judge.loadHistory(file.readAll()))
        return QStringLiteral("the alarm history %1 is damaged; rates of rise start without it").arg(m_historyFile);
    return {};
}

bool AlarmWatch::saveHistory(QString* error) const
{
    QSaveFile file(m_historyFile);
    if (file.open(QIODevice::WriteOnly) && file.write(m_judge.saveHistory()) >= 0 && file.commit())
        return true;
    *error = QStringLiteral("the alarm history %1 cannot be written: %2").arg(m_historyFile, file.errorString());
    return false;
}

} // namespace fleet
