#pragma once
// The reading panel: read the serial numbers stored for a channel's positions into the
// observation window and ReadSerials, save ReadSerials as a serial-number list file, and clear
// the observation window.

#include "handlers/ReceivePath.h"
#include "serial/Frame.h"
#include "ui/ObservationWindow.h"

#include <QObject>

namespace handlers {

struct WindowContext;

class SerialReading : public QObject {
    Q_OBJECT
public:
    // Registers its response handling with the receive path, which the window's handlers build first.
    SerialReading(WindowContext& window, ReceivePath& receive);

    void ReadClick();    // Click of cmdReadSensorID
    void ReadSensorID(); // builds and sends the reading request
    void SaveClick();    // Click of cmdSaveSn
    void ClearClick();   // Click of cmdClearSn

private:
    ReplyOutcome ShowSerials(const serial::Bytes& answer);
    // The observation window cleared down to the device and count lines, the number column emptied.
    ui::ObservationWindow showHeader();

    WindowContext& m_window;
};

} // namespace handlers
