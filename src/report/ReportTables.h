#pragma once
// What a cable-map report says, as titled tables of texts: the window's report, the companion's and
// their CSV form are made from these, so the three never differ in a figure.

#include "report/CableMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace report {

struct ReportTable {
    QString title;
    QStringList header;
    std::vector<QStringList> rows;
};

struct ReportContent {
    QString title;
    QStringList facts; // module, time, damaged lines: one "name: value" text each
    // The module's figures; the cables' and layers' beside every value; hot spots; alarms.
    std::vector<ReportTable> tables;
};

// A cell as the map's hover text and the report's value table show it: the value, the fault word, or
// the words for silent and not read.
QString CellText(const Cell& cell);
// Hundredths, or a mean of them, as "#0.00".
QString DegreesText(double hundredths);
// "通道3 5#": a sensor's place as the window names it.
QString PlaceText(int channel, int position);
// "通道3": a cable's column.
QString CableText(int channel);

ReportContent MakeReport(const CableMap& map, const Statistics& statistics, int marginHundredths);

// The content as comma-separated lines: the title, the facts, then each table under its title, with
// an empty line before each table.
QByteArray ReportCsv(const ReportContent& content);

} // namespace report
