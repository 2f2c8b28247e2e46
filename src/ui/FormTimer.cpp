#include "ui/FormTimer.h"

namespace ui {

FormTimer::FormTimer(const QString& name, bool enabled, int interval, QObject* parent)
    : QObject(parent)
    , m_enabled(enabled)
    , m_interval(interval)
{
    setObjectName(name);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FormTimer::Tick);
    sync();
}

void FormTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    sync();
}

void FormTimer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    sync();
}

void FormTimer::sync()
{
    if (isTicking()) {
        if (!m_timer.isActive() || m_timer.interval() != m_interval)
            m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
}

void FormTimer::Tick()
{
    if (m_inTick || !isTicking())
        return;
    m_inTick = true;
    emit Timer();
    m_inTick = false;
}

} // namespace ui
