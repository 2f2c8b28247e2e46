// qxreport: the cable-map report of one cycle of a reading log, as PDF, PNG or CSV, without a display.
// `qxcli report` runs it; a scheduled job can make the daily report so.

#include "alarms/Limits.h"
#include "cli/ExitCodes.h"
#include "core/BuildInfo.h"
#include "core/DelimitedText.h"
#include "core/Language.h"
#include "paint/ReportDocument.h"
#include "report/LogCycle.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QTranslator>
#include <cmath>

namespace {

// The offscreen platform's note about a missing XDG_RUNTIME_DIR would only be noise in a scheduled job's mail.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    QTextStream(stderr) << qFormatLogMessage(type, context, message) << '\n';
}

int Fail(QTextStream& err, int status, const QString& message)
{
    err << "qxcli: " << message << '\n' << Qt::flush;
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs a platform, never a screen: the offscreen one works on a server without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_WIN
    // There it draws with FreeType from one font folder, Qt's own by default, which is empty: Windows' fonts.
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", QFile::encodeName(qEnvironmentVariable("WINDIR") + QStringLiteral("\\Fonts")));
#endif
    qInstallMessageHandler(QuietPlatformNotes);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qxreport"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The cable-map report of one cycle of a reading log (the window's log or 'qxcli read --format csv'):\n"
        "the map with its legend, the statistics per cable, per layer and of the module, the hot spots,\n"
        "the alarms active at that time and every value. A cycle is a run of channel readings of one module\n"
        "in which no channel comes twice. Exit status: 0 written, 2 bad arguments, 3 a log that cannot be\n"
        "read or has no cycle at that time, a limits file with mistakes, or an output that cannot be written."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {{"l", "log"}, "The reading log. Required.", "file"},
        {"at", "The cycle that began last at or before this time (2025-03-01T10:00, local time without an offset); "
               "the log's last cycle without it.", "time"},
        {{"o", "output"}, "The report: a file ending in .pdf, .png or .csv. Required.", "file"},
        {"limits", "Judge the readings against this limits file for the alarms (otherwise faults, suspect values only).", "file"},
        {"margin", "Degrees above its layer's average that make a hot spot (default 3).", "degrees", "3"},
        {"lang", "The report's language: en (default) or zh.", "language", "en"},
        {"station", "The place the module serves (a store, a hall), in the header of every page; "
                    "the log's file name without its ending if not given.", "name"},
    });
    if (!parser.parse(app.arguments()))
        return Fail(err, cli::BadArguments, parser.errorText());
    if (parser.isSet("help")) {
        out << parser.helpText().replace(QStringLiteral("qxreport"), QStringLiteral("qxcli report"))
            << "\nExamples:\n"
               "  qxcli report --log hall2.csv -o hall2-report.pdf\n"
               "  qxcli report --log hall2.csv --at \"2025-03-01 06:00\" --limits limits.ini -o morning.png\n"
            << Qt::flush;
        return cli::Success;
    }
    if (parser.isSet("version")) {
        out << "qxcli report " QX_VERSION "\n" << Qt::flush;
        return cli::Success;
    }
    if (!parser.positionalArguments().isEmpty())
        return Fail(err, cli::BadArguments, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    const QString logPath = parser.value("log");
    const QString outputPath = parser.value("output");
    if (logPath.isEmpty() || outputPath.isEmpty())
        return Fail(err, cli::BadArguments, QStringLiteral("--log and --output are required"));
    if (!paint::IsReportFileName(outputPath))
        return Fail(err, cli::BadArguments, QStringLiteral("--output must end in .pdf, .png or .csv, not '%1'").arg(outputPath));
    std::optional<QDateTime> at;
    if (parser.isSet("at") && !(at = report::ParseTime(parser.value("at"))))
        return Fail(err, cli::BadArguments, QStringLiteral("--at needs a time such as 2025-03-01T10:00, not '%1'").arg(parser.value("at")));
    bool marginOk = false;
    const double margin = parser.value("margin").toDouble(&marginOk);
    if (!marginOk || margin < 0 || margin > 100)
        return Fail(err, cli::BadArguments, QStringLiteral("--margin needs degrees from 0 to 100, not '%1'").arg(parser.value("margin")));
    const std::optional<core::UiLanguage> language = core::ParseLanguage(parser.value("lang"));
    if (!language)
        return Fail(err, cli::BadArguments, QStringLiteral("--lang takes en or zh, not '%1'").arg(parser.value("lang")));
    // The limits file's mistakes in English, as the companion says every message; the report's
    // words in its own language.
    const std::unique_ptr<QTranslator> translator = core::LoadCompanionTranslator();
    if (translator)
        QCoreApplication::installTranslator(translator.get());

    alarms::Limits limits;
    if (parser.isSet("limits")) {
        alarms::LimitsReading reading = alarms::ReadLimits(parser.value("limits"));
        if (!reading.limits)
            return Fail(err, cli::BadFile, reading.errors.join(QStringLiteral("\nqxcli: ")));
        limits = std::move(*reading.limits);
    }
    if (translator && *language == core::UiLanguage::Chinese)
        QCoreApplication::removeTranslator(translator.get());
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return Fail(err, cli::BadFile, QStringLiteral("cannot read %1: %2").arg(logPath, log.errorString()));
    const report::LogCycle cycle = report::ReadLogCycle(log, at, limits);
    if (!cycle.map)
        return Fail(err, cli::BadFile, at ? QStringLiteral("%1 has no cycle at or before %2").arg(logPath, parser.value("at"))
                                          : QStringLiteral("%1 holds no reading").arg(logPath));
    const int marginHundredths = int(std::lround(margin * 100));
    const report::Statistics statistics = report::ComputeStatistics(*cycle.map, marginHundredths);
    const report::Scale scale = report::ChooseScale(*cycle.map, statistics, limits);
    const QString station = parser.isSet("station") ? parser.value("station") : QFileInfo(logPath).completeBaseName();
    const report::ReportContent content = report::MakeReport(*cycle.map, statistics, marginHundredths, station);
    QString error;
    if (!paint::WriteReport(outputPath, {*cycle.map, statistics, scale, content}, &error))
        return Fail(err, cli::BadFile, QStringLiteral("cannot write %1: %2").arg(outputPath, error));
    if (cycle.map->damagedLines)
        err << "qxcli: " << cycle.map->damagedLines << " damaged lines of " << logPath << " were skipped\n" << Qt::flush;
    return cli::Success;
}
