#include "cli/Gateway.h"

#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/ExitCodes.h"
#include "core/TerminationSignals.h"
#include "monitor/FrameMeaning.h"
#include "monitor/FrameSplitter.h"
#include "serial/AnswerWait.h"
#include "serial/SerialTransport.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace cli {

namespace {

constexpr std::size_t MbapHeader = 7; // transaction, protocol, length, unit
constexpr int MaxMbapLength = 254;    // unit id and the longest PDU
// Bytes taken from a client's socket at a time: more than the longest request, RTU or MBAP.
constexpr qsizetype ReadAhead = 512;
// What the socket itself holds of a client's unread bytes; beyond it TCP holds the client back.
constexpr qint64 SocketBufferBytes = 4096;

bool IsSearch(std::span<const std::uint8_t> s)
{
    return s.size() >= 3 && s[1] == serial::SettingFunction && s[2] == 0x0C;
}

// What read-only lets through: nothing that changes the module or sets its sensors searching.
bool IsRead(monitor::Command command)
{
    return command == monitor::Command::Measurement || command == monitor::Command::ReadSerials
           || command == monitor::Command::ReadAddress;
}

QByteArray ToBytes(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

quint16 Be16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
}

// What a MODBUS server takes in one read: 125 registers, whose byte count must fit a byte, or 2000 bits.
bool ReadCountAllowed(std::span<const std::uint8_t> s)
{
    const int count = s[4] << 8 | s[5];
    switch (s[1]) {
    case 0x01:
    case 0x02:
        return count >= 1 && count <= 2000;
    case 0x03:
    case 0x04:
        return count >= 1 && count <= 125;
    default:
        return true;
    }
}

QString Seconds(qint64 ms)
{
    return QStringLiteral("%1 s").arg(double(ms) / 1000.0);
}

QString WholeSeconds(qint64 ms)
{
    return Seconds(ms / 1000 * 1000);
}

QString DialectName(Gateway::Dialect dialect)
{
    return dialect == Gateway::Dialect::Rtu ? QStringLiteral("RTU over TCP") : QStringLiteral("MODBUS TCP");
}

} // namespace

std::optional<std::size_t> RequestLength(std::span<const std::uint8_t> s)
{
    if (s.size() < 2)
        return 0;
    switch (s[1]) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case serial::ReadAddressFunction:
        return 8;
    case serial::SettingFunction:
        if (s.size() < 3)
            return 0;
        // The search request carries a 0x00 byte after its checksum.
        return IsSearch(s) ? 9 : 8;
    case serial::SerialTableFunction:
        if (s.size() < 3)
            return 0;
        return s[2] == 0x0C ? 15 : 8; // a write carries a serial number and a position
    case 0x0F:
    case 0x10:
        if (s.size() < 7)
            return 0;
        return 9 + std::size_t(s[6]);
    default:
        return std::nullopt;
    }
}

Gateway::Gateway(const GatewaySettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    m_answerTimer.setSingleShot(true);
    m_answerTimer.setInterval(m_settings.timeoutMs);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] { finishExchange(std::nullopt); });
    m_silenceTimer.setSingleShot(true);
    m_silenceTimer.setInterval(int((monitor::SilenceUs(m_settings.baudRate) + 999) / 1000));
    connect(&m_silenceTimer, &QTimer::timeout, this, &Gateway::sendNext);
    // Idle clients are looked for every tenth of the idle timeout, 50 ms to 1 s apart: a drop comes that late at most.
    m_idleTimer.setInterval(std::clamp(m_settings.idleTimeoutMs / 10, 50, 1000));
    connect(&m_idleTimer, &QTimer::timeout, this, &Gateway::dropIdle);
}

Gateway::~Gateway()
{
    for (auto& [socket, client] : m_clients)
        socket->disconnect(this);
}

