#include "sim/ModuleLink.h"

#include <algorithm>

namespace sim {

namespace {

// Timers count whole milliseconds; rounding up never releases a byte before its time.
int MillisecondsUntil(Micros span)
{
    return span.count() <= 0 ? 0 : static_cast<int>((span.count() + 999) / 1000);
}

} // namespace

ModuleLink::ModuleLink(SimulatedModule& module, QObject* parent)
    : ModuleLink(std::vector<SimulatedModule*>{&module}, parent)
{
}

ModuleLink::ModuleLink(std::vector<SimulatedModule*> modules, QObject* parent)
    : QObject(parent)
    , m_modules(std::move(modules))
{
    m_clock.start();
    m_deliveryTimer.setSingleShot(true);
    m_deliveryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_deliveryTimer, &QTimer::timeout, this, &ModuleLink::deliver);
    m_silenceTimer.setSingleShot(true);
    m_silenceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] {
        for (SimulatedModule* module : m_modules)
            module->lineSilent();
    });
}

Micros ModuleLink::now() const
{
    return Micros(m_clock.nsecsElapsed() / 1000);
}

void ModuleLink::receive(const QByteArray& bytes, Micros inFlight)
{
    emit bytesHeard(bytes);
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::span data(first, static_cast<std::size_t>(bytes.size()));
    const Micros at = now() + inFlight;
    int answering = 0;
    for (SimulatedModule* module : m_modules) {
        const std::vector<Answer> answers = module->receive(data, at);
        answering += answers.empty() ? 0 : 1;
        for (const Answer& answer : answers)
            for (std::size_t i = 0; i < answer.bytes.size(); ++i)
                m_outgoing.emplace_back(answer.due[i], static_cast<char>(answer.bytes[i]));
    }
    // Only a wildcard request gets more than one module talking: their bytes mix on the line.
    if (answering > 1)
        std::ranges::stable_sort(m_outgoing, {}, &std::pair<Micros, char>::first);
    m_silenceTimer.start(MillisecondsUntil(inFlight + m_modules.front()->silenceTime()));
    scheduleDelivery();
}

void ModuleLink::reset()
{
    m_outgoing.clear();
    m_deliveryTimer.stop();
    m_silenceTimer.stop();
    for (SimulatedModule* module : m_modules)
        module->resetLine();
}

void ModuleLink::deliver()
{
    const Micros current = now();
    QByteArray chunk;
    while (!m_outgoing.empty() && m_outgoing.front().first <= current) {
        chunk.append(m_outgoing.front().second);
        m_outgoing.pop_front();
    }
    scheduleDelivery();
    // Last: whoever takes the bytes may answer at once and come back into receive().
    if (!chunk.isEmpty())
        emit bytesDue(chunk);
}

void ModuleLink::scheduleDelivery()
{
    if (m_outgoing.empty())
        m_deliveryTimer.stop();
    else
        m_deliveryTimer.start(MillisecondsUntil(m_outgoing.front().first - now()));
}

} // namespace sim
