#pragma once
// The cable view: every decoded group (the all-channel read and the single-channel read alike, with
// its offsets of sensors.csv) and every unanswered one goes into the cable map of its module; the map,
// its states from the alarms' judge and its statistics are refreshed together once the readings of an
// event-loop turn are in, and only while the tab shows. A click on a cell asks for that sensor's trend;
// "导出报告" writes the report of what the map shows. The window feeds it the groups and takes its
// clicks: it knows no other handler. Saved module settings start the map afresh in their layout.

#include "measure/TrendStore.h"
#include "report/CableMap.h"
#include "report/ReportTables.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

namespace sensors {
class SensorDirectory;
}

namespace handlers {

struct WindowContext;

class CableView : public QObject {
    Q_OBJECT
public:
    // The judge whose states the map shows and the directory of the sensors' identities, each living
    // as long as the view.
    CableView(WindowContext& window, const alarms::Judge& judge, const sensors::SensorDirectory& directory);

    // A decoded group with its positions' offsets; a read whose answer never came (its positions silent).
    void take(int address, int group, const std::vector<std::uint16_t>& raw, const std::vector<int>& offsets);
    void silence(int address, int group, int count);
    // Saved module settings: the grid starts afresh in the new layout, and the alarms with it: so does the map.
    void restart();

    void ExportReport(); // Click of cmdCableReport
    void CellClicked(int channel, int position); // Click on a cell of picCableMap

    // Brings the map, its states and statistics up to date now (otherwise soon after new readings).
    void Refresh();
    const report::CableMap& map() const { return m_map; }
    const report::Statistics& statistics() const { return m_statistics; }
    const report::Scale& scale() const { return m_scale; }
    report::ReportContent reportContent() const;
    // Hover text and accessible name of a cell: place, value, state and what is known of the sensor.
    QString cellText(int channel, int position) const;

    // Where the time of each reading comes from; the system clock unless a test or benchmark says otherwise.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    // A cell was clicked: the sensor there is to be charted.
    void sensorChosen(measure::SensorKey sensor);

private:
    // The map shows one module: readings of another start it afresh.
    void prepare(int address);
    void changed();
    int margin() const;

    WindowContext& m_window;
    const alarms::Judge& m_judge;
    const sensors::SensorDirectory& m_directory;
    report::CableMap m_map;
    report::Statistics m_statistics;
    report::Scale m_scale;
    QTimer m_refresh;
    bool m_stale = false; // readings came while the tab did not show
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
};

} // namespace handlers
