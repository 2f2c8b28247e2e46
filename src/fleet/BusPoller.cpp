#include "fleet/BusPoller.h"

#include "procedures/ReadChannels.h"
#include "procedures/StoredListReading.h"
#include "serial/ModuleClient.h"
#include "serial/NamedLine.h"
#include "measure/ReadingCsv.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <numeric>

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
    m_client = std::make_unique<serial::ModuleClient>(
        *m_line, serial::ExchangeSettings{m_bus.timeoutMs, m_bus.retries, m_bus.baudRate, true});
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
    procedures::ReadStoredList reading(std::uint8_t(due->first), std::uint8_t(due->second), module->sensors);
    reading.keepListsWith([this](const procedures::StoredList& list) {
        for (const SerialChange& change : m_storedLists.update(list.address, list.channel, list.serials, Now()))
            emit sensorReplaced(change);
    });
    procedures::Drive(reading, *m_client);
    // Tried again when its module answers after a silence, or at the next period.
    m_storedListSchedule.read(*due, QDateTime::currentMSecsSinceEpoch());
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
        std::vector<int> channels(std::size_t(module.channels));
        std::iota(channels.begin(), channels.end(), 1);
        // The rest of a silent module's channels would only make the other modules wait.
        procedures::ReadChannels poll({std::uint8_t(module.address), ReadFunction, std::move(channels), 1,
                                          std::uint8_t(module.sensors), true});
        procedures::Drive(poll, *m_client, [&](const procedures::Step&, const serial::Exchange& done) {
            ++report.requests[std::size_t(done.result)];
            const procedures::ChannelValues& values = poll.result().back();
            if (done.result == serial::ExchangeResult::Answered) {
                const QDateTime now = QDateTime::currentDateTime();
                emit reading({measure::ReadingTime(now), now.toMSecsSinceEpoch(), module.address, values.channel,
                              values.raw, m_storedLists.identities(module.address, values.channel)});
            } else if (done.result == serial::ExchangeResult::Refused) {
                if (refusal.isEmpty())
                    refusal = QStringLiteral("channel %1: %2").arg(values.channel).arg(done.problem);
                unread(module, values.channel, values.channel);
            }
            if (m_stopping)
                poll.stop();
        });
        bool answering = true;
        const procedures::ChannelValues* last = poll.result().empty() ? nullptr : &poll.result().back();
        const auto ended = last && last->failure ? last->failure->result : serial::ExchangeResult::Answered;
        if (ended == serial::ExchangeResult::LineLost) {
            closeLine();
            for (const ModuleSettings& each : m_bus.modules)
                note(each.address, false, QStringLiteral("%1 went away").arg(m_bus.port));
        } else if (ended == serial::ExchangeResult::NoAnswer || ended == serial::ExchangeResult::BadAnswer) {
            note(module.address, false, last->failure->problem);
        }
        if (ended != serial::ExchangeResult::Answered && ended != serial::ExchangeResult::Refused) {
            unread(module, last->channel, module.channels);
            answering = false;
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
