#include "sensors/KnownSerials.h"

#include "core/DelimitedText.h"
#include "sensors/Records.h"
#include "sensors/SensorsFile.h"
#include "serial/ModuleLayout.h"

#include <QCoreApplication>
#include <QFile>

namespace sensors {

namespace {

std::optional<int> NumberIn(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= low && value <= high ? std::optional(value) : std::nullopt;
}

} // namespace

KnownSerials::KnownSerials(QString path)
    : m_path(std::move(path))
{
}

void KnownSerials::load(QStringList* errors)
{
    m_lists.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const Record& record : ReadRecords(file.readAll())) {
        const QStringList& f = record.fields;
        if (f.size() == 4 && f[0] == QLatin1String("address"))
            continue;
        const auto address = NumberIn(f.value(0), 1, 255);
        const auto channel = NumberIn(f.value(1), 1, 255);
        const auto position = NumberIn(f.value(2), 1, serial::PositionCount);
        const auto serial = NormalSerial(f.value(3));
        if (f.size() != 4 || !address || !channel || !position || !serial) {
            if (errors)
                *errors << QCoreApplication::translate("KnownSerials", "%1：第 %2 行不是地址、通道、位置和序列号的记录")
                               .arg(m_path).arg(record.line);
            continue;
        }
        QStringList& list = m_lists[{*address, *channel}];
        while (list.size() < *position)
            list << QString();
        list[*position - 1] = *serial;
    }
}

QStringList KnownSerials::list(int address, int channel) const
{
    const auto found = m_lists.find({address, channel});
    return found == m_lists.end() ? QStringList{} : found->second;
}

QString KnownSerials::at(int address, int channel, int position) const
{
    return list(address, channel).value(position - 1);
}

bool KnownSerials::refresh(int address, int channel, const QStringList& serials, QString* error)
{
    QStringList& list = m_lists[{address, channel}];
    while (list.size() < serials.size())
        list << QString();
    for (qsizetype k = 0; k < serials.size() && k < serial::PositionCount; ++k)
        list[k] = serials[k];

    core::DelimitedWriter writer;
    writer.text("address").text("channel").text("position").text("serial").endRecord();
    for (const auto& [key, entries] : m_lists)
        for (qsizetype k = 0; k < entries.size(); ++k)
            if (!entries[k].isEmpty())
                writer.number(key.first).number(key.second).number(k + 1).text(entries[k]).endRecord();
    return core::WriteWholeFile(m_path, writer.data(), error);
}

bool KeepStoredList(const QString& path, int address, int channel, const QStringList& serials, QString* error)
{
    KnownSerials known(path);
    known.load();
    return known.refresh(address, channel, serials, error);
}

} // namespace sensors
