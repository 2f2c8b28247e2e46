#include "monitor/TrafficRecorder.h"

#include <QDateTime>

namespace monitor {

namespace {

// The computer's own delays (a busy window, a USB adapter's latency) come on top of the line's silence
// before a frame without a known end is closed for want of more bytes.
constexpr int QuietMarginMs = 20;

} // namespace

TrafficRecorder::TrafficRecorder(QObject* parent)
    : QObject(parent)
    , m_splitter([this](Frame&& frame) { emit frameRecorded(frame); })
{
    m_clock.start();
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, [this] { m_splitter.quiet(now().monoUs); });
}

Stamp TrafficRecorder::now() const
{
    return {m_clock.nsecsElapsed() / 1000, QDateTime::currentMSecsSinceEpoch()};
}

std::span<const std::uint8_t> TrafficRecorder::span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

void TrafficRecorder::recordSent(const QByteArray& bytes)
{
    m_quiet.stop();
    m_splitter.sent(span(bytes), now());
}

void TrafficRecorder::recordReceived(const QByteArray& bytes)
{
    m_splitter.received(span(bytes), now());
    if (m_splitter.hasPending())
        m_quiet.start(int(m_splitter.silenceUs() / 1000) + QuietMarginMs);
    else
        m_quiet.stop();
}

void TrafficRecorder::recordTimeout(int waitMs)
{
    m_splitter.timedOut(std::int64_t(waitMs) * 1000, now());
}

void TrafficRecorder::finish()
{
    m_quiet.stop();
    m_splitter.finish();
}

} // namespace monitor
