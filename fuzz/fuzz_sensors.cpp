// sensors.csv and known-serials.csv as the window, the companion and the fleet monitor read them:
// every sensor taken has a serial number in the module's form and an offset within its bounds, and
// the known lists, written back whole, read back the same.

#include "InputFile.h"
#include "sensors/KnownSerials.h"
#include "sensors/SensorsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const sensors::SensorsReading reading = sensors::ParseSensors(bytes, QStringLiteral("sensors.csv"));
    for (auto it = reading.sensors.cbegin(); it != reading.sensors.cend(); ++it)
        if (sensors::NormalSerial(it.key()) != it.key() || std::abs(it->offsetHundredths) > 10000)
            std::abort();

    const InputFile input(data, size, QStringLiteral("known-serials.csv"));
    sensors::KnownSerials known(input.path());
    known.load();
    const InputFile copy(nullptr, 0, QStringLiteral("known-serials.csv"));
    sensors::KnownSerials written(copy.path());
    for (int address = 1; address <= 3; ++address)
        for (int channel = 1; channel <= 3; ++channel)
            if (!known.list(address, channel).isEmpty() && !written.refresh(address, channel, known.list(address, channel)))
                std::abort();
    sensors::KnownSerials again(copy.path());
    again.load();
    for (int address = 1; address <= 3; ++address)
        for (int channel = 1; channel <= 3; ++channel)
            if (again.list(address, channel) != written.list(address, channel))
                std::abort();
    return 0;
}
