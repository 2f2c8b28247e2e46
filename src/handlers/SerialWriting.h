#pragma once
// Writing imported serial numbers into the module's table: "第一个", "下一个", the timed batch
// ("自动导入", "停止导入", Timer5) and the write reply, one coloured line per write.

#include "handlers/ReceivePath.h"
#include "serial/Frame.h"
#include "ui/ObservationWindow.h"

#include <QObject>
#include <optional>

class QLineEdit;

namespace handlers {

struct WindowContext;

// A box whose text cannot give its frame byte, and why.
struct RefusedBox {
    const QLineEdit* box = nullptr;
    QString what;
};

class SerialWriting : public QObject {
    Q_OBJECT
public:
    // The receive path is passed in: the window's handlers are still being built.
    SerialWriting(WindowContext& window, ReceivePath& receive);

    void First();       // Click of cmdFirst
    void WriteNext();   // Click of cmdWriteNext
    void WriteAllSn();  // Click of cmdWriteAllSn
    void StopWrite();   // Click of cmdStopWrite
    void BatchTick();   // Timer of Timer5

    // Sends one write request built from the panel's boxes. Every byte is taken before anything
    // changes: a box that cannot give one is returned and nothing is changed or sent.
    std::optional<RefusedBox> WriteOneSerial();

    // Response handling of a write (PendingKind 6).
    ReplyOutcome WriteReply(const serial::Bytes& answer);

private:
    // Fills the check boxes from entry n and writes them at the position box's position. False
    // when the entry or a box cannot make a frame; `report` says whether the user is told which.
    bool writeEntry(double n, bool report);
    void stopBatch();
    void endBatch();
    // One line for a reply: blue "[成功]" or red "[失败]".
    void reportWrite(bool written);

    WindowContext& m_window;
    ui::ObservationWindow m_sn;
    // What the last write sent, for comparing the module's echo with it.
    std::uint8_t m_sentPosition = 0;
    serial::SerialNumber m_sentSerial{};
};

} // namespace handlers
