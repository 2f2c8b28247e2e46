#pragma once
// `qxcli monitor`: polls every configured bus, each in its own thread, and publishes the readings and
// the modules' states to the MQTT broker, through the spool whenever the broker cannot take them.
// With a limits file it judges every reading and publishes the alarms and their events too.
// Everything but the polling runs in the caller's thread and event loop.

#include "fleet/AlarmWatch.h"
#include "fleet/Discovery.h"
#include "fleet/FleetConfig.h"
#include "fleet/Metrics.h"
#include "fleet/MqttLink.h"
#include "fleet/Outbox.h"
#include "fleet/Spool.h"

#include <QObject>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace fleet {

class MetricsServer;

class Monitor : public QObject {
    Q_OBJECT
public:
    // Progress and problems go to `log`, one line each (the journal, under systemd).
    Monitor(const FleetConfig& config, const QString& appFolder, QTextStream& log, QObject* parent = nullptr);
    ~Monitor() override;

    // A spool that cannot be opened is said, and readings go out live only, until it can. False, with
    // the reason said, when the metrics endpoint cannot listen: then nothing has started.
    bool start();
    // Stops polling, delivers what is under way, says "offline" and keeps the rest in the spool;
    // finished() follows.
    void stop();

signals:
    void finished();
    void stopPollers();

private:
    void onReading(const ChannelReading& reading);
    void onUnread(const UnreadChannel& channel);
    // Readings and events: out, or into the spool.
    void post(const Message& message);
    void publishAlarms(const AlarmWatch::Changes& changes);
    void startAlarms();
    void saveAlarmHistory();
    void onModuleChanged(const ModuleCondition& condition);
    bool startMetrics();
    QByteArray scrape() const;
    void publishDiscovery();
    void publishRenamed();
    void handOutDiscovery(const std::vector<Message>& messages);
    void onConnected();
    void onDisconnected(const QString& reason);
    void onPollerEnded();
    // Says what the spool dropped or skipped since the last time, and publishes the counts.
    void reportSpool();
    void finishStopping();
    std::optional<int> publishStation(bool online);
    void say(const QString& line);
    // Waits in the event loop until `done` holds or the time is up; re-checked at every broker event.
    bool waitFor(const std::function<bool()>& done, int timeoutMs);

    FleetConfig m_config;
    QString m_appFolder;
    QTextStream& m_log;
    Spool m_spool;
    MqttLink m_link;
    Outbox m_outbox;
    std::unique_ptr<AlarmWatch> m_alarms; // nothing without a limits file, or with mistakes in it
    QString m_alarmsProblem;              // why there are no alarms although a limits file is named
    FleetMetrics m_metrics;
    std::unique_ptr<MetricsServer> m_metricsServer; // nothing unless configured
    std::unique_ptr<Discovery> m_discovery;
    QTimer m_rediscovery;
    QTimer m_renaming; // names that arrive together, list after list, go out in one message
    QString m_lastDiscoveryProblem;
    QTimer m_historySaving;
    QString m_lastHistoryProblem;
    std::vector<QThread*> m_threads;
    int m_pollersRunning = 0;
    std::map<int, ModuleCondition> m_modules; // the latest state of each, sent again after a reconnection
    QString m_since;                          // when the monitor went online
    QString m_lastBrokerProblem;
    QString m_lastSpoolProblem;
    qint64 m_droppedReported = 0;
    qint64 m_damagedReported = 0;
    bool m_stopping = false;
};

// The whole command: reads the configuration (and with `checkOnly` reports on it and ends), then runs
// the monitor until SIGTERM or SIGINT. Returns the exit status.
int RunMonitor(const QString& configPath, bool checkOnly, const QString& appFolder, QTextStream& out,
               QTextStream& err);

} // namespace fleet
