#include "handlers/Measurement.h"

#include "handlers/BoxText.h"
#include "handlers/ReceivePath.h"
#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"
#include "serial/AnswerWait.h"
#include "serial/PauseMs.h"
#include "serial/Protocol.h"
#include "measure/Decoding.h"
#include "monitor/FrameMeaning.h"
#include "ui/Dialogs.h"
#include "ui/StatusLamps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>
#include <array>

namespace handlers {

namespace {

// The least each read waits for its answer; a long answer at a slow speed is given its time on the
// wire on top (serial::AnswerWaitMs).
constexpr int SingleChannelFloorMs = 200;
constexpr int AllChannelFloorMs = 300;

// The bytes of the panel boxes under one rounding rule; nothing once a box is refused (with its message).
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> BytesFromBoxes(WindowContext& window, const std::array<const QLineEdit*, N>& boxes,
                                                          Rounding rounding)
{
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto byte = ByteFromBox(window, boxes[i], rounding);
        if (!byte)
            return std::nullopt;
        bytes[i] = *byte;
    }
    return bytes;
}

} // namespace

Measurement::Measurement(WindowContext& window, ReceivePath& receive)
    : m_window(window)
{
    connect(window.view.comDoOnce, &QPushButton::clicked, this, &Measurement::ReadOnce);
    connect(window.view.cmdOnceDo1, &QPushButton::clicked, this, &Measurement::ReadAllChannels);
    connect(window.view.cmdOneM, &QPushButton::clicked, this, &Measurement::StartSingleCycle);
    connect(window.view.cmdStopOnce, &QPushButton::clicked, this, &Measurement::StopSingleCycle);
    connect(window.view.CmdReadDataCircle, &QPushButton::clicked, this, &Measurement::StartAllCycle);
    connect(window.view.cmdStopCircle, &QPushButton::clicked, this, &Measurement::StopAllCycle);
    connect(window.view.Timer2, &ui::FormTimer::Timer, this, &Measurement::SingleChannelTick);
    connect(window.view.Timer7, &ui::FormTimer::Timer, this, &Measurement::AllChannelTick);
    // A lost line (an adapter pulled out, a device server gone) ends both cycles: their next reads
    // would only clear the status box that says why.
    connect(window.MSComm1, &serial::SerialControl::LineLost, this, [this] {
        StopSingleCycle();
        StopAllCycle();
    });

    receive.setHandler(
        PendingKinds::Measurement,
        [this](const serial::Bytes& answer) {
            // The group is the channel box as it reads now, not the channel that was asked for. A text
            // that names no byte names no group: the answer is still echoed.
            const auto group = ByteRounded(m_window.view.txtChannel->text());
            m_answerCame = true;
            DoData(answer, group.value_or(0), m_window.state.SensorsPerChannel);
            return ReplyOutcome::Done;
        },
        [this](const QString&) { m_answerCame = true; }); // the receive path has said what was wrong
}

void Measurement::hold(HeldClick click)
{
    if (std::find(m_held.begin(), m_held.end(), click) == m_held.end())
        m_held.push_back(click);
}

void Measurement::endRead()
{
    m_reading = false;
    while (!m_reading && !m_held.empty()) {
        const HeldClick click = m_held.front();
        m_held.erase(m_held.begin());
        if (click == HeldClick::ReadOnce)
            ReadOnce();
        else
            ReadAllChannels();
    }
    while (!m_reading && !m_waiting.empty()) {
        const std::function<void()> request = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        request();
    }
}

void Measurement::whenLineFree(std::function<void()> request)
{
    if (m_reading)
        m_waiting.push_back(std::move(request));
    else
        request();
}

bool Measurement::fillRequestFields()
{
    WindowContext& w = m_window;
    const auto bytes = BytesFromBoxes<5>(w, {w.view.txtStationID, w.view.txtFunID, w.view.txtStartID, w.view.txtDataLength, w.view.txtChannel},
                                         Rounding::IntegerPart);
    if (!bytes) {
        // A cycle would only repeat the same refusal every interval.
        w.view.Timer2->setEnabled(false);
        return false;
    }
    AppState& state = w.state;
    state.RequestStation = (*bytes)[0];
    state.RequestFunction = (*bytes)[1];
    state.RequestStart = (*bytes)[2];
    state.RequestLength = (*bytes)[3];
    state.RequestChannel = (*bytes)[4];
    return true;
}

