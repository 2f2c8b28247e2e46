#pragma once
// Measurement on the data tab: the single-channel read (ReadModule) and the all-channel read, the
// decoding of an answer into its value group (DoData), and the two polling cycles on Timer2 and Timer7.
//
// One read at a time. Each read waits with PauseMs, so clicks, ticks and receive events run inside
// it; a second read started there would reset the serial control under the first and talk over the
// module's answer on the bus. So while a read runs:
//  - a tick of either cycle is dropped (the next tick reads again);
//  - a click of either "单次" is held and runs as soon as the read ends, once per button however
//    often it was pressed, in the order the buttons were first pressed;
//  - the requests of the sensor comparison and replacement wait for it, then go out in turn;
//  - every other control works at once, the stop buttons included (the read under way finishes).

#include "serial/Frame.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace handlers {

struct WindowContext;

class ReceivePath;

class Measurement : public QObject {
    Q_OBJECT
public:
    // Binds the data tab's buttons and timers and takes the answers awaited under PendingKind 1.
    Measurement(WindowContext& window, ReceivePath& receive);

    // Shows an answer in hex in the status box and its values in group 1..10 (another group number
    // writes no box), at most `count` of them, in black.
    void DoData(const serial::Bytes& answer, int group, int count);

    void ReadOnce();        // Click of comDoOnce
    void ReadAllChannels(); // Click of cmdOnceDo1; each tick of Timer7 runs the same read
    void StartSingleCycle(); // Click of cmdOneM
    void StopSingleCycle();  // Click of cmdStopOnce
    void StartAllCycle();    // Click of CmdReadDataCircle
    void StopAllCycle();     // Click of cmdStopCircle
    void SingleChannelTick(); // Tick of Timer2
    void AllChannelTick();    // Tick of Timer7

    // Runs `request` now, or as soon as the read under way has ended.
    void whenLineFree(std::function<void()> request);

    // At the end of a wait that did not bring the answer: the status box says that nothing came from
    // the address within the wait, or what came instead (the bytes of one cut short). Returns the why.
    QString reportMissing(std::uint8_t address, int waitMs, const serial::Bytes& received);

signals:
    // The raw values of group 1..10 as just shown, value k being position k + 1, and the address the
    // answer came from. For the log and the trend chart.
    void groupDecoded(int address, int group, const std::vector<std::uint16_t>& raw);
    // A read of group 1..10 from the module at `address` that gave no value: no answer, or one the
    // receive path refused. Positions 1..count were asked for. For the alarms: those sensors are silent.
    void groupUnanswered(int address, int group, int count);
    // Not a byte of the answer to the request just sent came within its wait. For the bus monitor.
    void answerMissing(int waitedMs);

private:
    enum class HeldClick { ReadOnce, ReadAllChannels };

    // Marks a read under way for as long as it lives; when it ends, the held clicks run.
    class ReadScope {
    public:
        explicit ReadScope(Measurement& owner) : m_owner(owner) { m_owner.m_reading = true; }
        ~ReadScope() { m_owner.endRead(); }
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Measurement& m_owner;
    };

    // One single-channel read, inside the caller's ReadScope: sends the frame, waits for the receive
    // path to decode the answer (200 ms, or the answer's time on the wire and the module's turnaround
    // when that is longer), then says what came instead and drops it. On a closed port it says so.
    void ReadModule(std::uint8_t station, std::uint8_t function, std::uint8_t start, std::uint8_t length,
                    std::uint8_t channel);
    void readAllChannels();
    // The five request fields from the MODBUS panel, whole parts. A box that gives no byte is named in
    // a message, the fields are left alone and the single-channel cycle stops.
    bool fillRequestFields();
    // The interval of a cycle from its box, or nothing after telling the user why it cannot be used.
    std::optional<int> intervalFromBox(QLineEdit* box);
    // Keeps a click of "单次" that came during a read, once per button.
    void hold(HeldClick click);
    void endRead();
    // After a read of one group: says so when its answer was not decoded.
    void reportUnanswered(int address, int group, int requested);
    WindowContext& m_window;
    bool m_reading = false;
    bool m_decoded = false; // a group was decoded since the read under way was sent
    bool m_answerCame = false; // the receive path took an answer (good or refused) since then
    std::vector<HeldClick> m_held;
    std::vector<std::function<void()>> m_waiting;
};

} // namespace handlers
