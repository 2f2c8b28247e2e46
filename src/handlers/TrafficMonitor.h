#pragma once
// The bus monitor: every frame the recorder cuts from the line is kept in a bounded ring from the
// start, whether the window is open or not, so it shows what went over the wire before it was opened.
// "总线监视" opens the window; its table follows the ring once a second unless paused. The detail pane
// below shows the current row's frame whole, and is filled only when the current row changes. A read
// whose answer did not come within its wait gets a row of its own that says so.

#include "monitor/FrameRing.h"

#include <QModelIndex>
#include <QObject>
#include <QTimer>
#include <memory>

namespace monitor {
class TrafficRecorder;
class TrafficTable;
struct Frame;
}

namespace ui {
class TrafficMonitorWindow;
}

namespace handlers {

struct WindowContext;
class Measurement;

class TrafficMonitor : public QObject {
    Q_OBJECT
public:
    // How often the open table takes in new frames: a repaint of the table costs a few milliseconds,
    // so once a second keeps a 10 x 160 cycle within its decode-and-paint budget.
    static constexpr int RefreshMs = 1000;

    TrafficMonitor(WindowContext& window, monitor::TrafficRecorder& recorder, const Measurement& measurement);
    ~TrafficMonitor() override;

    void Open(); // Click of cmdMonitor

    const monitor::FrameRing& ring() const { return m_ring; }
    // Null until the window is first opened.
    ui::TrafficMonitorWindow* view() const { return m_view; }
    monitor::TrafficTable* table() const { return m_table.get(); }
    // Takes in the frames recorded since the last time now, as the refresh timer does.
    void Refresh();

private:
    void add(const monitor::Frame& frame);
    bool isShown() const;
    void applyFilter();
    void Clear();
    void Find();
    void Copy();
    void Save();
    void showStatus(const QString& note = {});
    void showDetail(const QModelIndex& current);
    QByteArray exportRows(bool csv, const std::vector<int>& rows) const;

    WindowContext& m_window;
    monitor::FrameRing m_ring;
    std::unique_ptr<monitor::TrafficTable> m_table;
    ui::TrafficMonitorWindow* m_view = nullptr; // owned by the main window, as its child
    QTimer m_refresh{this}; // a child, so that its work is known as the monitor's (the benchmark counts it)
};

} // namespace handlers