void Gateway::setLine(serial::SerialTransport* line)
{
    disconnect(m_lineBytes);
    m_line = line;
    if (line) {
        m_lineBytes = connect(line, &serial::SerialTransport::bytesArrived, this, &Gateway::lineBytes);
        return;
    }
    m_answerTimer.stop();
    m_silenceTimer.stop();
    m_current.reset();
    m_received.clear();
    m_queue.clear();
    while (!m_clients.empty())
        drop(m_clients.begin()->first, QStringLiteral("the line is lost"));
}

bool Gateway::listen(Dialect dialect, const serial::TcpEndpoint& endpoint, QString* error)
{
    auto* server = new QTcpServer(this);
    server->setMaxPendingConnections(m_settings.maxClients + 1);
    const QHostAddress address = endpoint.host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                                             : QHostAddress(endpoint.host);
    if (address.isNull()) {
        *error = QStringLiteral("%1 is no IP address to listen on").arg(endpoint.host);
        delete server;
        return false;
    }
    if (!server->listen(address, endpoint.port)) {
        *error = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, [this, dialect] { accept(dialect); });
    m_servers[dialect] = server;
    return true;
}

QString Gateway::endpointText(Dialect dialect) const
{
    const auto found = m_servers.find(dialect);
    if (found == m_servers.end())
        return {};
    return serial::TcpEndpoint{found->second->serverAddress().toString(), found->second->serverPort()}.text();
}

void Gateway::accept(Dialect dialect)
{
    QTcpServer* server = m_servers.at(dialect);
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        const QString name = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        if (!m_line) {
            emit logLine(QStringLiteral("client %1 refused: the line is lost").arg(name));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (int(m_clients.size()) >= m_settings.maxClients && !giveWay(name)) {
            emit logLine(QStringLiteral("client %1 refused: %2 clients already").arg(name).arg(m_clients.size()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        socket->setReadBufferSize(SocketBufferBytes);
        Client& client = m_clients[socket];
        client.dialect = dialect;
        client.name = name;
        client.quiet.start();
        m_idleTimer.start();
        emit logLine(QStringLiteral("client %1 connected (%2)").arg(name, DialectName(dialect)));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { takeRequests(socket); });
        // Its answers being read again lets it ask again.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { takeRequests(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const auto found = m_clients.find(socket);
            if (found == m_clients.end())
                return;
            emit logLine(QStringLiteral("client %1 left").arg(found->second.name));
            forget(socket);
        });
    }
}

bool Gateway::giveWay(const QString& newcomer)
{
    const auto idleFor = [](const Client& c) { return c.waiting ? -1 : c.quiet.elapsed(); };
    const auto longest = std::max_element(m_clients.begin(), m_clients.end(), [&](const auto& a, const auto& b) {
        return idleFor(a.second) < idleFor(b.second);
    });
    const qint64 idle = idleFor(longest->second);
    if (idle < GiveWayAfterMs)
        return false;
    drop(longest->first, QStringLiteral("idle for %1, its place given to %2").arg(WholeSeconds(idle), newcomer));
    return true;
}

// Fairness, all of it here. A client has one request at a time waiting for the bus or on it, so the
// queue holds one request of each client and the bus takes them in turn; whatever else a client sent
// stays unread in its socket, whose bounded buffer lets TCP hold the client back, until that request is
// done. Requests the gateway answers itself are taken a bounded number per turn of the event loop, and
// none while the client's answers pile up unread.
void Gateway::takeRequests(QTcpSocket* socket)
{
    const auto found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    Client& client = found->second;
    for (int taken = 0; !client.waiting; ++taken) { // taken again when its exchange ends
        if (socket->bytesToWrite() > MaxUnwrittenBytes)
            return; // taken again at bytesWritten
        if (taken == RequestsPerTurn) {
            if (!client.turnPosted) {
                client.turnPosted = true;
                QTimer::singleShot(0, socket, [this, socket] {
                    if (const auto again = m_clients.find(socket); again != m_clients.end()) {
                        again->second.turnPosted = false;
                        takeRequests(socket);
                    }
                });
            }
            return;
        }
        client.buffer += socket->read(ReadAhead - client.buffer.size());
        if ((client.dialect == Dialect::Rtu ? takeRtu(socket, client) : takeMbap(socket, client)) <= 0)
            return;
        client.quiet.restart();
    }
}

