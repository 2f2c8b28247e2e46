#pragma once
// Polls the modules of one bus, round after round: every channel of every module, one request after
// the other, through the module client (response timeout, retries, answer checks). Lives in a
// thread of its own, so that buses are polled side by side and the client's waits hold up no other
// bus. A port that cannot be opened or goes away is opened again at the next round.

#include "fleet/FleetConfig.h"
#include "fleet/Payloads.h"
#include "fleet/StoredLists.h"
#include "serial/ModuleClient.h"

#include <QMetaType>
#include <QObject>
#include <QTimer>

#include <array>
#include <map>
#include <memory>

namespace serial {
class SerialTransport;
}

namespace fleet {

// One round of a bus: how long it took and how its requests ended, for the metrics.
struct RoundReport {
    static constexpr std::size_t Results = std::size_t(serial::ExchangeResult::LineLost) + 1;
    QString bus;
    double seconds = 0;
    std::array<int, Results> requests{}; // by serial::ExchangeResult
};

class BusPoller : public QObject {
    Q_OBJECT
public:
    // `appFolder` holds ports.map, for buses given by port number.
    BusPoller(const BusSettings& bus, const QString& appFolder, QObject* parent = nullptr);
    ~BusPoller() override;

    // Where the stored lists last read are kept across runs; before start().
    void keepStoredListsIn(const QString& path) { m_storedLists = StoredLists(path); }
    // The names and offsets the readings carry; before start().
    void nameSensors(const QHash<QString, sensors::Sensor>& sensors) { m_storedLists.nameSensors(sensors); }

public slots:
    // Both are called in the poller's thread.
    void start();
    // Ends after the request under way; finished() follows.
    void stop();

signals:
    void reading(const fleet::ChannelReading& reading);
    void channelUnread(const fleet::UnreadChannel& channel);
    // A module's first state, and every change of it.
    void moduleChanged(const fleet::ModuleCondition& condition);
    void roundDone(const fleet::RoundReport& report);
    // A position's stored serial number changed.
    void sensorReplaced(const fleet::SerialChange& change);
    void finished();

private:
    void round();
    bool openLine(QString* problem);
    void closeLine();
    // Records the module's state, announcing it when it changed.
    void note(int address, bool answering, const QString& problem);
    void unread(const ModuleSettings& module, int firstChannel, int lastChannel);
    void finish();
    // At most one stored list a round, the one due first.
    void readDueStoredList();

    BusSettings m_bus;
    QString m_appFolder;
    std::unique_ptr<serial::SerialTransport> m_line;
    std::unique_ptr<serial::ModuleClient> m_client;
    QTimer m_next;
    std::map<int, ModuleCondition> m_conditions;
    StoredListSchedule m_storedListSchedule;
    StoredLists m_storedLists{QString()};
    bool m_inRound = false;
    bool m_stopping = false;
};

} // namespace fleet

Q_DECLARE_METATYPE(fleet::RoundReport)
