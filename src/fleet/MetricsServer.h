#pragma once
// The HTTP endpoint Prometheus scrapes: GET /metrics answers with what `render` makes at that moment,
// every other path with 404. Runs in the thread that makes it. A connection that brings no whole
// request within IdleMs of its start or of its last answer is closed, so that idle or dawdling
// clients do not pile up.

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

    explicit MetricsServer(std::function<QByteArray()> render, QObject* parent = nullptr);

    // False, and why (the address is taken, not on this computer ...).
    bool listen(const QHostAddress& address, quint16 port, QString* error);

private:
    std::function<QByteArray()> m_render;
    QHttpServer m_http;
};

} // namespace fleet
