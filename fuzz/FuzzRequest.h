#pragma once
// One of the module's requests, its kind and arguments taken from the fuzz input; values are read
// with function 3 or 4, as the window and the companion ask for them.

#include "FuzzBytes.h"
#include "serial/Protocol.h"

enum Kind { Measurement, ReadAddress, ChangeAddress, Search, ReadSerials, ReadIn, WriteSerial, KindCount };

inline serial::Request RequestOf(Kind kind, FuzzBytes& in)
{
    const std::uint8_t address = in.byte();
    const std::uint8_t channel = in.byte();
    const std::uint8_t n = in.byte();
    switch (kind) {
    case Measurement: return serial::MeasurementRequest(address, 3 + in.byte() % 2, channel, in.byte(), n);
    case ReadAddress: return serial::ReadAddressRequest();
    case ChangeAddress: return serial::ChangeAddressRequest(address, n);
    case Search: return serial::SearchRequest(address, channel, n);
    case ReadSerials: return serial::ReadSerialsRequest(address, channel, n);
    case ReadIn: return serial::ReadInRequest(address, channel, n);
    default: {
        serial::SerialNumber number{};
        for (auto& b : number)
            b = in.byte();
        return serial::WriteSerialRequest(address, channel, n, number);
    }
    }
}
