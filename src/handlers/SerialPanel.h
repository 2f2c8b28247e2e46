#pragma once
// The serial panel: choose, open, close, apply and save the port and line speed.

#include <QObject>

namespace handlers {

struct WindowContext;

class SerialPanel : public QObject {
    Q_OBJECT
public:
    explicit SerialPanel(WindowContext& window);

    void OpenPort();      // Click of cmdOpenComm
    void ClosePort();     // Click of cmdCloseComm
    void ApplyAndSave();  // Click of cmdCom
    void PortChoice();    // Click of Combo1, also run when start-up selects the saved port
    void OpenOnComm();

    // The port number the list names (selected entry + 1; 0 with no selection) and the speed
    // (the selected entry; 4800 with no selection).
    int portNumberFromList() const;
    int speedFromList() const;

    // Shows each list entry's device as its tooltip.
    void refreshPortTooltips();
    // Says beside the buttons whether the control's port is open, closed or could not be opened, with
    // its device; after a lost line, that it was lost and why.
    void showPortState(const QString& lostReason = {});
    // "COM4 (/dev/ttyUSB0)": the control's port and, when known, the device or endpoint behind it.
    QString portName() const;

private:
    void takeLineSettings();
    bool showPortInUse();
    void onLineLost(const QString& reason);

    WindowContext& m_window;
};

} // namespace handlers
