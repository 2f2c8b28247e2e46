#include "serial/TcpTransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace serial {

TcpTransport::TcpTransport(QObject* parent)
    : SerialTransport(parent)
    , m_socket(this)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpTransport::deliver);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpTransport::onLost);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpTransport::onLost);
}

TcpTransport::~TcpTransport()
{
    // The socket goes down with this and would report that as a lost line.
    m_socket.disconnect(this);
}

bool TcpTransport::openEndpoint(const TcpEndpoint& endpoint, QString* error)
{
    if (!m_connecting) // else the endpoint being connected to stays, and open() refuses this one
        setEndpoint(endpoint);
    return open(0, LineSettings{}, error);
}

bool TcpTransport::open(int, const LineSettings&, QString* error)
{
    // The wait below handles events, so a second open can arrive while the first is connecting.
    if (m_connecting) {
        if (error)
            *error = QCoreApplication::translate("TcpTransport", "正在连接 %1，请稍候").arg(m_endpoint.text());
        return false;
    }
    close();
    m_connecting = true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState)
            loop.quit();
    });
    m_socket.connectToHost(m_endpoint.host, m_endpoint.port);
    timeout.start(m_connectTimeoutMs);
    if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    m_connecting = false;

    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_open = true;
        return true;
    }
    if (error)
        *error = connectFailure(!timeout.isActive());
    m_socket.abort();
    return false;
}

QString TcpTransport::connectFailure(bool timedOut) const
{
    const QString where = m_endpoint.text();
    if (timedOut)
        return QCoreApplication::translate("TcpTransport", "连接 %1 超时：%2 毫秒内没有建立连接，请检查地址和网络").arg(where).arg(m_connectTimeoutMs);
    switch (m_socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QCoreApplication::translate("TcpTransport", "%1 拒绝了连接：该端口上没有服务在监听").arg(where);
    case QAbstractSocket::HostNotFoundError:
        return QCoreApplication::translate("TcpTransport", "找不到主机 %1，请检查主机名").arg(m_endpoint.host);
    case QAbstractSocket::NetworkError:
        return QCoreApplication::translate("TcpTransport", "无法到达 %1（没有通往该地址的网络路由）：%2").arg(where, m_socket.errorString());
    case QAbstractSocket::UnknownSocketError:
        // No error of the socket's own: close() was called while it connected.
        return QCoreApplication::translate("TcpTransport", "已取消连接 %1").arg(where);
    default:
        return QCoreApplication::translate("TcpTransport", "无法连接 %1：%2").arg(where, m_socket.errorString());
    }
}

void TcpTransport::close()
{
    m_open = false;
    m_socket.abort();
}

void TcpTransport::write(const QByteArray& bytes)
{
    if (m_open)
        m_socket.write(bytes);
}

void TcpTransport::deliver()
{
    if (m_socket.isReadable() && m_socket.bytesAvailable() > 0)
        emit bytesArrived(m_socket.readAll());
}

void TcpTransport::onLost()
{
    if (!m_open)
        return;
    // The far end may have sent its last bytes just before it closed: they still count.
    deliver();
    if (!m_open)
        return;
    m_open = false;
    const QString reason = m_socket.error() == QAbstractSocket::RemoteHostClosedError
                               || m_socket.error() == QAbstractSocket::UnknownSocketError
                               ? QCoreApplication::translate("TcpTransport", "对方关闭了连接")
                               : m_socket.errorString();
    m_socket.abort();
    emit lineLost(QCoreApplication::translate("TcpTransport", "与 %1 的连接已断开（%2）").arg(m_endpoint.text(), reason));
}

} // namespace serial
