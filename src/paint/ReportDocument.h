#pragma once
// The printable report of a cable map, as PDF (Qt's own writer) or PNG: the module, its address and
// the time, the map with its legend, the statistics, the hot spots, the alarms active at that time,
// the faults per cable and every value, a column per cable, on A4 pages, each with the report's
// header and its number. PNG puts the pages one below the other. The report is laid out once, into
// pages of placed texts, and then drawn; a table's columns are as wide as their texts, headers
// wrapped at their spaces where that is needed to fit.

#include "report/CableMap.h"
#include "report/ReportTables.h"

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace paint {

struct ReportInput {
    const report::CableMap& map;
    const report::Statistics& statistics;
    const report::Scale& scale;
    const report::ReportContent& content;
};

// A text in the box it is drawn in: a text wider than its box is cut.
struct PlacedText {
    QRectF box;
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

struct ReportPage {
    std::optional<QRectF> map; // the area the map is drawn in, on the first page
    std::vector<std::pair<QRectF, QColor>> fills;
    std::vector<QLineF> rules;
    std::vector<PlacedText> texts;
};

// The pages in points, as ReportPdf and ReportPng draw them.
std::vector<ReportPage> LayOutReport(const ReportInput& input);

// A table's columns within `width`: each as wide as its widest text (header in bold), with a header
// wrapped at its spaces where the table would not fit otherwise.
struct TableColumns {
    std::vector<double> widths;
    std::vector<QStringList> header; // each column's header, in lines
};
TableColumns FitColumns(const report::ReportTable& table, double width);

QByteArray ReportPdf(const ReportInput& input);
QByteArray ReportPng(const ReportInput& input);

// Whether the file's ending is one of .pdf, .png and .csv.
bool IsReportFileName(const QString& path);

// By the file's ending: .pdf, .png or .csv (the content's tables alone); written whole or not at all.
// False with the reason for another ending or a file that cannot be written.
bool WriteReport(const QString& path, const ReportInput& input, QString* error);

} // namespace paint
