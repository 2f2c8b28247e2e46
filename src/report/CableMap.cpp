#include "report/CableMap.h"

#include "measure/Decoding.h"

#include <algorithm>
#include <cmath>

namespace report {

int Cell::hundredths() const
{
    return measure::CorrectedHundredths(raw, offset).value_or(0);
}

CableMap::CableMap(int address, int channels, int positions)
    : m_address(address)
{
    extend(channels, positions);
}

void CableMap::extend(int channels, int positions)
{
    channels = std::max(channels, m_channels);
    positions = std::max(positions, m_positions);
    if (channels == m_channels && positions == m_positions)
        return;
    std::vector<Cell> cells(std::size_t(channels) * std::size_t(positions));
    for (int c = 0; c < m_channels; ++c)
        std::copy_n(m_cells.begin() + std::ptrdiff_t(c) * m_positions, m_positions,
                    cells.begin() + std::ptrdiff_t(c) * positions);
    m_cells = std::move(cells);
    m_channels = channels;
    m_positions = positions;
}

const Cell* CableMap::cell(int channel, int position) const
{
    if (channel < 1 || channel > m_channels || position < 1 || position > m_positions)
        return nullptr;
    return &m_cells[std::size_t(channel - 1) * std::size_t(m_positions) + std::size_t(position - 1)];
}

Cell* CableMap::cell(int channel, int position)
{
    return const_cast<Cell*>(std::as_const(*this).cell(channel, position));
}

bool CableMap::channelRead(int channel) const
{
    for (int p = 1; p <= m_positions; ++p)
        if (cell(channel, p)->kind != CellKind::NotRead)
            return true;
    return false;
}

void CableMap::setValues(int channel, const std::vector<std::uint16_t>& raw, std::span<const int> offsets)
{
    extend(channel, int(raw.size()));
    for (std::size_t k = 0; k < raw.size(); ++k)
        setValue(channel, int(k) + 1, raw[k], measure::OffsetAt(offsets, k));
}

void CableMap::setValue(int channel, int position, std::uint16_t raw, int offset)
{
    extend(channel, position);
    Cell& c = *cell(channel, position);
    c.raw = raw;
    c.offset = offset;
    c.kind = measure::FaultOf(raw) == measure::Fault::None ? CellKind::Value : CellKind::Fault;
}

void CableMap::setSilent(int channel, int count)
{
    extend(channel, count);
    for (int p = 1; p <= count; ++p)
        cell(channel, p)->kind = CellKind::Silent;
}

void Summary::add(const Cell& cell)
{
    switch (cell.kind) {
    case CellKind::NotRead: ++notRead; return;
    case CellKind::Fault: ++faults; return;
    case CellKind::Silent: ++silent; return;
    case CellKind::Value: break;
    }
    if (!cell.plausible()) {
        ++suspect;
        return;
    }
    Spread::add(cell.hundredths());
}

Statistics ComputeStatistics(const CableMap& map, int marginHundredths)
{
    Statistics s;
    s.cables.resize(std::size_t(map.channels()));
    s.layers.resize(std::size_t(map.positions()));
    for (int c = 1; c <= map.channels(); ++c)
        for (int p = 1; p <= map.positions(); ++p) {
            const Cell& cell = *map.cell(c, p);
            s.cables[std::size_t(c - 1)].add(cell);
            s.layers[std::size_t(p - 1)].add(cell);
            s.module.add(cell);
        }
    for (int c = 1; c <= map.channels(); ++c)
        for (int p = 1; p <= map.positions(); ++p) {
            const Cell& cell = *map.cell(c, p);
            const Summary& layer = s.layers[std::size_t(p - 1)];
            // In whole hundredths, so that a value exactly the margin above the mean is no hot spot.
            if (cell.plausible()
                && qint64(cell.hundredths() - marginHundredths) * layer.values > layer.sum)
                s.hotSpots.push_back({c, p, cell.hundredths(), layer.mean()});
        }
    return s;
}

Scale ChooseScale(const CableMap& map, const Statistics& statistics, const alarms::Limits& limits)
{
    std::optional<double> low, high;
    if (!limits.isEmpty())
        for (int c = 1; c <= map.channels(); ++c)
            for (int p = 1; p <= map.positions(); ++p) {
                const alarms::LimitSet set = limits.forSensor({map.address(), c, p});
                if (set.low)
                    low = std::min(low.value_or(*set.low), *set.low);
                if (set.high)
                    high = std::max(high.value_or(*set.high), *set.high);
            }
    const Summary& data = statistics.module;
    Scale scale;
    scale.low = low ? int(std::lround(*low * 100)) : data.values ? data.minimum : 0;
    scale.high = high ? int(std::lround(*high * 100)) : data.values ? data.maximum : scale.low + 100;
    if (scale.high - scale.low < 100) {
        // Widened about the middle, or away from the end a level fixes.
        if (low && !high)
            scale.high = scale.low + 100;
        else if (high && !low)
            scale.low = scale.high - 100;
        else {
            const int middle = (scale.low + scale.high) / 2;
            scale.low = middle - 50;
            scale.high = middle + 50;
        }
    }
    return scale;
}

double ScalePosition(const Scale& scale, int hundredths)
{
    const double t = double(hundredths - scale.low) / double(scale.high - scale.low);
    return std::clamp(t, 0.0, 1.0);
}

} // namespace report
