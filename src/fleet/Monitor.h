#pragma once
// `qxcli monitor`: polls every configured bus, each in its own thread, and publishes the readings and
// the modules' states to the MQTT broker, through the spool whenever the broker cannot take them.
// Everything but the polling runs in the caller's thread and event loop.

#include "fleet/FleetConfig.h"
#include "fleet/MqttLink.h"
#include "fleet/Outbox.h"
#include "fleet/Spool.h"

#include <QObject>
#include <QTextStream>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QThread;

namespace fleet {

class Monitor : public QObject {
    Q_OBJECT
public:
    // Progress and problems go to `log`, one line each (the journal, under systemd).
    Monitor(const FleetConfig& config, const QString& appFolder, QTextStream& log, QObject* parent = nullptr);
    ~Monitor() override;

    // A spool that cannot be opened is said, and readings go out live only, until it can.
    void start();
    // Stops polling, delivers what is under way, says "offline" and keeps the rest in the spool;
    // finished() follows.
    void stop();

signals:
    void finished();
    void stopPollers();

private:
    void onReading(const ChannelReading& reading);
    void onModuleChanged(const ModuleCondition& condition);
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
