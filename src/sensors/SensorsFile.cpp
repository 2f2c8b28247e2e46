#include "sensors/SensorsFile.h"

#include "measure/Decoding.h"
#include "sensors/Records.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace sensors {

namespace {

// Large enough for any honest calibration, small enough to catch a value typed in the wrong column.
constexpr int MaxOffsetHundredths = 10000;

std::optional<int> OffsetOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{1,2})?$"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    const int hundredths = int(std::lround(t.toDouble() * 100));
    if (std::abs(hundredths) > MaxOffsetHundredths)
        return std::nullopt;
    return hundredths;
}

bool IsHeader(const Record& record)
{
    return !record.fields.isEmpty() && record.fields.front().trimmed().compare(QLatin1String("serial"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> NormalSerial(const QString& text)
{
    static const QRegularExpression spaced(QStringLiteral("^[0-9A-Fa-f]{2}( [0-9A-Fa-f]{2}){7}$"));
    static const QRegularExpression packed(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    const QString t = text.trimmed();
    if (spaced.match(t).hasMatch())
        return t.toUpper();
    if (!packed.match(t).hasMatch())
        return std::nullopt;
    QStringList bytes;
    for (int i = 0; i < 16; i += 2)
        bytes << t.mid(i, 2).toUpper();
    return bytes.join(QLatin1Char(' '));
}

std::optional<serial::SerialNumber> SerialBytes(const QString& text)
{
    const auto normal = NormalSerial(text);
    if (!normal)
        return std::nullopt;
    serial::SerialNumber bytes{};
    for (std::size_t b = 0; b < bytes.size(); ++b)
        bytes[b] = std::uint8_t(normal->mid(qsizetype(3 * b), 2).toUInt(nullptr, 16));
    return bytes;
}

SensorsReading ParseSensors(const QByteArray& text, const QString& name)
{
    SensorsReading reading;
    QHash<QString, int> lineOf;
    const QList<Record> records = ReadRecords(text);
    for (const Record& record : records) {
        if (record.line == records.front().line && IsHeader(record))
            continue;
        auto refuse = [&](const QString& why) {
            reading.errors << QCoreApplication::translate("SensorsFile", "%1：第 %2 行：%3").arg(name).arg(record.line).arg(why);
        };
        const QStringList& f = record.fields;
        if (f.size() > 3) {
            refuse(QCoreApplication::translate("SensorsFile", "有 %1 个字段；每行为序列号、别名和偏移").arg(f.size()));
            continue;
        }
        const auto serial = NormalSerial(f.value(0));
        if (!serial) {
            refuse(QCoreApplication::translate("SensorsFile", "“%1”不是序列号（如 28 1C 7A 5B 06 00 00 75）").arg(f.value(0).left(40)));
            continue;
        }
        const auto offset = OffsetOf(f.value(2));
        if (!offset) {
            refuse(QCoreApplication::translate("SensorsFile", "偏移“%1”不是 -100.00 到 100.00 之间的度数")
                       .arg(f.value(2).left(40)));
            continue;
        }
        if (lineOf.contains(*serial)) {
            refuse(QCoreApplication::translate("SensorsFile", "%1 已在第 %2 行命名").arg(*serial).arg(lineOf[*serial]));
            continue;
        }
        lineOf.insert(*serial, record.line);
        reading.sensors.insert(*serial, {f.value(1).trimmed(), *offset});
    }
    return reading;
}

SensorsReading ReadSensorsFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {QStringLiteral("%1: %2").arg(path, file.errorString())}};
    return ParseSensors(file.readAll(), path);
}

QString OffsetText(int offsetHundredths)
{
    const QString magnitude = measure::FormatHundredths(offsetHundredths);
    return offsetHundredths > 0 ? QLatin1Char('+') + magnitude : magnitude;
}

} // namespace sensors
