#pragma once
// The HTTP endpoint Prometheus scrapes: GET /metrics answers with what `render` makes at that moment,
// every other path with 404. Runs in the thread that makes it.
//
// A client gets no more of the monitor than one request's worth: a request may bring at most
// MaxRequestBytes of request line and headers and no body (one that does is refused and closed), a
// connection has at most one answer outstanding (a request that comes while the last answer is not
// yet taken closes it), and a connection that does not bring a whole request and take its answer
// within IdleMs of its start, of its request or of its last answer is closed at once, whatever is
// left unwritten. So idle, dawdling, flooding and never-reading clients do not pile up.

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QObject>

#include <functional>

namespace fleet {

class MetricsServer : public QObject {
    Q_OBJECT
public:
    static constexpr int IdleMs = 5000;
    // A scrape's request line and headers are a few hundred bytes.
    static constexpr qsizetype MaxRequestBytes = 16 * 1024;

    explicit MetricsServer(std::function<QByteArray()> render, QObject* parent = nullptr);

    // False, and why (the address is taken, not on this computer ...).
    bool listen(const QHostAddress& address, quint16 port, QString* error);

private:
    std::function<QByteArray()> m_render;
    QHttpServer m_http;
};

} // namespace fleet
