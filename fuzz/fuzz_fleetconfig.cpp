// The fleet monitor's configuration file, with a password file beside it for password_file to find.

#include "InputFile.h"
#include "fleet/FleetConfig.h"

#include <QCoreApplication>
#include <QFile>

// QSettings caches what it read of every file name, so each run would look like a leak and be
// searched for one, a hundred times slower.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv); // QSettings reads the INI file
    QFile password(InputFolder() + QStringLiteral("/password"));
    password.open(QIODevice::WriteOnly);
    password.write("secret\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fleet::ReadFleetConfig(InputFile(data, size, QStringLiteral("fleet.ini")).path());
    return 0;
}
