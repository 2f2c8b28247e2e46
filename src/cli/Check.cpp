#include "cli/Check.h"

#include "alarms/Judge.h"
#include "cli/ExitCodes.h"
#include "measure/Decoding.h"

#include <QLocale>

#include <algorithm>

namespace cli {

namespace {

QString Level(double celsius)
{
    return QLocale::c().toString(celsius, 'g', 12);
}

QString Hundredths(std::uint16_t raw, int offset)
{
    return measure::FormatHundredths(measure::CorrectedHundredths(raw, offset).value_or(0));
}

// Nagios's threshold ranges: "30" alerts above 30, "-5:30" outside -5 to 30, "-5:" below -5.
QString Range(const std::optional<double>& low, const std::optional<double>& high)
{
    if (!low)
        return high ? Level(*high) : QString();
    return Level(*low) + QLatin1Char(':') + (high ? Level(*high) : QString());
}

struct Finding {
    alarms::SensorKey key;
    alarms::Status status;
    std::uint16_t raw = 0;
    int offset = 0;

    // Past a level by how much: the worst first among equals.
    double excess() const
    {
        if (!status.value || !status.limit)
            return 0;
        return status.state == alarms::State::Low ? *status.limit - *status.value : *status.value - *status.limit;
    }

    QString text() const
    {
        const QString where = QStringLiteral("ch%1 p%2 ").arg(key.channel).arg(key.position);
        const QString critical = status.severity == alarms::Severity::Critical ? QStringLiteral(" (critical)") : QString();
        switch (status.state) {
        case alarms::State::High:
            return where + QStringLiteral("%1 above %2%3").arg(Hundredths(raw, offset), Level(*status.limit), critical);
        case alarms::State::Low:
            return where + QStringLiteral("%1 below %2%3").arg(Hundredths(raw, offset), Level(*status.limit), critical);
        case alarms::State::Fault:
            return where + (measure::FaultOf(raw) == measure::Fault::NotWired ? QStringLiteral("not wired")
                                                                              : QStringLiteral("not recognised"));
        case alarms::State::Suspect:
            return where + QStringLiteral("%1 suspect (the power-on value)").arg(Hundredths(raw, offset));
        case alarms::State::Rising:
        case alarms::State::Silent:
        case alarms::State::Normal:
            break;
        }
        return where + QLatin1String(alarms::StateName(status.state));
    }
};

QString Count(qsizetype n, const char* what)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(what), n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

alarms::Limits WithoutHistory(alarms::Limits limits)
{
    for (auto& [scope, partial] : limits.sections) {
        partial.rise.reset();
        partial.riseWindowS.reset();
        partial.delayS.reset();
    }
    return limits;
}

PluginReport JudgeOnce(const alarms::Limits& limits, int address, int start, const std::vector<ChannelReading>& readings,
                       qint64 timeMs)
{
    alarms::Judge judge(WithoutHistory(limits));
    std::vector<Finding> findings;
    QStringList unanswered;
    QStringList performance;
    int judged = 0;
    for (const ChannelReading& r : readings) {
        if (r.raw.empty()) {
            unanswered << QStringLiteral("channel %1: %2").arg(r.channel).arg(r.error);
            continue;
        }
        for (std::size_t k = 0; k < r.raw.size(); ++k) {
            const alarms::SensorKey key{address, r.channel, start + int(k)};
            const int offset = measure::OffsetAt(r.offsets, k);
            judge.take(key, r.raw[k], timeMs, offset);
            const alarms::Status& status = *judge.status(key);
            ++judged;
            if (status.state != alarms::State::Normal)
                findings.push_back({key, status, r.raw[k], offset});
            const alarms::LimitSet set = limits.forSensor(key);
            performance << QStringLiteral("'ch%1_p%2'=%3;%4;%5")
                               .arg(key.channel).arg(key.position)
                               .arg(status.value ? Hundredths(r.raw[k], offset) : QStringLiteral("U"),
                                    Range(set.low, set.high), Range(set.lowCritical, set.highCritical));
        }
    }
    std::ranges::stable_sort(findings, [](const Finding& a, const Finding& b) {
        return a.status.severity != b.status.severity ? a.status.severity > b.status.severity : a.excess() > b.excess();
    });

    const auto critical = std::ranges::count(findings, alarms::Severity::Critical,
                                             [](const Finding& f) { return f.status.severity; });
    PluginReport report;
    QString word;
    if (critical > 0) {
        report.status = PluginCritical;
        word = QStringLiteral("CRITICAL");
    } else if (!unanswered.isEmpty()) {
        report.status = PluginUnknown;
        word = QStringLiteral("UNKNOWN");
    } else if (!findings.empty()) {
        report.status = PluginWarning;
        word = QStringLiteral("WARNING");
    } else {
        report.status = PluginOk;
        word = QStringLiteral("OK");
    }

    // The worst three by name, the rest counted.
    constexpr qsizetype Named = 3;
    QStringList parts = unanswered;
    const qsizetype worst = critical > 0 ? critical : qsizetype(findings.size());
    for (qsizetype i = 0; i < std::min(worst, Named); ++i)
        parts << findings[std::size_t(i)].text();
    if (worst > Named)
        parts << QStringLiteral("%1 more").arg(worst - Named);
    if (critical > 0 && qsizetype(findings.size()) > critical)
        parts << Count(qsizetype(findings.size()) - critical, "warning");
    if (parts.isEmpty())
        parts << QStringLiteral("%1 within limits").arg(Count(judged, "sensor"));

    report.text = QStringLiteral("QX %1 - %2").arg(word, parts.join(QStringLiteral("; ")));
    if (!performance.isEmpty())
        report.text += QStringLiteral(" | ") + performance.join(QLatin1Char(' '));
    return report;
}

QString UnknownLine(const QString& why)
{
    return QStringLiteral("QX UNKNOWN - ") + why;
}

int CheckLimitsFile(const QString& path, QTextStream& out, QTextStream& err)
{
    const alarms::LimitsReading reading = alarms::ReadLimits(path);
    if (!reading.limits) {
        for (const QString& error : reading.errors)
            err << "qxcli: " << error << '\n';
        err << Qt::flush;
        return BadFile;
    }
    out << path << ": no mistakes\n" << Qt::flush;
    return Success;
}

} // namespace cli
