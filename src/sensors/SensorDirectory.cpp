#include "sensors/SensorDirectory.h"

#include "measure/Decoding.h"

#include <QDir>
#include <QFileInfo>

namespace sensors {

SensorDirectory::SensorDirectory(const QString& settingsFolder)
    : m_sensorsPath(QDir(settingsFolder).filePath(QString::fromLatin1(SensorsFileName)))
    , m_known(QDir(settingsFolder).filePath(QString::fromLatin1(KnownSerialsFileName)))
{
}

QStringList SensorDirectory::load()
{
    SensorsReading reading = ReadSensorsFile(m_sensorsPath);
    m_sensors = std::move(reading.sensors);
    m_knownTime = {};
    refreshKnown();
    return reading.errors;
}

void SensorDirectory::refreshKnown()
{
    const QDateTime changed = QFileInfo(m_known.path()).lastModified();
    if (changed == m_knownTime && m_knownTime.isValid())
        return;
    m_knownTime = changed;
    m_known.load();
}

std::optional<Identity> SensorDirectory::at(int address, int channel, int position) const
{
    if (m_sensors.isEmpty())
        return std::nullopt;
    const QString serial = m_known.at(address, channel, position);
    const auto found = m_sensors.constFind(serial);
    if (serial.isEmpty() || found == m_sensors.constEnd())
        return std::nullopt;
    return Identity{serial, *found};
}

QStringList LogColumnNames()
{
    return {QStringLiteral("alias"), QStringLiteral("corrected")};
}

QStringList LogColumns(const std::optional<Identity>& identity, std::uint16_t raw)
{
    const auto corrected = identity ? measure::CorrectedHundredths(raw, identity->sensor.offsetHundredths) : std::nullopt;
    return {identity ? identity->sensor.alias : QString(), corrected ? measure::FormatHundredths(*corrected) : QString()};
}

} // namespace sensors
