// qxsim: the simulated acquisition module on a pseudo-terminal, a real serial port or a TCP port, for
// trying the tool (or any MODBUS client) without hardware. The first line on stdout is what to open.

#include "core/BuildInfo.h"
#include "core/Language.h"
#include "core/TerminationSignals.h"
#include "sim/ModuleLink.h"
#include "sim/ModuleServer.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimulatedModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSerialPort>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "qxsim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qxsim"));
    const std::unique_ptr<QTranslator> translator = core::LoadCompanionTranslator();
    if (translator)
        QCoreApplication::installTranslator(translator.get());
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated temperature acquisition module. Serves a new pseudo-terminal (or --port, or --listen) and "
        "prints the device or endpoint to open on the first line of stdout. SIGTERM or Ctrl+C ends it.\n"
        "Faults: no-answer, late:MS, truncate:N, bad-crc, stray:N, exception:CODE, slow:MS, table-locked."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Serve this serial port instead of a pseudo-terminal."),
                                        QStringLiteral("path"));
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Serve TCP clients at this endpoint, one at a time, as a serial device server would "
                       "(tcp://127.0.0.1:5020; port 0 takes a free one)."),
        QStringLiteral("endpoint"));
    const QCommandLineOption baudOption(QStringLiteral("baud"), QStringLiteral("Line speed in bit/s (default 9600)."),
                                        QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption stateOption(
        QStringLiteral("state"),
        QStringLiteral("Start from this state file (docs/simulator.md). Given again, another module on the same "
                       "line, at the address its file gives."),
        QStringLiteral("file"));
    const QCommandLineOption turnaroundOption(
        QStringLiteral("turnaround"), QStringLiteral("Milliseconds before each answer (overrides the state file)."),
        QStringLiteral("ms"));
    const QCommandLineOption faultOption(QStringLiteral("fault"), QStringLiteral("Misbehave on every answer."),
                                         QStringLiteral("fault"));
    const QCommandLineOption onceOption(QStringLiteral("fault-once"),
                                        QStringLiteral("Misbehave on the first answer only."));
    const QCommandLineOption tapOption(
        QStringLiteral("tap"),
        QStringLiteral("Also make a second pseudo-terminal that carries everything on the line, requests and answers, "
                       "as a listener on the bus hears it (qxcli sniff); its device is the second line of stdout."));
    parser.addOptions({portOption, listenOption, baudOption, stateOption, turnaroundOption, faultOption, onceOption, tapOption});
    parser.process(app);

    if (parser.isSet(portOption) && parser.isSet(listenOption))
        return Fail(QStringLiteral("--port and --listen exclude each other"));
    std::optional<serial::TcpEndpoint> listenAt;
    if (parser.isSet(listenOption)) {
        const QString text = parser.value(listenOption);
        const serial::ParsedEndpoint parsed = serial::ParseTcpEndpoint(text, serial::PortZero::AnyFreePort);
        if (!parsed.endpoint)
            return Fail(QStringLiteral("--listen %1: %2").arg(text, serial::EndpointFaultText(parsed.fault, serial::Wording::English)));
        listenAt = parsed.endpoint;
    }

    bool ok = false;
    const int baud = parser.value(baudOption).toInt(&ok);
    if (!ok || baud < 50 || baud > 4'000'000)
        return Fail(QStringLiteral("--baud needs a line speed from 50 to 4000000"));

    std::string error;
    std::vector<sim::ModuleState> states;
    for (const QString& file : parser.values(stateOption)) {
        std::optional<sim::ModuleState> state = sim::LoadStateFile(file.toStdString(), &error);
        if (!state)
            return Fail(QString::fromStdString(error));
        if (std::ranges::any_of(states, [&](const sim::ModuleState& s) { return s.address == state->address; }))
            return Fail(QStringLiteral("%1: address %2 is already a module on the line").arg(file).arg(state->address));
        states.push_back(*state);
    }
    if (states.empty())
        states.push_back(sim::DefaultState());
    if (parser.isSet(turnaroundOption)) {
        const int ms = parser.value(turnaroundOption).toInt(&ok);
        if (!ok || ms < 0 || ms > 10000)
            return Fail(QStringLiteral("--turnaround needs milliseconds from 0 to 10000"));
        for (sim::ModuleState& state : states)
            state.turnaroundMs = ms;
    }
    sim::Fault fault;
    if (parser.isSet(faultOption) && !sim::ParseFault(parser.value(faultOption).toStdString(), &fault, &error))
        return Fail(QString::fromStdString(error));
    if (parser.isSet(onceOption) && !parser.isSet(faultOption))
        return Fail(QStringLiteral("--fault-once needs --fault"));
    fault.persistent = !parser.isSet(onceOption);

    std::vector<std::unique_ptr<sim::SimulatedModule>> modules;
    std::vector<sim::SimulatedModule*> onTheLine;
    for (const sim::ModuleState& state : states) {
        modules.push_back(std::make_unique<sim::SimulatedModule>(state));
        modules.back()->setBaudRate(baud);
        modules.back()->setFault(fault);
        onTheLine.push_back(modules.back().get());
    }
    sim::ModuleLink link(onTheLine);

    QSerialPort port;
    sim::PseudoTerminal pty;
    sim::ModuleServer server(link);
    QString device;
    if (listenAt) {
        QString message;
        if (!server.listen(*listenAt, &message))
            return Fail(message);
        QObject::connect(&server, &sim::ModuleServer::clientArrived, [](const QString& peer) {
            std::fprintf(stderr, "qxsim: serving %s\n", qPrintable(peer));
        });
        QObject::connect(&server, &sim::ModuleServer::clientLeft, [](const QString& peer) {
            std::fprintf(stderr, "qxsim: %s left\n", qPrintable(peer));
        });
        device = server.endpoint().text();
    } else if (parser.isSet(portOption)) {
        port.setPortName(parser.value(portOption));
        port.setBaudRate(baud);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        if (!port.open(QIODevice::ReadWrite))
            return Fail(QStringLiteral("%1: %2").arg(port.portName(), port.errorString()));
        QObject::connect(&port, &QSerialPort::readyRead, &link, [&] { link.receive(port.readAll()); });
        QObject::connect(&link, &sim::ModuleLink::bytesDue, &port,
                         [&](const QByteArray& bytes) { port.write(bytes); });
        QObject::connect(&port, &QSerialPort::errorOccurred, &app, [&](QSerialPort::SerialPortError code) {
            if (code == QSerialPort::ResourceError) {
                std::fprintf(stderr, "qxsim: %s\n", qPrintable(port.errorString()));
                app.exit(1);
            }
        });
        device = port.portName();
    } else {
        QString message;
        if (!pty.open(&message))
            return Fail(message);
        QObject::connect(&pty, &sim::PseudoTerminal::bytesArrived, &link,
                         [&](const QByteArray& bytes) { link.receive(bytes); });
        QObject::connect(&link, &sim::ModuleLink::bytesDue, &pty, &sim::PseudoTerminal::write);
        device = pty.devicePath();
    }
    sim::PseudoTerminal tap;
    if (parser.isSet(tapOption)) {
        QString message;
        if (!tap.open(&message))
            return Fail(message);
        QObject::connect(&link, &sim::ModuleLink::bytesHeard, &tap, &sim::PseudoTerminal::write);
        QObject::connect(&link, &sim::ModuleLink::bytesDue, &tap, &sim::PseudoTerminal::write);
    }
    if (!core::OnTerminationSignals(&app, [&app] { app.quit(); }))
        return Fail(QStringLiteral("cannot catch SIGTERM and SIGINT"));

    std::printf("%s\n", qPrintable(device));
    if (parser.isSet(tapOption))
        std::printf("%s\n", qPrintable(tap.devicePath()));
    std::fflush(stdout);
    for (const auto& module : modules)
        std::fprintf(stderr, "qxsim: module at address %d on %s, %d bit/s, turnaround %d ms\n", module->state().address,
                     qPrintable(device), baud, module->state().turnaroundMs);
    return app.exec();
}
