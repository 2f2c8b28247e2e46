#pragma once
// The printable report of a cable map, as PDF (Qt's own writer) or PNG: the module, its address and
// the time, the map with its legend, the statistics, the hot spots, the alarms active at that time
// and every value, a column per cable, on A4 pages. PNG puts the pages one below the other.

#include "report/CableMap.h"
#include "report/ReportTables.h"

#include <QByteArray>
#include <QString>

namespace paint {

struct ReportInput {
    const report::CableMap& map;
    const report::Statistics& statistics;
    const report::Scale& scale;
    const report::ReportContent& content;
};

QByteArray ReportPdf(const ReportInput& input);
QByteArray ReportPng(const ReportInput& input);

// Whether the file's ending is one of .pdf, .png and .csv.
bool IsReportFileName(const QString& path);

// By the file's ending: .pdf, .png or .csv (the content's tables alone); written whole or not at all.
// False with the reason for another ending or a file that cannot be written.
bool WriteReport(const QString& path, const ReportInput& input, QString* error);

} // namespace paint
