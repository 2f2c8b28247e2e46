#pragma once
// Alarms: every decoded value, corrected by its offset of sensors.csv (SensorNames), is judged against limits.ini (alarms::Judge, shared with the companion
// and the fleet monitor), and every read that gave a group no value makes its sensors silent. A change
// of state fills the sensor's value box, goes into the alarm list and, while the readings are logged,
// into the events CSV beside the log. The count of active alarms, and of those not acknowledged, stands
// beside the run lamp; it opens the alarm list, which opens the limits dialog. limits.ini is read at
// start and after the dialog saves it; while it has mistakes its value limits are off (faults, suspect
// values and silence are judged all the same), and the alarm list says so. Saved module settings lay the
// grid out anew: the alarms start over, as after new limits.

#include "alarms/AlarmList.h"
#include "alarms/AlarmTable.h"
#include "alarms/Judge.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ui {
class AlarmListWindow;
class LimitsWindow;
}

namespace handlers {

struct WindowContext;

class Measurement;
class ModuleSettingsPanel;
class ReadingLogging;
class SensorNames;

class Alarms : public QObject {
    Q_OBJECT
public:
    Alarms(WindowContext& window, Measurement& measurement, const SensorNames& names, const ReadingLogging& logging,
           const ModuleSettingsPanel& settings);

    void Open();           // Click of cmdAlarms
    void Acknowledge();    // Click of cmdAckAlarm: the selected active alarms
    void AcknowledgeAll(); // Click of cmdAckAllAlarms
    void OpenLimits();     // Click of cmdAlarmLimits
    void SaveLimits();     // Click of cmdLimitsSave: checked first, saved only without mistakes
    // Reads limits.ini afresh: the alarms start over, the rate of rise keeps what it has seen.
    void LoadLimits();

    // Without value limits while limits.ini has mistakes.
    const alarms::Judge& judge() const { return m_judge; }
    const alarms::AlarmList& list() const { return m_list; }
    // The events CSV for a day, beside the reading log; empty while nothing is logged.
    QString eventsFileFor(const QDate& day) const;
    // Null until first opened.
    ui::AlarmListWindow* view() const { return m_view; }
    ui::LimitsWindow* limitsView() const { return m_limitsView; }

    // Where the time of each reading comes from; the system clock unless a test or benchmark says otherwise.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    void take(int address, int group, const std::vector<std::uint16_t>& raw, const std::vector<int>& offsets);
    void silence(int address, int group, int count);
    // The group now shows the readings of this module: its boxes take that module's states.
    void showModule(int address, int group);
    // Judges afresh under these limits: no state, no active alarm, plain boxes; the rate of rise keeps
    // what it has seen.
    void startOver(alarms::Limits limits);
    void record(const std::vector<alarms::Event>& events);
    void writeEvents(const std::vector<alarms::Event>& events);
    void paintState(const alarms::SensorKey& key);
    void listChanged();
    // The open list's tables and headings as the list is now.
    void refreshView();
    QString limitsPath() const;

    WindowContext& m_window;
    const ReadingLogging& m_logging;
    alarms::Judge m_judge;
    alarms::AlarmList m_list;
    alarms::AlarmTable m_table;             // the active alarms
    alarms::AlarmTable m_history;
    QString m_note;                         // what the alarm list says about the limits
    std::array<int, 10> m_shownAddress{};   // the module whose states each group shows
    std::vector<alarms::Event> m_batch;     // reused for each group
    QTimer m_refresh;                       // the open list follows changes a little later, together
    ui::AlarmListWindow* m_view = nullptr;  // owned by the main window, as its child
    ui::LimitsWindow* m_limitsView = nullptr;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
};

} // namespace handlers