int Gateway::takeRtu(QTcpSocket* socket, Client& client)
{
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(client.buffer.constData()),
                                 std::size_t(client.buffer.size()));
    const std::optional<std::size_t> length = RequestLength(bytes);
    if (!length) {
        ++m_counters.refused;
        drop(socket, QStringLiteral("function %1 is no request the module knows").arg(bytes[1], 2, 16, QLatin1Char('0')));
        return -1;
    }
    if (*length == 0 || bytes.size() < *length)
        return 0;
    const auto frame = bytes.first(*length);
    const bool search = IsSearch(frame);
    if (!serial::HasValidCrc(frame.first(*length - (search ? 1 : 0))) || !monitor::RecogniseRequest(frame)) {
        ++m_counters.refused;
        drop(socket, QStringLiteral("a malformed request (checksum or length)"));
        return -1;
    }
    serial::Bytes request(frame.begin(), frame.end());
    client.buffer.remove(0, qsizetype(*length));
    enqueue(socket, Dialect::Rtu, 0, std::move(request));
    return 1;
}

int Gateway::takeMbap(QTcpSocket* socket, Client& client)
{
    const QByteArray& b = client.buffer;
    if (std::size_t(b.size()) < MbapHeader)
        return 0;
    const quint16 transaction = Be16(b, 0);
    const quint16 length = Be16(b, 4);
    if (Be16(b, 2) != 0) {
        ++m_counters.refused;
        drop(socket, QStringLiteral("protocol id %1 is not MODBUS").arg(Be16(b, 2)));
        return -1;
    }
    if (length < 2 || length > MaxMbapLength) {
        ++m_counters.refused;
        drop(socket, QStringLiteral("a MBAP length of %1").arg(length));
        return -1;
    }
    if (b.size() < 6 + length)
        return 0;
    // The unit id becomes the module's address: unit, PDU and checksum are the RTU frame.
    serial::Bytes rtu(reinterpret_cast<const std::uint8_t*>(b.constData()) + 6,
                      reinterpret_cast<const std::uint8_t*>(b.constData()) + 6 + length);
    client.buffer.remove(0, 6 + length);
    serial::AppendCrc(rtu);
    if (IsSearch(rtu))
        rtu.push_back(0x00);
    const std::optional<std::size_t> expected = RequestLength(rtu);
    if (!expected) {
        ++m_counters.refused;
        refuse(socket, Dialect::ModbusTcp, transaction, rtu[0], rtu[1], IllegalFunction);
        return 1;
    }
    // A length that does not fit the function leaves the stream without a frame boundary to trust.
    if (*expected != rtu.size() || !monitor::RecogniseRequest(rtu)) {
        ++m_counters.refused;
        drop(socket, QStringLiteral("a MBAP length of %1 that does not fit function %2").arg(length).arg(rtu[1]));
        return -1;
    }
    // The module would answer more than 125 registers with a byte count that wraps; RTU clients know
    // its frames, a MODBUS TCP client gets what any server answers.
    if (!ReadCountAllowed(rtu)) {
        ++m_counters.refused;
        refuse(socket, Dialect::ModbusTcp, transaction, rtu[0], rtu[1], IllegalDataValue);
        return 1;
    }
    enqueue(socket, Dialect::ModbusTcp, transaction, std::move(rtu));
    return 1;
}

void Gateway::drop(QTcpSocket* socket, const QString& why)
{
    const auto found = m_clients.find(socket);
    emit logLine(QStringLiteral("client %1 dropped: %2").arg(found->second.name, why));
    socket->disconnect(this);
    socket->abort();
    forget(socket);
}

void Gateway::forget(QTcpSocket* socket)
{
    m_clients.erase(socket);
    std::erase_if(m_queue, [socket](const Pending& p) { return p.client == socket; });
    socket->deleteLater();
    if (m_clients.empty())
        m_idleTimer.stop();
}

