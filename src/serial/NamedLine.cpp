#include "serial/NamedLine.h"

#include "serial/PortMap.h"
#include "serial/PortTransport.h"

#include <QRegularExpression>

namespace serial {

std::optional<int> PortNumberOf(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString LineNameProblem(const QString& text)
{
    if (NamesTcpEndpoint(text)) {
        const EndpointFault fault = ParseTcpEndpoint(text).fault;
        return fault == EndpointFault::None ? QString() : EndpointFaultText(fault, Wording::English);
    }
    if (const auto number = PortNumberOf(text); number && (*number < FirstPortNumber || *number > LastPortNumber))
        return QStringLiteral("port numbers run from %1 to %2").arg(FirstPortNumber).arg(LastPortNumber);
    return {};
}

std::unique_ptr<SerialTransport> OpenNamedLine(const QString& text, const LineOptions& options, QString* error)
{
    if (const QString problem = LineNameProblem(text); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return nullptr;
    }
    if (NamesTcpEndpoint(text)) {
        auto line = std::make_unique<TcpTransport>();
        line->setConnectTimeout(options.connectTimeoutMs);
        if (!line->openEndpoint(*ParseTcpEndpoint(text).endpoint, error))
            return nullptr;
        return line;
    }
    if (const auto number = PortNumberOf(text)) {
        auto line = std::make_unique<PortTransport>(options.portMapPath);
        line->tcp().setConnectTimeout(options.connectTimeoutMs);
        if (!line->open(*number, options.settings, error))
            return nullptr;
        return line;
    }
    // A device path needs no port map: none is read or proposed for it.
    auto line = std::make_unique<SerialPortTransport>();
    if (!line->openDevice(text, options.settings, error))
        return nullptr;
    return line;
}

} // namespace serial
