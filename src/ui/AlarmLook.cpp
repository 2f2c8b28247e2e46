#include "ui/AlarmLook.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace ui {

QColor AlarmFill(alarms::State state, alarms::Severity severity)
{
    const bool critical = severity == alarms::Severity::Critical;
    switch (state) {
    case alarms::State::Normal: return {};
    case alarms::State::High: return critical ? QColor(255, 150, 90) : QColor(255, 214, 160);
    case alarms::State::Low: return critical ? QColor(110, 165, 255) : QColor(190, 222, 255);
    case alarms::State::Rising: return QColor(255, 240, 120);
    case alarms::State::Fault: return QColor(215, 215, 215);
    case alarms::State::Suspect: return QColor(225, 200, 242);
    case alarms::State::Silent: return QColor(170, 190, 200);
    }
    return {};
}

AlarmLegend::AlarmLegend(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lblAlarmLegend"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(6);
    const alarms::State shown[] = {alarms::State::High, alarms::State::Low, alarms::State::Rising,
                                   alarms::State::Fault, alarms::State::Suspect, alarms::State::Silent};
    QStringList spoken;
    for (const alarms::State state : shown) {
        const QString words = alarms::ShownStateText(state);
        auto* swatch = new QLabel(words, this);
        const QColor fill = AlarmFill(state, alarms::Severity::Warning);
        swatch->setStyleSheet(QStringLiteral("background-color: %1; color: black; border: 1px solid gray; padding: 0px 3px;").arg(fill.name()));
        row->addWidget(swatch);
        spoken << words;
    }
    setToolTip(QCoreApplication::translate("AlarmLegend", "数值框底色表示报警状态；颜色较深：超过严重限值"));
    setAccessibleName(QCoreApplication::translate("AlarmLegend", "报警颜色图例") + QStringLiteral(": ") + spoken.join(QStringLiteral(", ")));
}

} // namespace ui
