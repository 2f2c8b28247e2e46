#pragma once
// The trend chart: "趋势图" opens its window; while the window is open, a click on a value box charts
// that sensor, or takes it off the chart. Every decoded group (corrected by the offsets of
// sensors.csv, from SensorNames) feeds the charted sensors' history,
// and the chart is redrawn soon after from a decimated copy of the stretch its axes show. Until the
// user zooms or pans, the axes follow the whole history; "复位视图" (or Home) returns to that. While no
// sensor is charted, the chart shows the minimum, mean and maximum of each channel's readings, one
// legend entry a channel, the three told apart by their line styles. Every sensor read is kept
// (the store's archive), so that a sensor chosen, here or on the cable view, shows its past at once.
// Sensors are named by their channel ("通道4 81#"), whatever the grid's caption of their group.

#include "measure/TrendStore.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <map>
#include <functional>
#include <vector>

namespace ui {
class TrendChartWindow;
struct TrendLine;
}

namespace handlers {

struct WindowContext;

class SensorNames;

class TrendChart : public QObject {
    Q_OBJECT
public:
    TrendChart(WindowContext& window, const SensorNames& names);

    void Open(); // Click of cmdTrend
    // Charts the sensor, or takes it off the chart when it is charted; false when the chart is full.
    bool Toggle(measure::SensorKey sensor);
    // Opens the chart with the sensor on it (charted unless it already is).
    void Show(measure::SensorKey sensor);
    // Redraws now what the axes show (otherwise a little after new readings, coalesced).
    void Redraw();

    // Where the time of each reading comes from; the system clock unless a test or benchmark says otherwise.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Null until the window is first opened.
    ui::TrendChartWindow* view() const { return m_view; }
    const measure::TrendStore& store() const { return m_store; }
    // Per channel: the minimum, mean and maximum of each of its readings that had a plausible value,
    // corrected; and the times of its readings that held a suspect value.
    struct ChannelHistory {
        std::array<measure::TrendHistory, 3> figures;
        measure::TrendHistory suspect;
    };
    const std::map<int, ChannelHistory>& channelFigures() const { return m_channelFigures; }
    bool followsHistory() const { return m_follow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add(int address, int group, const std::vector<std::uint16_t>& raw, const std::vector<int>& offsets);
    void addChannelFigures(qint64 ms, int address, int group, const std::vector<std::uint16_t>& raw,
                           const std::vector<int>& offsets);
    std::vector<ui::TrendLine> channelLines(qint64 fromMs, qint64 toMs, int buckets) const;
    bool isShown() const;
    void ResetView();
    void ExportPng();
    void ExportCsv();
    // The sensor's figures for its legend entry: minimum, maximum and mean, faults and suspect values.
    QString figuresOf(const measure::TrendSeries& series) const;

    WindowContext& m_window;
    measure::TrendStore m_store;
    std::map<int, ChannelHistory> m_channelFigures;
    ui::TrendChartWindow* m_view = nullptr; // owned by the main window, as its child
    QTimer m_redraw;
    bool m_follow = true;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
};

} // namespace handlers
