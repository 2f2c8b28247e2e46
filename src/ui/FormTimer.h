#pragma once
// A window timer as the handlers see it: enabled, an interval in milliseconds where 0 means idle
// (a bare QTimer with interval 0 would fire continuously), and a tick that never nests in itself.

#include <QObject>
#include <QTimer>

namespace ui {

class FormTimer : public QObject {
    Q_OBJECT
public:
    FormTimer(const QString& name, bool enabled, int interval, QObject* parent = nullptr);

    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int Interval() const { return m_interval; }
    void setInterval(int milliseconds);
    // Whether ticks come: enabled with an interval above 0.
    bool isTicking() const { return m_enabled && m_interval > 0; }

    // Runs the tick as the timer does when it falls due (tests drive time with it). Nothing
    // happens while the timer is idle, or while the previous tick still runs: its waits pump
    // events, and a tick falling due then is dropped rather than nested.
    void Tick();

signals:
    void Timer();

private:
    void sync();

    QTimer m_timer;
    bool m_enabled;
    int m_interval;
    bool m_inTick = false;
};

} // namespace ui
