#include "device/AddressCommands.h"

#include "link/RequestSequence.h"
#include "ui/MainWindow.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr std::uint8_t WildcardAddress = 250;
constexpr std::uint8_t ReadAddressFunction = 0x25;
constexpr std::uint8_t ChangeAddressFunction = 0x06;
// Both answers are handled as soon as six bytes are in: enough for bytes 1 and 3.
constexpr int AddressThreshold = 6;
} // namespace

AddressCommands::AddressCommands(MainWindow& window, serial::ReceivePath& receive)
    : m_window(window)
{
    connect(window.cmdReadAdd, &QPushButton::clicked, this, &AddressCommands::ReadAddress);
    connect(window.cmdChangeID, &QPushButton::clicked, this, &AddressCommands::ChangeAddress);
    receive.setHandler(PendingKinds::ReadAddress, [this](const serial::Bytes& answer) {
        TakeAddress(answer, ReadAddressFunction);
        return serial::ReplyOutcome::Done;
    });
    receive.setHandler(PendingKinds::ChangeAddress, [this](const serial::Bytes& answer) {
        TakeAddress(answer, ChangeAddressFunction);
        return serial::ReplyOutcome::Done;
    });
}

void AddressCommands::ReadAddress()
{
    serial::Request request;
    request.pendingKind = PendingKinds::ReadAddress;
    request.header = {WildcardAddress, ReadAddressFunction, 0x02, 0x00, 0x00, 0x01};
    request.channelCheck = true;
    request.receiveThreshold = AddressThreshold;
    serial::SendRequest(m_window, request);
}

void AddressCommands::ChangeAddress()
{
    const auto present = serial::ByteFromBox(m_window, m_window.txtSetID[0], serial::Rounding::IntegerPart);
    if (!present)
        return;
    const auto next = serial::ByteFromBox(m_window, m_window.txtSetID[1], serial::Rounding::IntegerPart);
    if (!next)
        return;

    serial::Request request;
    request.pendingKind = PendingKinds::ChangeAddress;
    request.header = {*present, ChangeAddressFunction, 0x0B, 0x00, 0x00, *next};
    request.channelCheck = true;
    request.receiveThreshold = AddressThreshold;
    serial::SendRequest(m_window, request);
}

void AddressCommands::TakeAddress(const serial::Bytes& answer, std::uint8_t function)
{
    if (answer.size() < 4 || answer[1] != function)
        return;
    const QString address = QString::number(answer[3]);
    for (QLineEdit* box : {m_window.txtCurrentAdd, m_window.txtStationID, m_window.txtObjStationID, m_window.txtSta})
        box->setText(address);
}