void Measurement::ReadModule(std::uint8_t station, std::uint8_t function, std::uint8_t start, std::uint8_t length,
                             std::uint8_t channel)
{
    AppState& state = m_window.state;
    serial::SerialControl& comm = *m_window.MSComm1;

    state.CommandText.clear();
    m_window.view.txtState->clear();
    m_window.view.txtCommand->clear();
    if (!comm.PortOpen()) {
        ShowPortNotOpen(m_window);
        return;
    }
    ui::BringToFront(m_window.view.ImgYellow);

    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setRThreshold(0);

    const serial::Request request = serial::MeasurementRequest(station, function, channel, start, length);
    const serial::Bytes& frame = request.frame;
    state.CrcBytes = {frame[6], frame[7]};
    state.ExpectedLength = measure::AnswerLength(length);
    comm.setRThreshold(state.ExpectedLength);
    state.PendingKind = PendingKinds::Measurement;
    state.AwaitedAnswer = request.answer;
    m_decoded = false;
    m_answerCame = false;
    comm.Output(frame);
    m_window.view.txtState->setPlainText(WaitingText());
    state.CommandText = QString::fromLatin1(serial::CommandText(frame));
    m_window.view.txtCommand->setText(state.CommandText);

    // The receive path decodes an answer complete within the wait. What is left then is the start of
    // an answer too late to use: said, and dropped, so its rest never reaches the threshold.
    const int waitMs = serial::AnswerWaitMs(frame.size(), request.answer.length, comm.baudRate(), SingleChannelFloorMs);
    serial::PauseMs(waitMs);
    if (!m_answerCame && comm.PortOpen()) {
        comm.setInputLen(0);
        reportMissing(station, waitMs, comm.Input());
    }
    comm.setInBufferCount(0);
    reportUnanswered(station, channel, length);
}

QString Measurement::reportMissing(std::uint8_t address, int waitMs, const serial::Bytes& received)
{
    QTextEdit* status = m_window.view.txtState;
    if (received.empty()) {
        const QString why = serial::NoAnswerText(address, waitMs);
        status->setPlainText(why);
        emit answerMissing(waitMs);
        return why;
    }
    const serial::AnswerShape& shape = m_window.state.AwaitedAnswer;
    QString why;
    if (const serial::AnswerSearch found = serial::FindAnswer(shape, received); found.kind == serial::AnswerSearch::Kind::Exception)
        why = monitor::ExceptionText(received[found.offset + 2]); // the module refused the request
    else if (const serial::AnswerFault fault = serial::DiagnoseAnswer(shape, received); fault == serial::AnswerFault::TooShort)
        why = serial::IncompleteAnswerText(received.size(), shape.length);
    else
        why = FaultText(fault);
    status->setPlainText(QString::fromLatin1(serial::EchoText(received)) + QLatin1Char('\n') + why);
    return why;
}

void Measurement::reportUnanswered(int address, int group, int requested)
{
    const int count = std::min(requested, int(m_window.state.SensorsPerChannel));
    if (!m_decoded && group >= 1 && group <= 10 && count > 0)
        emit groupUnanswered(address, group, count);
}

void Measurement::ReadOnce()
{
    if (m_reading) {
        hold(HeldClick::ReadOnce);
        return;
    }
    ReadScope scope(*this);
    m_window.view.Timer7->setEnabled(false);
    if (!fillRequestFields())
        return;
    const AppState& state = m_window.state;
    PaintGroupAwaited(m_window, state.RequestChannel, true);
    ReadModule(state.RequestStation, state.RequestFunction, state.RequestStart, state.RequestLength,
               state.RequestChannel);
}

void Measurement::ReadAllChannels()
{
    if (m_reading) {
        hold(HeldClick::ReadAllChannels);
        return;
    }
    readAllChannels();
}

void Measurement::AllChannelTick()
{
    if (!m_reading)
        readAllChannels();
}

