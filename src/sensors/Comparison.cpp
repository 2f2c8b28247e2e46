#include "sensors/Comparison.h"

#include "measure/Decoding.h"

#include <QHash>
#include <algorithm>

namespace sensors {

namespace {

// Where each serial number stands in a list.
class Positions {
public:
    explicit Positions(const QStringList& list)
    {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (!IsBlankSerial(list[i]))
                m_at[list[i]].append(int(i) + 1);
    }
    bool anywhere(const QString& serial) const { return m_at.contains(serial); }
    bool elsewhere(const QString& serial, int position) const
    {
        const auto found = m_at.constFind(serial);
        return found != m_at.constEnd() && std::ranges::any_of(*found, [position](int p) { return p != position; });
    }

private:
    QHash<QString, QList<int>> m_at;
};

QString EntryAt(const QStringList& list, int position)
{
    const QString entry = position <= list.size() ? list[position - 1] : QString();
    return IsBlankSerial(entry) ? QString() : entry;
}

} // namespace

QString StateName(PositionState state)
{
    switch (state) {
    case PositionState::Ok: return QStringLiteral("ok");
    case PositionState::Missing: return QStringLiteral("missing");
    case PositionState::New: return QStringLiteral("new");
    case PositionState::Moved: return QStringLiteral("moved");
    case PositionState::ReadsNotStored: return QStringLiteral("reads, not stored");
    case PositionState::Duplicate: break;
    }
    return QStringLiteral("duplicate");
}

bool IsBlankSerial(const QString& serial)
{
    return std::ranges::all_of(serial, [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char(' '); });
}

std::vector<PositionRow> CompareChannel(const QStringList& expected, const QStringList& stored,
                                        const QStringList& found, const std::vector<bool>& reads)
{
    const bool withExpected = !expected.isEmpty();
    const Positions expectedAt(expected), storedAt(stored), foundAt(found);
    const int count = int(std::max({expected.size(), stored.size(), found.size(), qsizetype(reads.size())}));
    std::vector<PositionRow> rows;
    rows.reserve(std::size_t(count));
    for (int p = 1; p <= count; ++p) {
        PositionRow row{p, EntryAt(expected, p), EntryAt(stored, p), EntryAt(found, p), PositionState::Ok};
        const QString& e = row.expected;
        const QString& s = row.stored;
        const QString& f = row.found;
        if ((!s.isEmpty() && storedAt.elsewhere(s, p)) || (!f.isEmpty() && foundAt.elsewhere(f, p))
            || (!e.isEmpty() && expectedAt.elsewhere(e, p)))
            row.state = PositionState::Duplicate;
        else if (!s.isEmpty() && !foundAt.anywhere(s))
            row.state = PositionState::Missing;
        else if ((!s.isEmpty() && (foundAt.elsewhere(s, p) || (withExpected && s != e && expectedAt.anywhere(s))))
                 || (!f.isEmpty() && f != s && storedAt.elsewhere(f, p))
                 || (!e.isEmpty() && e != s && (storedAt.anywhere(e) || foundAt.elsewhere(e, p))))
            row.state = PositionState::Moved;
        else if ((!f.isEmpty() && !storedAt.anywhere(f)) || (withExpected && !s.isEmpty() && !expectedAt.anywhere(s)))
            row.state = PositionState::New;
        else if (s.isEmpty() && f.isEmpty() && std::size_t(p) <= reads.size() && reads[std::size_t(p - 1)])
            row.state = PositionState::ReadsNotStored;
        else if (!e.isEmpty() && !storedAt.anywhere(e) && !foundAt.anywhere(e))
            row.state = PositionState::Missing;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool AllOk(const std::vector<PositionRow>& rows)
{
    return DifferenceCount(rows) == 0;
}

int DifferenceCount(const std::vector<PositionRow>& rows)
{
    return int(std::ranges::count_if(rows, [](const PositionRow& r) { return r.state != PositionState::Ok; }));
}

QStringList FoundByMeasurement(const QStringList& stored, std::span<const std::uint16_t> raw)
{
    const std::vector<bool> reads = ReadingPositions(raw);
    QStringList found;
    for (qsizetype k = 0; k < stored.size(); ++k)
        found << (std::size_t(k) < reads.size() && reads[std::size_t(k)] ? stored[k] : QString());
    return found;
}

std::vector<bool> ReadingPositions(std::span<const std::uint16_t> raw)
{
    std::vector<bool> reads;
    reads.reserve(raw.size());
    for (const std::uint16_t value : raw)
        reads.push_back(measure::FaultOf(value) == measure::Fault::None);
    return reads;
}

} // namespace sensors
