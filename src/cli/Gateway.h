#pragma once
// `qxcli serve`: one program owns the line and shares it. Clients connect over TCP, speaking either
// RTU frames (as to a serial device server) or MODBUS TCP; their requests go on the bus one at a time,
// the clients in turn, each answer back to the client that asked and to no other. A client that asks
// faster than its share, floods, or holds a connection without using it never keeps the others waiting.

#include "serial/Protocol.h"
#include "serial/TcpEndpoint.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QDeadlineTimer>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>

class QTcpServer;
class QTcpSocket;

namespace serial {
class SerialTransport;
}

namespace cli {

struct Console;
struct Invocation;
class StopRequest;

// MODBUS exception codes the gateway answers with itself.
constexpr std::uint8_t IllegalFunction = 0x01;
constexpr std::uint8_t IllegalDataValue = 0x03;
constexpr std::uint8_t TargetFailedToRespond = 0x0B;

// The length of the RTU request that begins `bytes`, checksum included: 0 while more bytes must come to
// tell, nothing when no request of a known function begins so.
std::optional<std::size_t> RequestLength(std::span<const std::uint8_t> bytes);

struct GatewaySettings {
    int timeoutMs = 1000; // from the request on the line until its answer is complete
    int baudRate = 9600;  // sets the silence between one exchange and the next
    bool readOnly = false; // only reads: measured values, stored serial numbers, the address
    int maxClients = 16;  // over both listeners
    int idleTimeoutMs = 60'000; // without a whole request, or with its answers unread, for this long: dropped
};

// Requests of one client the gateway answers itself (refusals) in one turn of the event loop; the rest
// wait for the next turn, after the other clients'.
constexpr int RequestsPerTurn = 32;
// Answers waiting to be written to one client beyond which nothing more is taken from it.
constexpr qint64 MaxUnwrittenBytes = 64 * 1024;
// How long a client must have been idle to give way to a new one when every place is taken.
constexpr int GiveWayAfterMs = 1000;

struct GatewayCounters {
    quint64 requests = 0; // taken from clients and put on the bus
    quint64 answers = 0;
    quint64 timeouts = 0;
    quint64 refused = 0; // malformed, or not allowed read-only: never on the bus
};

class Gateway : public QObject {
    Q_OBJECT
public:
    enum class Dialect { Rtu, ModbusTcp };

    // Serves nobody until it has a line.
    explicit Gateway(const GatewaySettings& settings, QObject* parent = nullptr);
    ~Gateway() override;

    // The open line the requests go on, or null when it was lost: every client is then dropped, the
    // requests waiting with them, and clients are refused at connect until there is a line again.
    void setLine(serial::SerialTransport* line);

    // Listens for clients of this dialect; port 0 takes any free port. False and why not.
    bool listen(Dialect dialect, const serial::TcpEndpoint& endpoint, QString* error);
    // Where it listens (with the port taken), or empty.
    QString endpointText(Dialect dialect) const;

    const GatewayCounters& counters() const { return m_counters; }

signals:
    // One line for the log: a client came, left, was refused or dropped.
    void logLine(const QString& line);

private:
    struct Client {
        Dialect dialect = Dialect::Rtu;
        QString name;
        QByteArray buffer;    // taken from the socket, not yet a whole request
        bool waiting = false; // its one request waits for the bus or is on it
        bool turnPosted = false;
        QElapsedTimer quiet;  // since it connected, its last whole request or its last answer from the bus
    };
    struct Pending {
        QPointer<QTcpSocket> client;
        Dialect dialect = Dialect::Rtu;
        quint16 transaction = 0;
        serial::Request request;
    };

    void accept(Dialect dialect);
    // A new client in place of the one idle longest, when one has been idle long enough; false when none.
    bool giveWay(const QString& newcomer);
    void takeRequests(QTcpSocket* socket);
    // The next whole request in the client's buffer: 1 taken, 0 more must come, -1 the client dropped.
    int takeRtu(QTcpSocket* socket, Client& client);
    int takeMbap(QTcpSocket* socket, Client& client);
    void drop(QTcpSocket* socket, const QString& why);
    // Ends what the gateway holds of a client that left or was dropped: it and its waiting request.
    void forget(QTcpSocket* socket);
    void dropIdle();
    void enqueue(QTcpSocket* socket, Dialect dialect, quint16 transaction, serial::Bytes frame);
    void reply(QTcpSocket* socket, Dialect dialect, quint16 transaction, const serial::Bytes& rtuAnswer);
    void refuse(QTcpSocket* socket, Dialect dialect, quint16 transaction, std::uint8_t address,
                std::uint8_t function, std::uint8_t code);
    void sendNext();
    void lineBytes(const QByteArray& bytes);
    void finishExchange(std::optional<serial::Bytes> answer);

    serial::SerialTransport* m_line = nullptr;
    QMetaObject::Connection m_lineBytes;
    GatewaySettings m_settings;
    GatewayCounters m_counters;
    std::map<Dialect, QTcpServer*> m_servers;
    std::map<QTcpSocket*, Client> m_clients;
    std::deque<Pending> m_queue; // at most one request of each client
    std::optional<Pending> m_current;
    serial::Bytes m_received;
    QTimer m_answerTimer;
    QTimer m_silenceTimer;
    QTimer m_idleTimer;
    QDeadlineTimer m_answerDeadline; // of the request on the line
};

// "requests 3, answers 2, timeouts 1, refused 0"
QString CountersText(const GatewayCounters& counters);

// Opens the line again after it was lost; null and why not.
using LineOpener = std::function<std::unique_ptr<serial::SerialTransport>(QString* error)>;

// How often a lost line is tried again.
constexpr int LineRetryMs = 2000;

// `qxcli serve` on the open line until stopped; a lost line is opened again with `reopen`. The exit
// status.
int RunServe(const Invocation& invocation, std::unique_ptr<serial::SerialTransport> line, const LineOpener& reopen,
             Console& console, StopRequest& stop);

} // namespace cli
