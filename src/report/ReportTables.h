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
    QString heading;   // the header of every page: station, module and time
    QStringList facts; // station, module, time with its zone, size, damaged lines: one "name: value" text each
    // The module's figures; the cables'; hot spots; value alarms; faults, silence and suspect values
    // summed up per cable; every value with its layer's figures.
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
// A time as the report writes it: local time to the second, "2025-03-01 10:00:00".
QString LocalTimeText(const QDateTime& time);
// The local zone at that time, named once in the report: "CET, UTC+01:00", "UTC".
QString ZoneText(const QDateTime& time);
// "positions 2-160 not wired": the positions of one cable in one state, as runs, in a summary row.
// `fault` is Fault (with the fault word of `raw`), Silent or Suspect.
QString FaultSummaryText(const std::vector<int>& positions, alarms::State fault, std::uint16_t raw);

// `station` names the place (a site, a store) in the header of every page; empty, the module alone.
ReportContent MakeReport(const CableMap& map, const Statistics& statistics, int marginHundredths,
                         const QString& station = {});

// The content as comma-separated lines: the title, the facts, then each table under its title, with
// an empty line before each table.
QByteArray ReportCsv(const ReportContent& content);

} // namespace report
