#pragma once
// The search panel: the module searches consecutive channels for attached sensors, stores
// their serial numbers, and answers with how many it found on each channel.

#include "handlers/ReceivePath.h"
#include "serial/Frame.h"
#include "ui/ObservationWindow.h"

#include <QObject>

namespace handlers {

struct WindowContext;

class SerialSearch : public QObject {
    Q_OBJECT
public:
    // Registers its response handling with the receive path, which the window's handlers build first.
    SerialSearch(WindowContext& window, ReceivePath& receive);

    void SearchClick(); // Click of cmdAutoSearch

private:
    ReplyOutcome ShowCounts(const serial::Bytes& answer);
    // The observation window cleared down to the device line.
    ui::ObservationWindow showHeader();

    WindowContext& m_window;
};

} // namespace handlers
