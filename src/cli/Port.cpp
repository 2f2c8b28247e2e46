#include "cli/Port.h"

#include <QDir>
#include <QRegularExpression>

namespace cli {

std::optional<int> PortNumberOf(const QString& port)
{
    static const QRegularExpression number(QStringLiteral("^(?:COM)?([0-9]{1,3})$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = number.match(port);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

std::unique_ptr<serial::SerialPortTransport> OpenPort(const QString& port, const QString& appFolder, int baudRate,
                                                      QString* error)
{
    const serial::LineSettings settings{baudRate};
    const std::optional<int> number = PortNumberOf(port);
    // A device path needs no port map: none is read or proposed for it.
    auto line = std::make_unique<serial::SerialPortTransport>(
        number ? QDir(appFolder).filePath(QStringLiteral("ports.map")) : QString());
    const bool opened = number ? line->open(*number, settings, error) : line->openDevice(port, settings, error);
    if (!opened)
        return nullptr;
    return line;
}

} // namespace cli
