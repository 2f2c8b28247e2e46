#pragma once
// Manual read-in: the module reads the serial number of the one sensor attached to a channel;
// the result shows blue when a sensor was recognised and red when not, and the position box
// moves on for the next sensor.

#include "handlers/ReceivePath.h"
#include "serial/Frame.h"
#include "ui/ObservationWindow.h"

#include <QObject>
#include <cstdint>

namespace handlers {

struct WindowContext;

class ManualReadIn : public QObject {
    Q_OBJECT
public:
    // Registers its response handling with the receive path, which the window's handlers build first.
    ManualReadIn(WindowContext& window, ReceivePath& receive);

    void ReadInClick(); // Click of cmdAutoInput

private:
    ReplyOutcome ShowSerial(const serial::Bytes& answer);
    // The observation window cleared down to the device line and the line that says whether a
    // sensor was recognised.
    ui::ObservationWindow showResult(bool recognised);

    WindowContext& m_window;
    // The position of the last request: the box has moved on by the time the answer comes.
    std::uint8_t m_position = 0;
};

} // namespace handlers
