#pragma once
// The recorded frames as a table that follows the ring: a filter by direction and by command, rows
// added and dropped in batches as the ring moves on, texts made only for the rows on screen.
// QtCore only, so that it is tested without a window.

#include "monitor/FrameMeaning.h"
#include "monitor/FrameRing.h"

#include <QAbstractTableModel>
#include <deque>
#include <optional>

namespace monitor {

class TrafficTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, TimeColumn, MonoColumn, DirectionColumn, LengthColumn, ChecksumColumn,
                  AnswersColumn, LatencyColumn, MeaningColumn, BytesColumn, ColumnCount };

    struct Filter {
        std::optional<Direction> direction;
        std::optional<Command> command;
    };

    explicit TrafficTable(const FrameRing& ring, QObject* parent = nullptr);

    void setFilter(const Filter& filter);
    const Filter& filter() const { return m_filter; }
    // Brings the rows up to date with the ring: drops those whose frames it no longer holds and adds
    // the new frames that pass the filter.
    void refresh();

    // The frame of a row, whole; nothing when the ring has dropped it meanwhile.
    std::optional<Frame> frameAt(int row) const;
    // The first row after `from` whose bytes contain `pattern`, from the top again after the last
    // row; -1 when none does.
    int find(std::span<const std::uint8_t> pattern, int from) const;

    // The texts a column shows at their widest (a week of frames, in the language of the interface), so
    // that a window can fit the column without measuring rows; none for the meaning and the bytes,
    // whose length has no bound.
    static QStringList WidestTexts(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool passes(std::size_t index) const;
    const Frame* shownFrame(int row) const;

    const FrameRing& m_ring;
    Filter m_filter;
    std::deque<std::uint64_t> m_rows; // frame numbers, oldest first
    std::uint64_t m_seen = 0;         // frames up to this number have been looked at
    mutable std::optional<Frame> m_shown; // the frame of the row last asked for
};

} // namespace monitor
