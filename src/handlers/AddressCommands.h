#pragma once
// The address panel: read the attached module's bus address through the wildcard address 250,
// and give a module a new address. Either answer is copied into the address boxes of the panels
// whose commands go to that module next.

#include "handlers/ReceivePath.h"
#include "serial/Frame.h"

#include <QObject>
#include <cstdint>

namespace handlers {

struct WindowContext;

class AddressCommands : public QObject {
    Q_OBJECT
public:
    // Registers its response handling with the receive path, which the window's handlers build first.
    AddressCommands(WindowContext& window, ReceivePath& receive);

    void ReadAddress();   // Click of cmdReadAdd
    void ChangeAddress(); // Click of cmdChangeID

private:
    // Copies byte 3 of an answer whose byte 1 is the command's function code.
    void TakeAddress(const serial::Bytes& answer, std::uint8_t function);

    WindowContext& m_window;
};

} // namespace handlers
