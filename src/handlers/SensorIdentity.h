#pragma once
// The comparison of a channel's positions and the replacement of a failed sensor, from the sensor
// tab: reads the stored list and the values of the channel of the reading panel, compares them with
// the imported list, and on request reads in the one attached sensor, asks, writes it at the chosen
// position, reads the list back and records the replacement. The steps are the procedures'
// (procedures/), run through the window's ProcedureRunner.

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
    void Compare();      // cmdCompareAgain
    void ExportClick();  // cmdCompareExport
    void ReplaceClick(); // cmdReplace, for the selected row

    // Null until first opened.
    ui::SensorCompareWindow* view() const { return m_view; }
    const sensors::ComparisonTable& table() const { return m_table; }

private:
    void showComparison();
    void replacementPaused();
    // An answer was refused: the procedure has stopped.
    void stopped(const QString& fault);
    void message(const QString& text);

    WindowContext& m_window;
    sensors::ComparisonTable m_table;
    ui::SensorCompareWindow* m_view = nullptr; // owned by the main window, as its child
    ProcedureRunner m_runner;
    std::optional<procedures::CompareChannel> m_comparing;
    std::optional<procedures::ReplaceSensor> m_replacing;
    // Of the comparison shown: the replacement works on them.
    std::uint8_t m_address = 0;
    std::uint8_t m_channel = 0;
    int m_count = 0;
};

} // namespace handlers
