#pragma once
// What sits at each position of a channel: the expected list (a serial-number file), the list stored
// in the module and what is found on the wire, side by side with one state per position.
//
// Lists are indexed by position - 1; a list shorter than another counts as empty beyond its end, and
// an all-zero serial number is an empty entry. The expected list takes part only when it is given
// (not empty). The state of position p, the first that applies:
//   duplicate  the same serial number stands at p and at another position of the stored, found or
//              expected list (two positions name one sensor);
//   missing    the sensor stored at p is found nowhere;
//   moved      the sensor stored at p is found or expected at another position, or the sensor found
//              or expected at p is stored at another position (expected: or found there);
//   new        the sensor found at p is stored nowhere, or the sensor stored at p is expected nowhere
//              (a replacement the expected list does not know yet);
//   missing    the sensor expected at p is neither stored nor found anywhere;
//   ok         otherwise (an empty position with nothing expected is ok too).
// Example: expected "A B C", stored "A C B", found "A C B" gives ok, moved, moved.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

namespace sensors {

enum class PositionState { Ok, Missing, New, Moved, Duplicate };

// "ok", "missing", "new", "moved", "duplicate": the words of files and the companion.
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

// One row per position up to the longest list.
std::vector<PositionRow> CompareChannel(const QStringList& expected, const QStringList& stored,
                                        const QStringList& found);

bool AllOk(const std::vector<PositionRow>& rows);

// What the module finds of its stored sensors: the one stored at p counts as found there when p
// reads a value, not a fault word ("未接线", "未识别"). `raw` index k holds position k + 1.
QStringList FoundByMeasurement(const QStringList& stored, std::span<const std::uint16_t> raw);

} // namespace sensors