void Gateway::dropIdle()
{
    std::vector<std::pair<QTcpSocket*, QString>> idle;
    for (const auto& [socket, client] : m_clients) {
        if (client.waiting || !client.quiet.hasExpired(m_settings.idleTimeoutMs))
            continue;
        const qint64 unwritten = socket->bytesToWrite();
        const QString timeout = Seconds(m_settings.idleTimeoutMs);
        idle.emplace_back(socket, unwritten > MaxUnwrittenBytes
                                      ? QStringLiteral("its answers are not read (%1 bytes unwritten after %2)")
                                            .arg(unwritten).arg(timeout)
                                      : QStringLiteral("no whole request in %1").arg(timeout));
    }
    for (const auto& [socket, why] : idle)
        drop(socket, why);
}

void Gateway::enqueue(QTcpSocket* socket, Dialect dialect, quint16 transaction, serial::Bytes frame)
{
    const std::optional<monitor::KnownRequest> known = monitor::RecogniseRequest(frame);
    if (m_settings.readOnly && !IsRead(known->command)) {
        ++m_counters.refused;
        refuse(socket, dialect, transaction, frame[0], frame[1], IllegalFunction);
        return;
    }
    m_clients.at(socket).waiting = true;
    m_queue.push_back(Pending{socket, dialect, transaction, serial::Request{std::move(frame), known->answer}});
    sendNext();
}

void Gateway::reply(QTcpSocket* socket, Dialect dialect, quint16 transaction, const serial::Bytes& rtuAnswer)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (dialect == Dialect::Rtu) {
        socket->write(ToBytes(rtuAnswer));
        return;
    }
    // Unit id and PDU, without the checksum, behind the client's transaction id.
    const std::size_t length = rtuAnswer.size() - 2;
    QByteArray mbap;
    mbap.append(char(transaction >> 8)).append(char(transaction & 0xFF)).append(2, '\0');
    mbap.append(char(length >> 8)).append(char(length & 0xFF));
    mbap += ToBytes(std::span(rtuAnswer).first(length));
    socket->write(mbap);
}

void Gateway::refuse(QTcpSocket* socket, Dialect dialect, quint16 transaction, std::uint8_t address,
                     std::uint8_t function, std::uint8_t code)
{
    serial::Bytes exception{address, std::uint8_t(function | serial::ExceptionFlag), code};
    serial::AppendCrc(exception);
    reply(socket, dialect, transaction, exception);
}

void Gateway::sendNext()
{
    if (m_current || m_silenceTimer.isActive())
        return;
    while (!m_queue.empty()) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        if (!next.client) // the client left while its request waited
            continue;
        m_current = std::move(next);
        m_received.clear();
        ++m_counters.requests;
        m_line->write(ToBytes(m_current->request.frame));
        m_answerTimer.start();
        // Twice the answer's wire time beyond the timeout: other traffic on the line must not hold it for ever.
        m_answerDeadline.setRemainingTime(m_settings.timeoutMs
                                          + 2 * serial::WireMs(m_current->request.answer.length, m_settings.baudRate));
        return;
    }
}

void Gateway::lineBytes(const QByteArray& bytes)
{
    if (!m_current)
        return; // nobody asked: noise, or an answer after its timeout
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    const serial::AnswerSearch found = serial::FindAnswer(m_current->request.answer, m_received);
    switch (found.kind) {
    case serial::AnswerSearch::Kind::Waiting:
        // A long answer that has begun gets its time to arrive, up to the deadline.
        m_answerTimer.start(int(std::min<qint64>(m_settings.timeoutMs, m_answerDeadline.remainingTime())));
        return;
    case serial::AnswerSearch::Kind::Answer:
        finishExchange(serial::Bytes(m_received.begin() + qsizetype(found.offset),
                                     m_received.begin() + qsizetype(found.offset + found.length)));
        return;
    case serial::AnswerSearch::Kind::Exception:
        finishExchange(serial::Bytes(m_received.begin() + qsizetype(found.offset),
                                     m_received.begin() + qsizetype(found.offset + serial::ExceptionLength)));
        return;
    }
}

