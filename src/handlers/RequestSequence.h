#pragma once
// The request sequence every command runs with its own parameters: note the awaited answer,
// stop the measurement cycles, clear the status box, paint the first value group red, check the
// channel box, reset the serial control, build and checksum the frame, show it, send it when
// the port is open.

#include "serial/Protocol.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;

namespace handlers {

struct WindowContext;

// A request of the window: the frame from its builder in link/Protocol and how the window awaits
// the answer.
struct Command {
    std::int16_t pendingKind = 0;
    // Everything that goes on the wire: six header bytes, the checksum, and any trailer (the
    // search's 0x00), which is sent but not shown.
    serial::Request request;
    // Check the channel box of the read-in panel before anything goes out.
    bool channelCheck = false;
    // Receive threshold: a fixed number, or ThresholdCount when not given.
    std::optional<int> receiveThreshold;
    // ExpectedLength (and ThresholdCount) when the command's answer length does not follow
    // the register-read rule 255 x byte 4 + 2 x byte 5 + 5.
    std::optional<std::int16_t> answerLength;
    // The serial-number read: no red paint, no cycle stop (its click does that), and the
    // control reads the whole answer at once.
    bool plainVariant = false;
};

// Runs the sequence. Returns false when the channel check stopped it (a message was shown).
bool SendRequest(WindowContext& window, const Command& command);

// The waiting text shown in the status box once a request has gone out.
QString WaitingText();

// "端口未打开：COM4，未发送。…", naming the window's port.
QString PortNotOpenText(const WindowContext& window);
// A request that found the port closed: the red lamp, and the status box says so, naming the port.
void ShowPortNotOpen(WindowContext& window);

// A stored list read from the module becomes what the tool knows of the channel's positions.
void KeepKnownSerials(WindowContext& window, int address, int channel, const QStringList& serials);

// Stops both measurement cycles, as every command that changes the module's state does.
void StopMeasurementCycles(WindowContext& window);

// Paints boxes 0 .. SensorsPerChannel - 1 of a group red; when emptyThem, empties them too.
void PaintGroupAwaited(WindowContext& window, int group, bool emptyThem);

enum class Rounding { IntegerPart, HalfEven };

// The byte of a box under the command's rounding rule. A text that is no number, or a byte
// outside 0..255, gets a message naming the box and gives nothing: no frame is built from it.
std::optional<std::uint8_t> ByteFromBox(WindowContext& window, const QLineEdit* box, Rounding rounding);

// Shows the message for a box whose text cannot be used.
void RefuseBox(WindowContext& window, const QLineEdit* box, const QString& what);

// The first line of the search's and the read-in's results in the observation window: "01#设备下："
// and its line end.
QString DeviceHeaderLine(const QString& addressText);
// Its length without the line end, counting two digits for the address whatever it is: the
// colours of the lines that follow are laid out by it.
int DeviceHeaderLength();

} // namespace handlers
