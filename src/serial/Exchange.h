#pragma once
// How one request to the module ended, and what sends it: the seam between the procedures on the
// module, which decide what to ask, and whatever puts the request on a line and waits.

#include "serial/Protocol.h"

#include <QString>

namespace serial {

enum class ExchangeResult {
    Answered, // a well-formed answer
    Refused,  // a MODBUS exception: the module understood and declined; not retried
    NoAnswer, // nothing came, every attempt
    BadAnswer, // something came, but never a well-formed answer
    LineLost, // the port went away
};

struct Exchange {
    ExchangeResult result = ExchangeResult::NoAnswer;
    Bytes answer; // the answer, or the refusal (its code in byte 2)
    int attempts = 0;
    QString problem; // what was wrong with the last attempt, for the report
};

// Sends a request and returns once it has ended, one way or the other.
class Exchanger {
public:
    virtual ~Exchanger() = default;
    virtual Exchange exchange(const Request& request) = 0;
};

} // namespace serial
