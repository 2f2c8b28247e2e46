#include "handlers/SensorNames.h"

#include "handlers/Measurement.h"
#include "handlers/WindowContext.h"
#include "measure/Decoding.h"
#include "report/ReportTables.h"
#include "ui/Dialogs.h"

namespace handlers {

QString SensorToolTip(int channel, int position, const sensors::Identity& identity, std::uint16_t raw)
{
    const auto corrected = measure::CorrectedHundredths(raw, identity.sensor.offsetHundredths);
    const QString values = corrected ? QCoreApplication::translate("SensorNames", "原始值 %1，修正值 %2（偏移 %3）")
                                           .arg(measure::ShownValueText(raw), measure::FormatHundredths(*corrected),
                                                sensors::OffsetText(identity.sensor.offsetHundredths))
                                     : measure::ShownValueText(raw);
    const QString alias = identity.sensor.alias.isEmpty() ? QString() : identity.sensor.alias + QLatin1Char('\n');
    // The channel by its number: the grid's caption of a group need not say it ("温湿度组").
    return report::PlaceText(channel, position) + QLatin1Char('\n') + alias + QCoreApplication::translate("SensorNames", "序列号 %1").arg(identity.serial) + QLatin1Char('\n') + values;
}

SensorNames::SensorNames(WindowContext& window, Measurement& measurement)
    : m_window(window)
    , m_directory(window.appFolder)
{
    connect(&measurement, &Measurement::groupDecoded, this, &SensorNames::name);
    Load();
}

void SensorNames::Load()
{
    const QStringList errors = m_directory.load();
    if (!errors.isEmpty())
        ui::ShowAppMessage(m_window.dialogs, tr("sensors.csv 中有以下错误，这些行未采用，其余照常使用：\n%1")
                                                 .arg(errors.join(QLatin1Char('\n'))));
}

void SensorNames::name(int address, int group, const std::vector<std::uint16_t>& raw)
{
    m_directory.refreshKnown();
    m_offsets.assign(raw.size(), 0);
    for (std::size_t k = 0; k < raw.size() && !m_directory.isEmpty(); ++k) {
        const auto identity = m_directory.at(address, group, int(k) + 1);
        if (identity)
            m_offsets[k] = identity->sensor.offsetHundredths;
        ui::GridItem* box = m_window.view.grid.box(group, int(k));
        if (!box)
            continue;
        if (!identity) {
            box->setIdentity({}, {});
            continue;
        }
        if (const auto corrected = measure::CorrectedHundredths(raw[k], identity->sensor.offsetHundredths))
            box->setText(measure::FormatHundredths(*corrected));
        box->setIdentity(identity->sensor.alias, SensorToolTip(group, int(k) + 1, *identity, raw[k]));
    }
    emit groupCorrected(address, group, raw, m_offsets);
}

} // namespace handlers
