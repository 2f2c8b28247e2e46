#pragma once
// The comparison of a channel's positions and the replacement of a failed sensor, from the sensor
// tab: reads the stored list and the values of the channel chosen in the comparison window (at first
// the reading panel's) at the reading panel's address, compares them with the imported list, and on
// request has only the new sensor attached, reads it in, asks, writes it at the chosen position,
// reads the list back, says what was written and records the replacement. The steps are the
// procedures' (procedures/), run through the window's ProcedureRunner, one at a time.

#include "handlers/ProcedureRunner.h"
#include "procedures/ChannelComparison.h"
#include "procedures/SensorReplacement.h"
#include "sensors/ComparisonTable.h"

#include <QObject>
#include <optional>

namespace ui {
class SensorCompareWindow;
}

namespace handlers {

struct WindowContext;
class Measurement;

class SensorIdentity : public QObject {
    Q_OBJECT
public:
    SensorIdentity(WindowContext& window, ReceivePath& receive, Measurement& measurement);

    void CompareClick(); // Click of cmdCompare: opens the view and compares
    void Compare();      // cmdCompareAgain, and a channel chosen in cboCompareChannel
    void ExportClick();  // cmdCompareExport
    void ReplaceClick(); // cmdReplace, for the selected row

    // Null until first opened.
    ui::SensorCompareWindow* view() const { return m_view; }
    const sensors::ComparisonTable& table() const { return m_table; }

private:
    void run(procedures::Procedure& procedure, std::function<void()> paused);
    void comparisonEnded();
    void showComparison();
    void replacementPaused();
    void replaced(const procedures::ReplaceSensor& r);
    // An answer was refused: the procedure has stopped.
    void stopped(const QString& fault);
    void message(const QString& text);

    WindowContext& m_window;
    sensors::ComparisonTable m_table;
    ui::SensorCompareWindow* m_view = nullptr; // owned by the main window, as its child
    ProcedureRunner m_runner;
    std::optional<procedures::CompareChannel> m_comparing;
    std::optional<procedures::ReplaceSensor> m_replacing;
    // A procedure is on the line: another waits until it has ended.
    bool m_busy = false;
    bool m_compareWanted = false;
    // Of the comparison shown: the replacement works on them.
    std::uint8_t m_address = 0;
    std::uint8_t m_channel = 0;
    int m_count = 0;
};

} // namespace handlers