void Measurement::readAllChannels()
{
    ReadScope scope(*this);
    WindowContext& w = m_window;
    AppState& state = w.state;
    serial::SerialControl& comm = *w.MSComm1;

    state.CommandText.clear();
    w.view.txtCommand->clear();
    w.view.txtState->clear();
    w.view.Timer2->setEnabled(false);
    if (!comm.PortOpen()) {
        ShowPortNotOpen(w);
        return;
    }

    // No receive events for the whole run: each channel's answer is taken here after the wait.
    comm.setInBufferCount(0);
    comm.setInputLen(0);
    comm.setRThreshold(0);

    int c = 1;
    for (; c <= state.ChannelCount; ++c) {
        // The line was lost during the run: the status box keeps its reason.
        if (!comm.PortOpen())
            return;
        state.RequestChannel = static_cast<std::uint8_t>(c);
        // Read for each channel: the boxes may be edited while the run waits.
        const auto bytes = BytesFromBoxes<4>(w, {w.view.txtStationID, w.view.txtFunID, w.view.txtStartID, w.view.txtDataLength},
                                             Rounding::HalfEven);
        if (!bytes) {
            w.view.Timer7->setEnabled(false);
            return;
        }
        const auto [station, function, start, length] = *bytes;

        w.view.txtChannel->setText(QString::number(c));
        state.CommandText.clear();
        PaintGroupAwaited(w, c, true);
        ui::BringToFront(w.view.ImgYellow);

        const serial::Request request = serial::MeasurementRequest(station, function, state.RequestChannel, start, length);
        const serial::Bytes& frame = request.frame;
        state.CrcBytes = {frame[6], frame[7]};
        state.AwaitedAnswer = request.answer;
        state.ExpectedLength = measure::AnswerLength(length);
        // Whatever has come in since the previous channel's take is the late rest of that channel's
        // answer: let it in and drop it, so that it is never decoded into this channel's group.
        serial::PauseMs(0);
        if (!comm.PortOpen())
            return; // the line was lost; its message stays
        comm.setInBufferCount(0);
        m_decoded = false;
        comm.Output(frame);
        w.view.txtState->setPlainText(WaitingText());
        state.CommandText = QString::fromLatin1(serial::CommandText(frame));
        w.view.txtCommand->setText(state.CommandText);

        const int waitMs = serial::AnswerWaitMs(frame.size(), request.answer.length, comm.baudRate(), AllChannelFloorMs);
        serial::PauseMs(waitMs);
        if (!comm.PortOpen())
            return;
        comm.setInputLen(0);
        // All that came in the wait must be this channel's answer and no more: nothing or the start of
        // one is said as such; the tail of an earlier one before it, or anything else, is refused. Its
        // group stays red.
        const serial::Bytes answer = comm.Input();
        if (answer.size() < request.answer.length)
            reportMissing(station, waitMs, answer);
        else if (!RefuseBadAnswer(w, answer))
            DoData(answer, c, state.SensorsPerChannel);
        reportUnanswered(station, c, length);
    }
    state.RequestChannel = static_cast<std::uint8_t>(c);
}

void Measurement::DoData(const serial::Bytes& answer, int group, int count)
{
    if (answer.size() < measure::MinimumAnswerSize)
        return;
    // The receive path has usually shown this echo already; laying it out again would be wasted time.
    const QString echo = QString::fromLatin1(serial::EchoText(answer));
    if (m_window.view.txtState->toPlainText() != echo)
        m_window.view.txtState->setPlainText(echo);
    const std::vector<QString> texts = measure::DecodeValues(answer, count);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        ui::GridItem* box = m_window.view.grid.box(group, static_cast<int>(k));
        if (!box)
            break; // no such group, or no more boxes in it
        box->setText(texts[k]);
        box->setForeColor(Qt::black);
    }
    if (group >= 1 && group <= 10 && !texts.empty()) {
        std::vector<std::uint16_t> raw(texts.size());
        for (std::size_t k = 0; k < raw.size(); ++k)
            raw[k] = serial::RegisterAt(answer, k);
        m_decoded = true;
        emit groupDecoded(answer[0], group, raw);
    }
}

std::optional<int> Measurement::intervalFromBox(QLineEdit* box)
{
    const auto interval = RoundedOfText(box->text());
    if (interval && *interval >= 0 && *interval <= 65535)
        return static_cast<int>(*interval);
    ui::ShowAppMessage(m_window.dialogs, tr("“%1”中的“%2”不是 0 到 65535 之间的毫秒数，循环未启动。")
                                         .arg(box->accessibleName(), box->text()));
    return std::nullopt;
}

void Measurement::StartSingleCycle()
{
    const auto interval = intervalFromBox(m_window.view.txtTimerSet[0]);
    if (!interval)
        return;
    m_window.view.lblCounter->setText(QStringLiteral("1"));
    m_window.view.Timer7->setEnabled(false);
    m_window.view.Timer2->setInterval(*interval);
    m_window.view.Timer2->setEnabled(true);
}

void Measurement::StopSingleCycle()
{
    m_window.view.Timer2->setEnabled(false);
}

void Measurement::StartAllCycle()
{
    const auto interval = intervalFromBox(m_window.view.txtTimerSet[1]);
    if (!interval)
        return;
    m_window.view.Timer2->setEnabled(false);
    m_window.view.Timer7->setInterval(*interval);
    m_window.view.Timer7->setEnabled(true);
}

void Measurement::StopAllCycle()
{
    // Timer7 stays enabled with nothing to count; the next start gives it an interval again.
    m_window.view.Timer7->setInterval(0);
}

void Measurement::SingleChannelTick()
{
    if (m_reading)
        return;
    ReadScope scope(*this);
    if (!fillRequestFields())
        return;
    if (m_window.view.lblCounter->text().toLongLong() > 65535)
        m_window.view.lblCounter->setText(QStringLiteral("0"));
    const AppState& state = m_window.state;
    if (!state.PortOpened)
        return;
    m_window.view.lblCounter->setText(QString::number(m_window.view.lblCounter->text().toLongLong() + 1));
    ReadModule(state.RequestStation, state.RequestFunction, state.RequestStart, state.RequestLength,
               state.RequestChannel);
}

} // namespace handlers
