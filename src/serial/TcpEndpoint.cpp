#include "serial/TcpEndpoint.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <algorithm>

namespace serial {

namespace {

const QLatin1String Scheme("tcp://");

ParsedEndpoint Fault(EndpointFault fault)
{
    return {std::nullopt, fault};
}

bool IsHostName(const QString& host)
{
    // Letters, digits, '-' and '_' in dot-separated labels; dotted IPv4 addresses fit too.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*\\.?$"));
    return name.match(host).hasMatch();
}

} // namespace

QString TcpEndpoint::text() const
{
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return Scheme + shownHost + QLatin1Char(':') + QString::number(port);
}

bool NamesTcpEndpoint(const QString& text)
{
    return text.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive);
}

ParsedEndpoint ParseTcpEndpoint(const QString& text, PortZero zero)
{
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return Fault(EndpointFault::Spaces);
    if (!text.startsWith(Scheme, Qt::CaseInsensitive))
        return Fault(EndpointFault::NotTcp);
    const QString rest = text.mid(Scheme.size());

    TcpEndpoint endpoint;
    QString afterHost;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return Fault(EndpointFault::BadHost);
        endpoint.host = rest.mid(1, close - 1);
        if (QHostAddress(endpoint.host).protocol() != QAbstractSocket::IPv6Protocol)
            return Fault(EndpointFault::BadHost);
        afterHost = rest.mid(close + 1);
    } else {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        endpoint.host = rest.left(colon);
        afterHost = colon < 0 ? QString() : rest.mid(colon);
        if (endpoint.host.isEmpty())
            return Fault(EndpointFault::NoHost);
        // A second colon: an IPv6 address without its brackets.
        if (!IsHostName(endpoint.host) || afterHost.count(QLatin1Char(':')) > 1)
            return Fault(EndpointFault::BadHost);
    }

    if (afterHost.isEmpty() || afterHost == QLatin1String(":"))
        return Fault(EndpointFault::NoPort);
    static const QRegularExpression portForm(QStringLiteral("^:([0-9]{1,5})$"));
    const QRegularExpressionMatch port = portForm.match(afterHost);
    const int number = port.hasMatch() ? port.captured(1).toInt() : -1;
    const int lowest = zero == PortZero::AnyFreePort ? 0 : 1;
    if (number < lowest || number > 65535)
        return Fault(EndpointFault::BadPort);
    endpoint.port = static_cast<quint16>(number);
    return {endpoint, EndpointFault::None};
}

QString EndpointFaultText(EndpointFault fault, Wording wording)
{
    const bool chinese = wording == Wording::Chinese;
    switch (fault) {
    case EndpointFault::None:
        return {};
    case EndpointFault::Spaces:
        return chinese ? QCoreApplication::translate("TcpEndpoint", "网络地址中不能有空格") : QStringLiteral("no spaces are allowed in it");
    case EndpointFault::NotTcp:
        return chinese ? QCoreApplication::translate("TcpEndpoint", "网络地址应写成 tcp://主机:端口") : QStringLiteral("write it as tcp://host:port");
    case EndpointFault::NoHost:
        return chinese ? QCoreApplication::translate("TcpEndpoint", "tcp:// 后面缺少主机名或 IP 地址") : QStringLiteral("tcp:// needs a host name or IP address");
    case EndpointFault::BadHost:
        return chinese ? QCoreApplication::translate("TcpEndpoint", "主机应为主机名、IPv4 地址或方括号中的 IPv6 地址（如 tcp://[fe80::1]:4001）")
                       : QStringLiteral("the host must be a host name, an IPv4 address or an IPv6 address in brackets "
                                        "(tcp://[fe80::1]:4001)");
    case EndpointFault::NoPort:
        return chinese ? QCoreApplication::translate("TcpEndpoint", "缺少端口号（tcp://主机:端口）") : QStringLiteral("the port number is missing (tcp://host:port)");
    case EndpointFault::BadPort:
        return chinese ? QCoreApplication::translate("TcpEndpoint", "端口号应为 1 至 65535 的整数") : QStringLiteral("the port must be a whole number from 1 to 65535");
    }
    return {};
}

} // namespace serial