void Gateway::finishExchange(std::optional<serial::Bytes> answer)
{
    m_answerTimer.stop();
    const Pending done = std::move(*m_current);
    m_current.reset();
    m_received.clear();
    if (answer) {
        ++m_counters.answers;
        // A MODBUS TCP answer carries the unit id asked, also when the wildcard reached a module.
        if (done.dialect == Dialect::ModbusTcp)
            answer->front() = done.request.frame.front();
        reply(done.client, done.dialect, done.transaction, *answer);
    } else {
        ++m_counters.timeouts;
        if (done.dialect == Dialect::ModbusTcp)
            refuse(done.client, done.dialect, done.transaction, done.request.frame[0], done.request.frame[1],
                   TargetFailedToRespond);
    }
    m_silenceTimer.start(); // before the client asks again: its next request waits for the silence too
    if (const auto asker = m_clients.find(done.client.data()); asker != m_clients.end()) {
        asker->second.waiting = false;
        asker->second.quiet.restart();
        takeRequests(asker->first);
    }
}

QString CountersText(const GatewayCounters& c)
{
    return QStringLiteral("requests %1, answers %2, timeouts %3, refused %4")
        .arg(c.requests).arg(c.answers).arg(c.timeouts).arg(c.refused);
}

int RunServe(const Invocation& invocation, std::unique_ptr<serial::SerialTransport> line, const LineOpener& reopen,
             Console& console, StopRequest& stop)
{
    const auto say = [&console](const QString& text) { console.err << "qxcli: " << text << '\n' << Qt::flush; };
    Gateway gateway(
        {invocation.timeoutMs, invocation.baudRate, invocation.readOnly, invocation.maxClients, invocation.idleTimeoutMs});
    QObject::connect(&gateway, &Gateway::logLine, &gateway, say);
    const std::pair<Gateway::Dialect, const std::optional<serial::TcpEndpoint>*> listeners[]{
        {Gateway::Dialect::Rtu, &invocation.listen}, {Gateway::Dialect::ModbusTcp, &invocation.modbusTcp}};
    for (const auto& [dialect, endpoint] : listeners) {
        if (!*endpoint)
            continue;
        QString error;
        if (!gateway.listen(dialect, **endpoint, &error)) {
            say(QStringLiteral("cannot listen on %1: %2").arg((*endpoint)->text(), error));
            return BadArguments;
        }
        say(QStringLiteral("serving %1 to %2 clients on %3%4")
                .arg(invocation.port, DialectName(dialect), gateway.endpointText(dialect),
                     invocation.readOnly ? QStringLiteral(" (read-only)") : QString()));
    }
    core::OnReportSignal(&gateway, [&] { say(CountersText(gateway.counters())); });

    // A lost line is tried again until it opens; meanwhile nobody is served.
    QTimer retry;
    retry.setInterval(LineRetryMs);
    QString lastFailure;
    const auto serveOn = [&] {
        gateway.setLine(line.get());
        QObject::connect(line.get(), &serial::SerialTransport::lineLost, &gateway, [&](const QString& reason) {
            say(QStringLiteral("%1; every client disconnected, trying the port again every %2 s")
                    .arg(reason.isEmpty() ? QStringLiteral("the port went away") : reason)
                    .arg(LineRetryMs / 1000));
            gateway.setLine(nullptr);
            line.release()->deleteLater(); // it is still telling of its loss
            lastFailure.clear();
            retry.start();
        });
    };
    QObject::connect(&retry, &QTimer::timeout, &gateway, [&] {
        QString error;
        line = reopen(&error);
        if (!line) {
            if (error != lastFailure)
                say(QStringLiteral("cannot open %1: %2").arg(invocation.port, error));
            lastFailure = error;
            return;
        }
        retry.stop();
        say(QStringLiteral("%1 is back, serving again").arg(invocation.port));
        serveOn();
    });
    serveOn();

    QEventLoop loop;
    QObject::connect(&stop, &StopRequest::requested, &loop, &QEventLoop::quit);
    if (!stop.isRequested())
        loop.exec();
    say(CountersText(gateway.counters()));
    if (line)
        line->close();
    return Success;
}

} // namespace cli
