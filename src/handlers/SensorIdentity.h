#pragma once
// The comparison of a channel's positions and the replacement of a failed sensor, from the sensor
// tab: reads the stored list and the values of the channel of the reading panel, compares them with
// the imported list, and on request reads in the one attached sensor, asks, writes it at the chosen
// position, reads the list back and records the replacement. Every step is one request; the next
// goes out when its answer has come.

#include "handlers/ReceivePath.h"
#include "sensors/ComparisonTable.h"

#include <QObject>
#include <functional>

namespace ui {
class SensorCompareWindow;
}

namespace handlers {

struct WindowContext;
class Measurement;

// A stored list read from the module becomes what the tool knows of the channel's positions.
void KeepKnownSerials(WindowContext& window, int address, int channel, const QStringList& serials);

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
    using Step = std::function<void(const serial::Bytes& answer)>;
    // Sends the request; `next` takes its answer.
    void send(const serial::Request& request, Step next);
    void readTable(std::function<void(const QStringList&)> next);
    void write(int position, const QString& serial, std::function<void(bool stored)> next);
    void showComparison(const QStringList& stored, const serial::Bytes& values);
    void replaceWith(int position, const QString& old, const QString& fresh);
    void cancelReplacement(int position, const QString& old);
    void message(const QString& text);

    WindowContext& m_window;
    Measurement& m_measurement;
    sensors::ComparisonTable m_table;
    ui::SensorCompareWindow* m_view = nullptr; // owned by the main window, as its child
    Step m_next;
    // Of the comparison shown: the replacement works on them.
    std::uint8_t m_address = 0;
    std::uint8_t m_channel = 0;
    int m_count = 0;
};

} // namespace handlers
