#pragma once
// `qxcli report`: the report is drawn by the program qxreport beside qxcli, so that the companion
// itself loads no drawing library. Its arguments pass through unchanged, as a list (no shell), and
// its exit status is the companion's.

#include <QStringList>
#include <QTextStream>

namespace cli {

int RunReportProgram(const QString& programFolder, const QStringList& arguments, QTextStream& err);

} // namespace cli
