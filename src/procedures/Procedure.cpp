#include "procedures/Procedure.h"

namespace procedures {

QStringList Procedure::storedList(int address, int channel, const serial::Bytes& answer, int count) const
{
    QStringList serials;
    for (const serial::SerialNumber& entry : serial::DecodeStoredSerials(answer, std::size_t(count)))
        serials << SerialText(entry);
    if (m_keeper)
        m_keeper({address, channel, serials});
    return serials;
}

QString SerialText(const serial::SerialNumber& serial)
{
    return QString::fromStdString(serial::SerialText(serial));
}

void Drive(Procedure& procedure, serial::Exchanger& line,
           const std::function<void(const Step&, const serial::Exchange&)>& each)
{
    while (const std::optional<Step> step = procedure.next()) {
        const serial::Exchange done = line.exchange(step->request);
        procedure.take(done);
        if (each)
            each(*step, done);
    }
}

} // namespace procedures
