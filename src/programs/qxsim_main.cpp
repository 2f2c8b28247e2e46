// qxsim: the simulated acquisition module on a pseudo-terminal or a real serial port, for trying the tool
// (or any MODBUS client) without hardware. The first line on stdout is the device to open.

#include "core/TerminationSignals.h"
#include "sim/ModuleLink.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimulatedModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSerialPort>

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

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated temperature acquisition module. Serves a new pseudo-terminal (or --port) and prints the "
        "device to open on the first line of stdout. SIGTERM or Ctrl+C ends it.\n"
        "Faults: no-answer, late:MS, truncate:N, bad-crc, stray:N, exception:CODE, slow:MS."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Serve this serial port instead of a pseudo-terminal."),
                                        QStringLiteral("path"));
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
    parser.addOptions({portOption, baudOption, stateOption, turnaroundOption, faultOption, onceOption});
    parser.process(app);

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

    // Modules on one line all hear every request; each answers its own address.
    std::vector<std::unique_ptr<sim::SimulatedModule>> modules;
    std::vector<std::unique_ptr<sim::ModuleLink>> links;
    for (const sim::ModuleState& state : states) {
        modules.push_back(std::make_unique<sim::SimulatedModule>(state));
        modules.back()->setBaudRate(baud);
        modules.back()->setFault(fault);
        links.push_back(std::make_unique<sim::ModuleLink>(*modules.back()));
    }
    auto receive = [&links](const QByteArray& bytes) {
        for (const auto& link : links)
            link->receive(bytes);
    };

    QSerialPort port;
    sim::PseudoTerminal pty;
    QString device;
    if (parser.isSet(portOption)) {
        port.setPortName(parser.value(portOption));
        port.setBaudRate(baud);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        if (!port.open(QIODevice::ReadWrite))
            return Fail(QStringLiteral("%1: %2").arg(port.portName(), port.errorString()));
        QObject::connect(&port, &QSerialPort::readyRead, &app, [&] { receive(port.readAll()); });
        for (const auto& link : links)
            QObject::connect(link.get(), &sim::ModuleLink::bytesDue, &port,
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
        QObject::connect(&pty, &sim::PseudoTerminal::bytesArrived, &app, receive);
        for (const auto& link : links)
            QObject::connect(link.get(), &sim::ModuleLink::bytesDue, &pty, &sim::PseudoTerminal::write);
        device = pty.devicePath();
    }
    if (!OnTerminationSignals(&app, [&app] { app.quit(); }))
        return Fail(QStringLiteral("cannot catch SIGTERM and SIGINT"));

    std::printf("%s\n", qPrintable(device));
    std::fflush(stdout);
    for (const auto& module : modules)
        std::fprintf(stderr, "qxsim: module at address %d on %s, %d bit/s, turnaround %d ms\n", module->state().address,
                     qPrintable(device), baud, module->state().turnaroundMs);
    return app.exec();
}
