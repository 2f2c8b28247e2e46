#pragma once
// What sits at each position of a channel: the expected list (a serial-number file), the list stored
// in the module and what is found on the wire, side by side with one state per position.
//
// Lists are indexed by position - 1; a list shorter than another counts as empty beyond its end, and
// an all-zero serial number is an empty entry. The expected list takes part only when it is given
// (not empty); which positions read a value only when that is given. The state of position p, the
// first that applies:
//   duplicate  the same serial number stands at p and at another position of the stored, found or
//              expected list (two positions name one sensor);
//   missing    the sensor stored at p is found nowhere;
//   moved      the sensor stored at p is found or expected at another position, or the sensor found
//              or expected at p is stored at another position (expected: or found there);
//   new        the sensor found at p is stored nowhere, or the sensor stored at p is expected nowhere
//              (a replacement the expected list does not know yet);
//   reads, not stored
//              p reads a value with nothing stored or found there (a sensor the module measures
//              but whose serial number it does not hold);
//   missing    the sensor expected at p is neither stored nor found anywhere;
//   ok         otherwise (an empty position with nothing expected is ok too).
// Example: expected "A B C", stored "A C B", found "A C B" gives ok, moved, moved.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace sensors {

// The numbers are kept in files' and views' roles: a new state goes at the end.
enum class PositionState { Ok, Missing, New, Moved, Duplicate, ReadsNotStored };

// "ok", "missing", "new", "moved", "duplicate", "reads, not stored": the words of files and the companion.
QString StateName(PositionState state);

struct PositionRow {
    int position = 0;
    QString expected;
    QString stored;
    QString found;
    PositionState state = PositionState::Ok;
};

// An empty text or eight zero bytes: no sensor there.
bool IsBlankSerial(const QString& serial);

// One row per position up to the longest list. `reads` index k: whether position k + 1 reads a
// value (nothing beyond its end does).
std::vector<PositionRow> CompareChannel(const QStringList& expected, const QStringList& stored,
                                        const QStringList& found, const std::vector<bool>& reads = {});

bool AllOk(const std::vector<PositionRow>& rows);
// The positions whose state is not ok: what the window's filter shows and the companion counts.
int DifferenceCount(const std::vector<PositionRow>& rows);

// What the module finds of its stored sensors: the one stored at p counts as found there when p
// reads a value, not a fault word ("未接线", "未识别"). `raw` index k holds position k + 1.
QStringList FoundByMeasurement(const QStringList& stored, std::span<const std::uint16_t> raw);
// Which positions read a value, not a fault word: `raw` index k holds position k + 1.
std::vector<bool> ReadingPositions(std::span<const std::uint16_t> raw);

} // namespace sensors
