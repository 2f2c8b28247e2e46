#include "fleet/Monitor.h"

#include "alarms/Limits.h"
#include "core/ExitCodes.h"
#include "core/IniReader.h"
#include "core/TerminationSignals.h"
#include "fleet/BusPoller.h"
#include "fleet/MetricsServer.h"
#include "fleet/Payloads.h"
#include "measure/ReadingCsv.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

namespace fleet {

namespace {

// What is under way when the monitor is told to end gets this long to be acknowledged.
constexpr int DeliveryGraceMs = 5000;
constexpr int GoodbyeMs = 3000;
// The rate of rise's history is written this often, and at the end; a crash loses at most this much.
constexpr int HistorySavingMs = 5 * 60 * 1000;
// Home Assistant announces itself after its start before it subscribes to everything; discovery
// goes again this much later.
constexpr int RediscoveryDelayMs = 3000;
// A poller reads one stored list a round: the names of a module's channels come one round after the
// other, and their changes wait this long to go out together.
constexpr int RenamingDelayMs = 3000;

void Report(QTextStream& err, const QStringList& lines)
{
    for (const QString& line : lines)
        err << "qxcli: " << line << '\n';
    err << Qt::flush;
}

QString HistoryFile(const FleetConfig& config)
{
    return config.spoolFile + QStringLiteral(".history");
}

QString DiscoveryRecordFile(const FleetConfig& config)
{
    return config.spoolFile + QStringLiteral(".discovery");
}

} // namespace

Monitor::Monitor(const FleetConfig& config, const QString& appFolder, QTextStream& log, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_appFolder(appFolder)
    , m_log(log)
    , m_spool(config.spoolFile, config.spoolMaxBytes)
    , m_link(config.broker, StationWill(config.station))
    , m_outbox(m_spool, [this](const Message& message) { return m_link.publish(message); })
    , m_metrics(config)
{
    connect(&m_link, &MqttLink::connected, this, &Monitor::onConnected);
    connect(&m_link, &MqttLink::disconnected, this, &Monitor::onDisconnected);
    connect(&m_link, &MqttLink::acknowledged, this, [this](int id) {
        m_outbox.acknowledged(id);
        if (m_discovery)
            m_discovery->acknowledged(id);
    });
    connect(&m_link, &MqttLink::received, this, [this](const QByteArray& topic, const QByteArray& payload) {
        if (m_discovery && topic == m_discovery->statusTopic() && payload.trimmed() == "online")
            m_rediscovery.start();
    });
    m_rediscovery.setSingleShot(true);
    m_rediscovery.setInterval(RediscoveryDelayMs);
    connect(&m_rediscovery, &QTimer::timeout, this, &Monitor::publishDiscovery);
    m_renaming.setSingleShot(true);
    m_renaming.setInterval(RenamingDelayMs);
    connect(&m_renaming, &QTimer::timeout, this, &Monitor::publishRenamed);
    m_spool.onNotice = [this](const QString& notice) {
        say(notice);
        publishStation(true);
    };
    m_outbox.onDrained = [this] {
        say(QStringLiteral("the spool is delivered"));
        publishStation(true);
    };
    m_historySaving.setInterval(HistorySavingMs);
    connect(&m_historySaving, &QTimer::timeout, this, &Monitor::saveAlarmHistory);
}

Monitor::~Monitor()
{
    for (QThread* thread : m_threads) {
        thread->quit();
        thread->wait();
    }
}

void Monitor::say(const QString& line)
{
    m_log << "qxcli: " << core::Printable(line) << '\n' << Qt::flush;
}

bool Monitor::startMetrics()
{
    const PrometheusSettings& prometheus = m_config.prometheus;
    if (!prometheus.enabled)
        return true;
    m_metricsServer = std::make_unique<MetricsServer>([this] { return scrape(); });
    QString error;
    if (!m_metricsServer->listen(prometheus.address, prometheus.port, &error)) {
        say(QStringLiteral("%1: listen %2: %3; the monitor does not start").arg(prometheus.origin, prometheus.listen, error));
        m_metricsServer.reset();
        return false;
    }
    say(QStringLiteral("metrics for Prometheus at http://%1/metrics").arg(prometheus.endpoint));
    return true;
}

QByteArray Monitor::scrape() const
{
    const FleetMetrics::Delivery delivery{m_link.isConnected(), m_spool.count(), m_spool.dropped()};
    if (!m_alarms)
        return m_metrics.exposition(delivery, nullptr);
    const FleetMetrics::ActiveAlarms active = m_alarms->active();
    return m_metrics.exposition(delivery, &active);
}

bool Monitor::start()
{
    if (!startMetrics())
        return false;
    QString error;
    if (!m_spool.open(&error))
        say(QStringLiteral("the spool cannot be used: %1; readings go out only while the broker is up, and are "
                           "counted as dropped while it is away").arg(error));
    m_since = measure::ReadingTime(QDateTime::currentDateTime());
    std::size_t modules = 0;
    for (const BusSettings& bus : m_config.buses)
        modules += bus.modules.size();
    say(QStringLiteral("station %1: %2 modules on %3 buses, publishing to %4:%5")
            .arg(m_config.station).arg(modules).arg(m_config.buses.size()).arg(m_config.broker.host)
            .arg(m_config.broker.port));
    if (m_spool.count() > 0)
        say(QStringLiteral("%1 readings wait in the spool %2").arg(m_spool.count()).arg(m_config.spoolFile));
    reportSpool();
    startAlarms();
    m_discovery = std::make_unique<Discovery>(m_config, m_alarms != nullptr, DiscoveryRecordFile(m_config));
    if (m_discovery->enabled())
        m_link.subscribe(m_discovery->statusTopic());
    m_link.open();

    sensors::SensorsReading named;
    if (!m_config.sensorsFile.isEmpty()) {
        named = sensors::ReadSensorsFile(m_config.sensorsFile);
        for (const QString& error : named.errors)
            say(error + QStringLiteral(" (the line is left out)"));
        say(QStringLiteral("%1 sensors named in %2").arg(named.sensors.size()).arg(m_config.sensorsFile));
    }
    const QString storedLists = m_config.spoolFile + QStringLiteral(".serials");
    m_discovery->nameKnownSensors(storedLists, named.sensors);
    for (const BusSettings& bus : m_config.buses) {
        auto* thread = new QThread(this);
        auto* poller = new BusPoller(bus, m_appFolder);
        poller->keepStoredListsIn(storedLists);
        poller->nameSensors(named.sensors);
        connect(poller, &BusPoller::sensorReplaced, this, [this](const SerialChange& change) {
            say(QStringLiteral("module %1 channel %2 position %3: sensor replaced, %4 by %5")
                    .arg(change.address).arg(change.channel).arg(change.position).arg(change.oldSerial, change.newSerial));
            post(SensorReplacedMessage(m_config.station, change));
        });
        poller->moveToThread(thread);
        connect(thread, &QThread::started, poller, &BusPoller::start);
        connect(poller, &BusPoller::finished, thread, &QThread::quit);
        connect(thread, &QThread::finished, poller, &QObject::deleteLater);
        connect(thread, &QThread::finished, this, &Monitor::onPollerEnded);
        connect(poller, &BusPoller::reading, this, &Monitor::onReading);
        connect(poller, &BusPoller::channelUnread, this, &Monitor::onUnread);
        connect(poller, &BusPoller::moduleChanged, this, &Monitor::onModuleChanged);
        connect(poller, &BusPoller::roundDone, this, [this](const RoundReport& report) { m_metrics.take(report); });
        connect(this, &Monitor::stopPollers, poller, &BusPoller::stop);
        m_threads.push_back(thread);
        ++m_pollersRunning;
        thread->start();
    }
    return true;
}

void Monitor::startAlarms()
{
    if (m_config.limitsFile.isEmpty())
        return;
    const alarms::LimitsReading limits = alarms::ReadLimits(m_config.limitsFile);
    if (!limits.limits) {
        for (const QString& error : limits.errors)
            say(error);
        // The station's status carries the first, so that it is seen without the journal.
        m_alarmsProblem = limits.errors.value(0);
        if (limits.errors.size() > 1)
            m_alarmsProblem += QStringLiteral(" (and %1 more)").arg(limits.errors.size() - 1);
        m_alarmsProblem += QStringLiteral("; no alarms are judged");
        say(QStringLiteral("running without alarms: %1").arg(m_alarmsProblem));
        return;
    }
    m_alarms = std::make_unique<AlarmWatch>(m_config.station, *limits.limits, HistoryFile(m_config));
    if (const QString problem = m_alarms->loadHistory(); !problem.isEmpty())
        say(problem);
    say(QStringLiteral("alarms judged against %1").arg(m_config.limitsFile));
    m_historySaving.start();
}

void Monitor::saveAlarmHistory()
{
    QString problem;
    if (!m_alarms || m_alarms->saveHistory(&problem)) {
        m_lastHistoryProblem.clear();
        return;
    }
    if (problem != m_lastHistoryProblem)
        say(problem);
    m_lastHistoryProblem = problem;
}

void Monitor::onReading(const ChannelReading& reading)
{
    m_metrics.take(reading);
    post(ReadingMessage(m_config.station, reading));
    if (m_discovery->takeNames(reading) && !m_renaming.isActive())
        m_renaming.start();
    if (m_alarms)
        publishAlarms(m_alarms->take(reading));
    reportSpool();
}

void Monitor::onUnread(const UnreadChannel& channel)
{
    m_metrics.take(channel);
    if (!m_alarms)
        return;
    publishAlarms(m_alarms->take(channel));
    reportSpool();
}

void Monitor::post(const Message& message)
{
    QString error;
    if (!m_outbox.post(message, &error)) {
        if (error != m_lastSpoolProblem)
            say(QStringLiteral("a message is dropped: %1").arg(error));
        m_lastSpoolProblem = error;
    } else {
        m_lastSpoolProblem.clear();
    }
}

void Monitor::publishAlarms(const AlarmWatch::Changes& changes)
{
    // Events go the readings' way, so an outage loses none; the alarms are retained and only the
    // latest counts, so they go out now or on the next connection.
    for (const Message& event : changes.events)
        post(event);
    if (changes.alarms)
        m_link.publish(*changes.alarms);
}

void Monitor::reportSpool()
{
    if (m_spool.damaged() == m_damagedReported && m_spool.dropped() == m_droppedReported)
        return;
    if (m_spool.damaged() != m_damagedReported)
        say(QStringLiteral("the spool %1 holds damaged lines: %2 skipped so far").arg(m_config.spoolFile)
                .arg(m_spool.damaged()));
    // Said at the first drop and after every thousand more; the station's status has the count.
    if (m_spool.dropped() != m_droppedReported
        && (m_droppedReported == 0 || m_spool.dropped() / 1000 != m_droppedReported / 1000))
        say(QStringLiteral("the spool is full (%1 bytes or the disk): %2 readings dropped so far")
                .arg(m_config.spoolMaxBytes).arg(m_spool.dropped()));
    m_damagedReported = m_spool.damaged();
    m_droppedReported = m_spool.dropped();
    publishStation(true);
}

void Monitor::onModuleChanged(const ModuleCondition& condition)
{
    m_modules[condition.address] = condition;
    m_metrics.take(condition);
    QString line = QStringLiteral("module %1 on %2: %3")
                       .arg(condition.address)
                       .arg(condition.bus, condition.answering ? QStringLiteral("answering")
                                                              : QStringLiteral("not answering"));
    if (!condition.problem.isEmpty())
        line += QStringLiteral(" (%1)").arg(condition.problem);
    say(line);
    m_link.publish(ModuleStatusMessage(m_config.station, condition));
}

void Monitor::onConnected()
{
    say(QStringLiteral("connected to the broker at %1:%2").arg(m_config.broker.host).arg(m_config.broker.port));
    m_lastBrokerProblem.clear();
    publishStation(true);
    for (const auto& [address, condition] : m_modules)
        m_link.publish(ModuleStatusMessage(m_config.station, condition));
    if (m_alarms)
        for (const auto& [address, alarms] : m_alarms->alarms())
            m_link.publish(alarms);
    publishDiscovery();
    m_outbox.connected();
}

void Monitor::publishDiscovery()
{
    if (!m_link.isConnected())
        return;
    handOutDiscovery(m_discovery->messages());
    if (m_discovery->problem() != m_lastDiscoveryProblem && !m_discovery->problem().isEmpty())
        say(m_discovery->problem());
    m_lastDiscoveryProblem = m_discovery->problem();
}

void Monitor::publishRenamed()
{
    // Made again whether connected or not: the next connection's messages() has the names.
    const std::vector<Message> messages = m_discovery->renamed();
    if (m_link.isConnected())
        handOutDiscovery(messages);
}

void Monitor::handOutDiscovery(const std::vector<Message>& messages)
{
    for (const Message& message : messages)
        m_discovery->handedOut(message, m_link.publish(message));
}

void Monitor::onDisconnected(const QString& reason)
{
    m_outbox.disconnected();
    if (reason != m_lastBrokerProblem)
        say(QStringLiteral("broker: %1; readings wait in the spool until it is back").arg(reason));
    m_lastBrokerProblem = reason;
}

std::optional<int> Monitor::publishStation(bool online)
{
    const QString since = online ? m_since : measure::ReadingTime(QDateTime::currentDateTime());
    return m_link.publish(StationStatusMessage(
        m_config.station, {online, since, m_spool.count(), m_spool.dropped(), m_spool.damaged(), m_spool.problem(),
                            m_alarmsProblem}));
}

void Monitor::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    say(QStringLiteral("stopping"));
    if (m_pollersRunning == 0)
        finishStopping();
    else
        emit stopPollers();
}

void Monitor::onPollerEnded()
{
    if (--m_pollersRunning == 0 && m_stopping)
        finishStopping();
}

bool Monitor::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    auto check = [&] {
        if (done())
            loop.quit();
    };
    connect(&m_link, &MqttLink::acknowledged, &loop, check);
    connect(&m_link, &MqttLink::disconnected, &loop, check);
    connect(&m_link, &MqttLink::closed, &loop, check);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void Monitor::finishStopping()
{
    m_outbox.hold();
    if (m_link.isConnected()) {
        waitFor([this] { return m_outbox.inFlight() == 0 || !m_link.isConnected(); }, DeliveryGraceMs);
        bool acknowledged = false;
        const auto id = publishStation(false);
        const auto watch = connect(&m_link, &MqttLink::acknowledged, this, [&](int ackId) {
            acknowledged = acknowledged || (id && ackId == *id);
        });
        waitFor([&] { return acknowledged || !m_link.isConnected(); }, GoodbyeMs);
        disconnect(watch);
    }
    bool closed = false;
    const auto watch = connect(&m_link, &MqttLink::closed, this, [&closed] { closed = true; });
    m_link.close();
    waitFor([&closed] { return closed; }, GoodbyeMs);
    disconnect(watch);

    m_outbox.disconnected(); // what was not acknowledged stays for the next run
    m_historySaving.stop();
    saveAlarmHistory();
    const bool usable = m_spool.isOpen();
    m_spool.close();
    if (usable)
        say(QStringLiteral("stopped; %1 readings kept in the spool").arg(m_spool.count()));
    else
        say(QStringLiteral("stopped; the spool cannot be used, nothing is kept (%1 readings dropped)")
                .arg(m_spool.dropped()));
    emit finished();
}

int RunMonitor(const QString& configPath, bool checkOnly, const QString& appFolder, QTextStream& out,
               QTextStream& err)
{
    const ConfigReading reading = ReadFleetConfig(configPath);
    Report(err, reading.warnings);
    if (!reading.config) {
        Report(err, reading.errors);
        return core::BadFile;
    }
    const FleetConfig& config = *reading.config;
    if (checkOnly) {
        if (!config.limitsFile.isEmpty()) {
            const alarms::LimitsReading limits = alarms::ReadLimits(config.limitsFile);
            Report(err, limits.errors);
            if (!limits.limits)
                return core::BadFile;
        }
        int modules = 0, channels = 0;
        for (const BusSettings& bus : config.buses)
            for (const ModuleSettings& module : bus.modules) {
                ++modules;
                channels += module.channels;
            }
        out << configPath << ": station " << config.station << ", broker " << config.broker.host << ':'
            << config.broker.port << ", " << config.buses.size() << " buses, " << modules << " modules, " << channels
            << " channels a round";
        if (!config.limitsFile.isEmpty())
            out << ", alarms from " << config.limitsFile;
        if (config.prometheus.enabled)
            out << ", metrics at " << config.prometheus.endpoint;
        if (config.homeAssistant.discovery)
            out << ", Home Assistant discovery under " << config.homeAssistant.prefix;
        out << '\n' << Qt::flush;
        // Only a warning: the monitor this file is meant to replace may hold the address now.
        if (config.prometheus.enabled) {
            QTcpServer probe;
            if (!probe.listen(config.prometheus.address, config.prometheus.port))
                Report(err, {QStringLiteral("%1: listen %2: %3 at the moment").arg(config.prometheus.origin,
                                                                                   config.prometheus.listen,
                                                                                   probe.errorString())});
        }
        return core::Success;
    }

    Monitor monitor(config, appFolder, err);
    if (!core::OnTerminationSignals(&monitor, [&monitor] { monitor.stop(); }))
        err << "qxcli: SIGTERM and SIGINT will end the monitor at once, without saying offline\n" << Qt::flush;
    if (!monitor.start())
        return core::BadFile;
    QEventLoop loop;
    QObject::connect(&monitor, &Monitor::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return core::Success;
}

} // namespace fleet
