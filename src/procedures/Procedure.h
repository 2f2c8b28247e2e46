#pragma once
// A procedure on the module written once, for the window, the companion and the fleet monitor: a
// small state machine that says which request goes out next, takes how it ended, and keeps the
// result. It touches no line, timer or widget; a driver sends its requests (serial::Exchanger, or the
// window's receive path) and feeds it what came back.

#include "serial/Exchange.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace procedures {

// One request, and the words a report names it by ("channel 3", "read-back").
struct Step {
    serial::Request request;
    QString what;
};

// A stored serial-number list as just read from the module: every read of one is kept.
struct StoredList {
    int address = 0;
    int channel = 0;
    QStringList serials; // index p - 1 holds position p
};
using ListKeeper = std::function<void(const StoredList&)>;

class Procedure {
public:
    virtual ~Procedure() = default;

    // The request to send now; nothing when the procedure has ended or waits for a decision.
    virtual std::optional<Step> next() const = 0;
    // How the request of next() ended.
    virtual void take(const serial::Exchange& done) = 0;

    // Given every stored list the procedure reads.
    void keepListsWith(ListKeeper keeper) { m_keeper = std::move(keeper); }

protected:
    // The first `count` entries of a stored-list answer, handed to the keeper.
    QStringList storedList(int address, int channel, const serial::Bytes& answer, int count) const;

private:
    ListKeeper m_keeper;
};

// The text of a serial number, as files and the companion write it.
QString SerialText(const serial::SerialNumber& serial);

// Sends the procedure's requests through `line` until it has none (ended, or waiting for a
// decision); `each` sees every request with how it ended, after the procedure has taken it.
void Drive(Procedure& procedure, serial::Exchanger& line,
           const std::function<void(const Step&, const serial::Exchange&)>& each = {});

} // namespace procedures
