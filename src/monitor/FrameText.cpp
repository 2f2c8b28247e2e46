#include "monitor/FrameText.h"

#include "core/DelimitedText.h"
#include "measure/ReadingCsv.h"
#include "monitor/FrameMeaning.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QStringList>

namespace monitor {

namespace {

const char* RoleWord(Role role)
{
    switch (role) {
    case Role::Request: return "request";
    case Role::Answer: return "answer";
    case Role::Exception: return "exception";
    case Role::Fragment: return "fragment";
    case Role::Timeout: return "timeout";
    case Role::Stray: break;
    }
    return "stray";
}

const char* ChecksumWord(Checksum checksum)
{
    switch (checksum) {
    case Checksum::Good: return "good";
    case Checksum::Bad: return "bad";
    case Checksum::None: break;
    }
    return "none";
}

} // namespace

QDateTime WallTime(std::int64_t wallMs)
{
    // The local zone is looked up again at every conversion (its file is checked each time), and the
    // monitor and --trace give every frame a time. Zones change their offsets on quarter hours only, so
    // an offset found holds for the quarter hour around it; one with a change inside is not kept.
    constexpr std::int64_t QuarterMs = 15 * 60 * 1000;
    struct Quarter {
        std::int64_t from = 0, until = 0;
        int offsetSeconds = 0;
    };
    static thread_local Quarter known;
    if (wallMs < known.from || wallMs >= known.until) {
        const auto offsetAt = [](std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc(); };
        const std::int64_t from = wallMs - ((wallMs % QuarterMs) + QuarterMs) % QuarterMs;
        const int offsetSeconds = offsetAt(from);
        if (offsetAt(from + QuarterMs - 1) != offsetSeconds) {
            known = {};
            return QDateTime::fromMSecsSinceEpoch(wallMs);
        }
        known = {from, from + QuarterMs, offsetSeconds};
    }
    return QDateTime::fromMSecsSinceEpoch(wallMs, Qt::OffsetFromUTC, known.offsetSeconds);
}

QString WallText(std::int64_t wallMs)
{
    return WallTime(wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString LatencyText(const Frame& frame)
{
    if (!frame.answers || frame.latencyUs < 0)
        return {};
    return QString::number(double(frame.latencyUs) / 1000.0, 'f', 1);
}

QString AnswersText(const Frame& frame)
{
    return frame.answers ? QStringLiteral("#%1").arg(frame.answers) : QString();
}

QString HexText(std::span<const std::uint8_t> bytes)
{
    return QString::fromStdString(serial::CommandText(bytes)).trimmed();
}

QString HexDump(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t PerLine = 16;
    QStringList lines;
    for (std::size_t offset = 0; offset < bytes.size(); offset += PerLine) {
        const QString at = QStringLiteral("%1").arg(offset, 4, 16, QLatin1Char('0')).toUpper();
        lines << at + QStringLiteral("  ") + HexText(bytes.subspan(offset, std::min(PerLine, bytes.size() - offset)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString TextLine(const Frame& frame)
{
    QStringList parts{WallText(frame.wallMs), QStringLiteral("%1 us").arg(frame.monoUs), QStringLiteral("#%1").arg(frame.number),
                      DirectionText(frame.direction), QCoreApplication::translate("monitor", "%1 字节").arg(frame.bytes.size()),
                      ChecksumText(frame.checksum)};
    if (frame.answers) {
        const QString latency = LatencyText(frame);
        parts << (latency.isEmpty() ? QCoreApplication::translate("monitor", "应答%1").arg(AnswersText(frame))
                                    : QCoreApplication::translate("monitor", "应答%1 %2 ms").arg(AnswersText(frame), latency));
    }
    parts << Meaning(frame);
    return parts.join(QStringLiteral("  ")) + QStringLiteral(" | ") + HexText(frame.bytes);
}

void WriteCsvHeader(core::DelimitedWriter& writer)
{
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("monitor", "序号"), QT_TRANSLATE_NOOP("monitor", "时间"),   QT_TRANSLATE_NOOP("monitor", "时刻(us)"),
        QT_TRANSLATE_NOOP("monitor", "方向"), QT_TRANSLATE_NOOP("monitor", "字节数"), QT_TRANSLATE_NOOP("monitor", "校验"),
        QT_TRANSLATE_NOOP("monitor", "应答"), QT_TRANSLATE_NOOP("monitor", "间隔(ms)"), QT_TRANSLATE_NOOP("monitor", "命令"),
        QT_TRANSLATE_NOOP("monitor", "含义"), QT_TRANSLATE_NOOP("monitor", "字节")};
    for (const char* name : names)
        writer.text(QCoreApplication::translate("monitor", name));
    writer.endRecord();
}

void WriteCsv(core::DelimitedWriter& writer, const Frame& frame)
{
    writer.number(qint64(frame.number))
        .text(measure::ReadingTime(WallTime(frame.wallMs)))
        .number(frame.monoUs)
        .text(DirectionText(frame.direction))
        .number(qint64(frame.bytes.size()))
        .text(ChecksumText(frame.checksum))
        .plain(frame.answers ? QByteArray::number(qulonglong(frame.answers)) : QByteArray())
        .plain(LatencyText(frame).toLatin1())
        .text(CommandName(CommandOf(frame)))
        .text(Meaning(frame))
        .text(HexText(frame.bytes))
        .endRecord();
}

QJsonObject JsonOf(const Frame& frame)
{
    QJsonObject object{{"number", qint64(frame.number)},
                       {"time", measure::ReadingTime(WallTime(frame.wallMs))},
                       {"mono_us", qint64(frame.monoUs)},
                       {"direction", frame.direction == Direction::Sent ? "sent" : "received"},
                       {"role", RoleWord(frame.role)},
                       {"checksum", ChecksumWord(frame.checksum)},
                       {"length", qint64(frame.bytes.size())},
                       {"command", CommandName(CommandOf(frame))},
                       {"meaning", Meaning(frame)},
                       {"bytes", HexText(frame.bytes)}};
    if (frame.bytes.size() >= 2 && frame.role != Role::Stray)
        object.insert("function", frame.bytes[1]);
    if (frame.answers) {
        object.insert("answers", qint64(frame.answers));
        if (frame.latencyUs >= 0)
            object.insert("latency_ms", double(frame.latencyUs) / 1000.0);
    }
    return object;
}

} // namespace monitor
