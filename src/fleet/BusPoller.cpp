#include "fleet/BusPoller.h"

#include "cli/ModuleClient.h"
#include "serial/NamedLine.h"
#include "serial/Protocol.h"
#include "measure/ReadingCsv.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>

namespace fleet {

namespace {

constexpr std::uint8_t ReadFunction = 3;
// However short the interval, a port that will not open is not hammered.
constexpr int ReopenPauseMs = 1000;

QString Now()
{
    return measure::ReadingTime(QDateTime::currentDateTime());
}

} // namespace

BusPoller::BusPoller(const BusSettings& bus, const QString& appFolder, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_appFolder(appFolder)
    , m_next(this)
    , m_storedListSchedule(bus.serialsEveryHours)
{
    m_next.setSingleShot(true);
    m_next.setTimerType(Qt::PreciseTimer);
    connect(&m_next, &QTimer::timeout, this, &BusPoller::round);
}

BusPoller::~BusPoller() = default;

void BusPoller::start()
{
    round();
}

void BusPoller::stop()
{
    m_stopping = true;
    m_next.stop();
    // Inside a round (this call came through the client's wait) the round ends first.
    if (!m_inRound)
        finish();
}

void BusPoller::finish()
{
    closeLine();
    emit finished();
}

bool BusPoller::openLine(QString* problem)
{
    QString error;
    const serial::LineOptions options{{m_bus.baudRate}, QDir(m_appFolder).filePath(QStringLiteral("ports.map"))};
    auto line = serial::OpenNamedLine(m_bus.port, options, &error);
    if (!line) {
        *problem = QStringLiteral("cannot open %1: %2").arg(m_bus.port, error);
        return false;
    }
    m_line = std::move(line);
    // The thread is the bus's own: sleeping through answers holds up nothing, and saves most of the
    // processor time that waking for every few bytes took.
    m_client = std::make_unique<cli::ModuleClient>(
        *m_line, cli::ExchangeSettings{m_bus.timeoutMs, m_bus.retries, m_bus.baudRate, true});
    return true;
}

void BusPoller::closeLine()
{
    m_client.reset();
    if (m_line)
        m_line->close();
    m_line.reset();
}

void BusPoller::note(int address, bool answering, const QString& problem)
{
    const auto [entry, fresh] = m_conditions.try_emplace(address);
    ModuleCondition& condition = entry->second;
    if (!fresh && condition.answering == answering && condition.problem == problem)
        return;
    if (answering && (fresh || !condition.answering)) {
        const auto module = std::ranges::find(m_bus.modules, address, &ModuleSettings::address);
        if (module != m_bus.modules.end())
            m_storedListSchedule.moduleAnswering(address, module->channels);
    }
    condition = {address, answering, Now(), problem, m_bus.name, m_bus.port};
    emit moduleChanged(condition);
}

void BusPoller::unread(const ModuleSettings& module, int firstChannel, int lastChannel)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int channel = firstChannel; channel <= lastChannel; ++channel)
        emit channelUnread({now, module.address, channel, module.sensors});
}

void BusPoller::readDueStoredList()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto due = m_storedListSchedule.nextDue(now);
    // A silent module's lists wait until it answers again: asking would only add its timeouts to the round.
    const auto silent = [this](int address) {
        const auto found = m_conditions.find(address);
        return found == m_conditions.end() || !found->second.answering;
    };
    for (; due && silent(due->first); due = m_storedListSchedule.nextDue(now))
        m_storedListSchedule.read(*due, now);
    if (!due)
        return;
    const auto module = std::ranges::find(m_bus.modules, due->first, &ModuleSettings::address);
    const cli::Exchange done = m_client->exchange(serial::ReadSerialsRequest(
        std::uint8_t(due->first), std::uint8_t(due->second), std::uint8_t(module->sensors)));
    // Tried again when its module answers after a silence, or at the next period.
    m_storedListSchedule.read(*due, QDateTime::currentMSecsSinceEpoch());
    if (done.result != cli::ExchangeResult::Answered)
        return;
    QStringList serials;
    for (int k = 0; k < module->sensors; ++k)
        serials << QString::fromStdString(serial::SerialText(serial::SerialAt(done.answer, 3 + 8 * std::size_t(k))));
    for (const SerialChange& change : m_storedLists.update(due->first, due->second, serials, Now()))
        emit sensorReplaced(change);
}

void BusPoller::round()
{
    m_inRound = true;
    QElapsedTimer clock;
    clock.start();
    RoundReport report{m_bus.name, 0, {}};
    QString problem;
    if (!m_line && !openLine(&problem)) {
        for (const ModuleSettings& module : m_bus.modules)
            note(module.address, false, problem);
    }
    std::size_t m = 0;
    for (; m_line && m < m_bus.modules.size() && !m_stopping; ++m) {
        const ModuleSettings& module = m_bus.modules[m];
        QString refusal; // a module that declines a channel still answers
        bool answering = true;
        for (int channel = 1; channel <= module.channels && !m_stopping; ++channel) {
            const cli::Exchange done = m_client->exchange(serial::MeasurementRequest(
                std::uint8_t(module.address), ReadFunction, std::uint8_t(channel), 1, std::uint8_t(module.sensors)));
            ++report.requests[std::size_t(done.result)];
            if (done.result == cli::ExchangeResult::Answered) {
                const QDateTime now = QDateTime::currentDateTime();
                ChannelReading taken{measure::ReadingTime(now), now.toMSecsSinceEpoch(), module.address, channel, {}};
                taken.raw.reserve(std::size_t(module.sensors));
                for (int k = 0; k < module.sensors; ++k)
                    taken.raw.push_back(serial::RegisterAt(done.answer, std::size_t(k)));
                taken.identities = m_storedLists.identities(module.address, channel);
                emit reading(taken);
            } else if (done.result == cli::ExchangeResult::Refused) {
                if (refusal.isEmpty())
                    refusal = QStringLiteral("channel %1: %2").arg(channel).arg(done.problem);
                unread(module, channel, channel);
            } else if (done.result == cli::ExchangeResult::LineLost) {
                closeLine();
                for (const ModuleSettings& each : m_bus.modules)
                    note(each.address, false, QStringLiteral("%1 went away").arg(m_bus.port));
                unread(module, channel, module.channels);
                answering = false;
                break;
            } else {
                // The rest of a silent module's channels would only make the other modules wait.
                note(module.address, false, done.problem);
                unread(module, channel, module.channels);
                answering = false;
                break;
            }
        }
        if (answering && !m_stopping)
            note(module.address, true, refusal);
    }
    if (m_line && !m_stopping)
        readDueStoredList();
    // The modules a closed line kept from being asked.
    for (; !m_line && !m_stopping && m < m_bus.modules.size(); ++m)
        unread(m_bus.modules[m], 1, m_bus.modules[m].channels);
    m_inRound = false;
    report.seconds = double(clock.nsecsElapsed()) / 1e9;
    emit roundDone(report);
    if (m_stopping) {
        finish();
        return;
    }
    const int interval = m_line ? m_bus.intervalMs : std::max(m_bus.intervalMs, ReopenPauseMs);
    m_next.start(int(std::max<qint64>(0, interval - clock.elapsed())));
}

} // namespace fleet
