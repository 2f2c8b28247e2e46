#include "alarms/Limits.h"

#include "core/DelimitedText.h"
#include "core/IniReader.h"
#include "serial/ModuleLayout.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace alarms {

namespace {

using Section = core::IniReader::Section;

constexpr int MaxAddress = 249;
constexpr int MaxChannel = serial::ChannelCount;
constexpr int MaxPosition = serial::PositionCount;
// A year: longer windows only blur the rate of rise further.
constexpr qint64 MaxWindowS = 366LL * 86'400;
constexpr qint64 MaxDelayS = 86'400;

const QString Defaults = QStringLiteral("defaults");

struct Unit {
    char suffix;
    qint64 seconds;
};
constexpr std::array<Unit, 4> Units{{{'d', 86'400}, {'h', 3'600}, {'m', 60}, {'s', 1}}};

std::optional<Scope> ScopeOf(const QString& name)
{
    if (name == Defaults)
        return Scope{};
    static const QRegularExpression pattern(
        QStringLiteral(R"(^address\.(\d{1,3})(?:\.channel\.(\d{1,2})(?:\.position\.(\d{1,3}))?)?$)"));
    const auto match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const Scope scope{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
    const bool inRange = scope.address >= 1 && scope.address <= MaxAddress && scope.channel <= MaxChannel
                         && scope.position <= MaxPosition && (match.captured(2).isEmpty() || scope.channel >= 1)
                         && (match.captured(3).isEmpty() || scope.position >= 1);
    return inRange ? std::optional(scope) : std::nullopt;
}

QString SectionName(const Scope& scope)
{
    if (scope.address == 0)
        return Defaults;
    QString name = QStringLiteral("address.%1").arg(scope.address);
    if (scope.channel != 0)
        name += QStringLiteral(".channel.%1").arg(scope.channel);
    if (scope.position != 0)
        name += QStringLiteral(".position.%1").arg(scope.position);
    return name;
}

// The scopes whose sections apply to a sensor (or to a narrower scope), widest first.
std::array<Scope, 4> Covering(const Scope& s)
{
    return {Scope{}, Scope{s.address, 0, 0}, Scope{s.address, s.channel, 0}, Scope{s.address, s.channel, s.position}};
}

// "7d", "1h", "90m", "30s" or plain seconds.
std::optional<qint64> Seconds(QString text)
{
    qint64 unit = 1;
    for (const Unit& u : Units)
        if (text.endsWith(QLatin1Char(u.suffix))) {
            unit = u.seconds;
            text.chop(1);
            break;
        }
    bool ok = false;
    const qint64 count = text.trimmed().toLongLong(&ok, 10);
    if (!ok || count < 0 || count > MaxWindowS / unit)
        return std::nullopt;
    return count * unit;
}

QString DurationText(qint64 seconds)
{
    for (const Unit& u : Units)
        if (seconds % u.seconds == 0)
            return QString::number(seconds / u.seconds) + QLatin1Char(u.suffix);
    return QString::number(seconds);
}

QString NumberText(double value)
{
    return QLocale::c().toString(value, 'g', 12);
}

// One level of a merged set, with the section that gave it.
struct Level {
    const char* key;
    std::optional<double> PartialLimits::*field;
};
// From the bottom up: each level must lie below the next one given; a critical level may equal its warning level.
constexpr std::array<Level, 4> Ladder{{{"low_critical", &PartialLimits::lowCritical},
                                       {"low", &PartialLimits::low},
                                       {"high", &PartialLimits::high},
                                       {"high_critical", &PartialLimits::highCritical}}};

using LevelField = std::optional<double> LimitSet::*;
constexpr std::array<std::pair<std::optional<double> PartialLimits::*, LevelField>, 5> LevelFields{{
    {&PartialLimits::high, &LimitSet::high},
    {&PartialLimits::low, &LimitSet::low},
    {&PartialLimits::highCritical, &LimitSet::highCritical},
    {&PartialLimits::lowCritical, &LimitSet::lowCritical},
    {&PartialLimits::rise, &LimitSet::rise},
}};

class LimitsReader {
public:
    explicit LimitsReader(const QString& path)
        : m_ini(path)
    {
    }

    LimitsReading read()
    {
        if (!m_ini.scan())
            return {std::nullopt, m_ini.errors()};
        Limits limits;
        for (const Section& s : m_ini.sections()) {
            const auto scope = ScopeOf(s.name);
            if (!scope) {
                m_ini.error(s.line, QCoreApplication::translate("Limits", "未知的节 [%1]；节为 [defaults]、[address.A]、"
                                                   "[address.A.channel.C] 和 [address.A.channel.C.position.P]"
                                                   "（A 为 1 到 %2，C 为 1 到 %3，P 为 1 到 %4）")
                                        .arg(s.name).arg(MaxAddress).arg(MaxChannel).arg(MaxPosition));
                continue;
            }
            if (const auto earlier = m_sectionOf.find(*scope); earlier != m_sectionOf.end()) {
                m_ini.error(s.line, QCoreApplication::translate("Limits", "[%1] 与第 %3 行的 [%2] 是同一节")
                                        .arg(s.name, earlier->second->name).arg(earlier->second->line));
                continue;
            }
            m_sectionOf.emplace(*scope, &s);
            limits.sections.emplace(*scope, readSection(s));
        }
        for (const auto& [scope, partial] : limits.sections)
            checkMerged(limits, scope);
        if (m_ini.hasErrors())
            return {std::nullopt, m_ini.errors()};
        return {std::move(limits), {}};
    }

private:
    PartialLimits readSection(const Section& s)
    {
        m_ini.unknownKeys(s, {"high", "low", "high_critical", "low_critical", "rise", "rise_window", "hysteresis",
                              "delay_s"});
        PartialLimits p;
        for (const Level& level : Ladder)
            p.*level.field = m_ini.decimal(s, QLatin1String(level.key));
        p.rise = m_ini.decimal(s, QStringLiteral("rise"));
        if (p.rise && *p.rise <= 0) {
            m_ini.error(m_ini.lineOf(s, QStringLiteral("rise")),
                        QCoreApplication::translate("Limits", "rise 须为大于 0 的升温 °C 数，而不是 %1").arg(NumberText(*p.rise)));
            p.rise.reset();
        }
        if (const auto window = m_ini.text(s, QStringLiteral("rise_window"))) {
            p.riseWindowS = Seconds(*window);
            if (!p.riseWindowS || *p.riseWindowS == 0) {
                m_ini.error(m_ini.lineOf(s, QStringLiteral("rise_window")),
                            QCoreApplication::translate("Limits", "rise_window 须为大于零、至多 366d 的时间，如 7d、1h、"
                                           "90m、30s 或秒数，而不是“%1”").arg(*window));
                p.riseWindowS = 0; // given, if wrongly: no second complaint that rise lacks it
            }
        }
        p.hysteresis = m_ini.decimal(s, QStringLiteral("hysteresis"));
        if (p.hysteresis && *p.hysteresis < 0) {
            m_ini.error(m_ini.lineOf(s, QStringLiteral("hysteresis")),
                        QCoreApplication::translate("Limits", "hysteresis 须为 0 或更大的 °C 数，而不是 %1").arg(NumberText(*p.hysteresis)));
            p.hysteresis.reset();
        }
        if (m_ini.text(s, QStringLiteral("delay_s")))
            p.delayS = m_ini.integer(s, QStringLiteral("delay_s"), 0, MaxDelayS, 0);
        return p;
    }

    // The levels as they apply to the sensors of `scope`; only what this section sets is checked
    // here, so a mistake of a wider section is reported once, on its own line.
    void checkMerged(const Limits& limits, const Scope& scope)
    {
        const Section& own = *m_sectionOf.at(scope);
        PartialLimits merged;
        std::array<const Section*, Ladder.size()> from{};
        const Section* riseFrom = nullptr;
        for (const Scope& wider : Covering(scope)) {
            const auto found = limits.sections.find(wider);
            if (found == limits.sections.end())
                continue;
            for (std::size_t i = 0; i < Ladder.size(); ++i)
                if (found->second.*Ladder[i].field) {
                    merged.*Ladder[i].field = found->second.*Ladder[i].field;
                    from[i] = m_sectionOf.at(wider);
                }
            if (found->second.rise) {
                merged.rise = found->second.rise;
                riseFrom = m_sectionOf.at(wider);
            }
            if (found->second.riseWindowS)
                merged.riseWindowS = found->second.riseWindowS;
            if (wider == scope)
                break;
        }

        std::optional<std::size_t> below;
        for (std::size_t i = 0; i < Ladder.size(); ++i) {
            if (!(merged.*Ladder[i].field))
                continue;
            if (below && (from[*below] == &own || from[i] == &own)) {
                const double low = *(merged.*Ladder[*below].field), high = *(merged.*Ladder[i].field);
                const bool mayEqual = (*below == 0 && i == 1) || (*below == 2 && i == 3);
                if (low > high || (low == high && !mayEqual))
                    m_ini.error(std::max(lineIn(own, Ladder[*below].key), lineIn(own, Ladder[i].key)),
                                (mayEqual ? QCoreApplication::translate("Limits", "%1 %2%3 高于 %4 %5%6")
                                          : QCoreApplication::translate("Limits", "%1 %2%3 不低于 %4 %5%6"))
                                    .arg(QLatin1String(Ladder[*below].key), NumberText(low), origin(from[*below], own),
                                         QLatin1String(Ladder[i].key), NumberText(high), origin(from[i], own)));
            }
            below = i;
        }
        if (riseFrom == &own && !merged.riseWindowS)
            m_ini.error(lineIn(own, "rise"), QCoreApplication::translate("Limits", "rise 需要 rise_window（在本节或更宽的节中）"));
    }

    static int lineIn(const Section& s, const char* key) { return core::IniReader::lineOf(s, QLatin1String(key)); }

    static QString origin(const Section* from, const Section& own)
    {
        return from == &own ? QString() : QCoreApplication::translate("Limits", "（取自 [%1]）").arg(from->name);
    }

    core::IniReader m_ini;
    std::map<Scope, const Section*> m_sectionOf;
};

} // namespace

LimitSet Limits::forSensor(const SensorKey& key) const
{
    LimitSet set;
    for (const Scope& scope : Covering({key.address, key.channel, key.position})) {
        const auto found = sections.find(scope);
        if (found == sections.end())
            continue;
        const PartialLimits& p = found->second;
        for (const auto& [from, to] : LevelFields)
            if (p.*from)
                set.*to = p.*from;
        set.riseWindowS = p.riseWindowS.value_or(set.riseWindowS);
        set.hysteresis = p.hysteresis.value_or(set.hysteresis);
        set.delayS = p.delayS.value_or(set.delayS);
    }
    return set;
}

LimitsReading ReadLimits(const QString& path)
{
    return LimitsReader(path).read();
}

bool WriteLimits(const QString& path, const Limits& limits, QString* error)
{
    QString text;
    for (const auto& [scope, p] : limits.sections) {
        text += QStringLiteral("[%1]\n").arg(SectionName(scope));
        const auto line = [&text](const char* key, const QString& value) {
            text += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
        };
        for (const Level& level : Ladder)
            if (p.*level.field)
                line(level.key, NumberText(*(p.*level.field)));
        if (p.rise)
            line("rise", NumberText(*p.rise));
        if (p.riseWindowS)
            line("rise_window", DurationText(*p.riseWindowS));
        if (p.hysteresis)
            line("hysteresis", NumberText(*p.hysteresis));
        if (p.delayS)
            line("delay_s", QString::number(*p.delayS));
        text += QLatin1Char('\n');
    }
    return core::WriteWholeFile(path, text.toUtf8(), error);
}

} // namespace alarms
