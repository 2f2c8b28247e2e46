#include "handlers/AddressCommands.h"

#include "handlers/RequestSequence.h"
#include "handlers/WindowContext.h"

#include <QLineEdit>
#include <QPushButton>

namespace handlers {

namespace {
// Both answers are handled once all seven bytes are in, so that the checksum can be checked.
constexpr int AddressAnswerLength = 7;
} // namespace

AddressCommands::AddressCommands(WindowContext& window, ReceivePath& receive)
    : m_window(window)
{
    connect(window.view.cmdReadAdd, &QPushButton::clicked, this, &AddressCommands::ReadAddress);
    connect(window.view.cmdChangeID, &QPushButton::clicked, this, &AddressCommands::ChangeAddress);
    receive.setHandler(PendingKinds::ReadAddress, [this](const serial::Bytes& answer) {
        TakeAddress(answer, serial::ReadAddressFunction);
        return ReplyOutcome::Done;
    });
    receive.setHandler(PendingKinds::ChangeAddress, [this](const serial::Bytes& answer) {
        TakeAddress(answer, serial::SettingFunction);
        return ReplyOutcome::Done;
    });
}

void AddressCommands::ReadAddress()
{
    Command command;
    command.pendingKind = PendingKinds::ReadAddress;
    command.request = serial::ReadAddressRequest();
    command.channelCheck = true;
    command.answerLength = AddressAnswerLength;
    SendRequest(m_window, command);
}

void AddressCommands::ChangeAddress()
{
    const auto present = ByteFromBox(m_window, m_window.view.txtSetID[0], Rounding::IntegerPart);
    if (!present)
        return;
    const auto next = ByteFromBox(m_window, m_window.view.txtSetID[1], Rounding::IntegerPart);
    if (!next)
        return;

    Command command;
    command.pendingKind = PendingKinds::ChangeAddress;
    command.request = serial::ChangeAddressRequest(*present, *next);
    command.channelCheck = true;
    command.answerLength = AddressAnswerLength;
    SendRequest(m_window, command);
}

void AddressCommands::TakeAddress(const serial::Bytes& answer, std::uint8_t function)
{
    if (answer.size() < 4 || answer[1] != function)
        return;
    const QString address = QString::number(answer[3]);
    for (QLineEdit* box : {m_window.view.txtCurrentAdd, m_window.view.txtStationID, m_window.view.txtObjStationID, m_window.view.txtSta})
        box->setText(address);
}

} // namespace handlers
