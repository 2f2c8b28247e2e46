#include "paint/ReportDocument.h"

#include "core/DelimitedText.h"
#include "paint/MapPainter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <numeric>

namespace paint {

namespace {

// Everything is laid out in points on an A4 page.
constexpr double PageWidth = 595;
constexpr double PageHeight = 842;
constexpr double Margin = 36;
constexpr int PdfResolution = 300;
constexpr double PngPixelsPerPoint = 1.5;
constexpr double Padding = 3; // either side of a cell's text
// No page holds fewer rows of a table than this, unless the whole table is shorter; nor does a page
// end a table with fewer than a quarter of a page's rows.
constexpr int MinRows = 8;

QString tr(const char* text)
{
    return QCoreApplication::translate("paint", text);
}

QFont Font(int points, bool bold = false)
{
    QFont font;
    font.setPixelSize(points); // the painter's unit is the point
    font.setBold(bold);
    // Measured as drawn at any resolution: no advances rounded to the pixels of a small size.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

const QFont& BodyFont()
{
    static const QFont font = Font(7);
    return font;
}

const QFont& HeaderFont()
{
    static const QFont font = Font(7, true);
    return font;
}

double LineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

// The words of a header in lines no wider than `width`, a word alone on a line where it is wider.
QStringList Wrapped(const QString& text, double width)
{
    const QFontMetricsF metrics(HeaderFont());
    QStringList lines;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

// A table with the row "none" when it has no rows, as it is drawn.
report::ReportTable Shown(const report::ReportTable& table)
{
    report::ReportTable shown = table;
    if (shown.rows.empty())
        shown.rows.push_back({tr("无")});
    return shown;
}

// Lays the report out page by page.
class Layout {
public:
    explicit Layout(const ReportInput& input) : m_in(input) {}

    std::vector<ReportPage> run()
    {
        m_pages.emplace_back();
        m_y = contentTop();
        text(m_in.content.title, Font(14, true));
        for (const QString& fact : m_in.content.facts)
            text(fact, Font(9));
        m_y += 6;

        // The map at the left, the module's and the cables' figures beside it.
        const double mapHeight = std::min(contentBottom() - m_y, 500.0);
        const QRectF area(Margin, m_y, 270, mapHeight);
        const MapGeometry map(area, m_in.map.channels(), m_in.map.positions(), Font(7), {24, 12});
        m_pages.back().map = area;
        const double besideLeft = map.bounds().right() + 12;
        const double top = m_y;
        for (std::size_t t = 0; t < 2 && t < m_in.content.tables.size(); ++t)
            table(m_in.content.tables[t], besideLeft, PageWidth - Margin - besideLeft);
        m_y = std::max(m_y, top + map.bounds().height()) + 12;
        for (std::size_t t = 2; t < m_in.content.tables.size(); ++t)
            table(m_in.content.tables[t], Margin, PageWidth - 2 * Margin);

        // Each page's header and number, now that the pages are counted.
        const QFont small = Font(8);
        const double height = LineHeight(small) + 2;
        const double width = PageWidth - 2 * Margin;
        for (std::size_t k = 0; k < m_pages.size(); ++k) {
            ReportPage& page = m_pages[k];
            page.texts.push_back({QRectF(Margin, Margin, width, height), m_in.content.heading, small});
            page.texts.push_back({QRectF(Margin, Margin, width, height), m_in.content.title, small,
                                  Qt::AlignRight | Qt::AlignVCenter});
            page.rules.emplace_back(Margin, Margin + height + 1, PageWidth - Margin, Margin + height + 1);
            page.texts.push_back({QRectF(Margin, PageHeight - Margin - height, width, height),
                                  QCoreApplication::translate("paint", "第 %1 页，共 %2 页").arg(k + 1).arg(m_pages.size()),
                                  small, Qt::AlignRight | Qt::AlignVCenter});
        }
        return std::move(m_pages);
    }

private:
    static double contentTop() { return Margin + LineHeight(Font(8)) + 10; }
    static double contentBottom() { return PageHeight - Margin - LineHeight(Font(8)) - 8; }

    void newPage()
    {
        m_pages.emplace_back();
        m_y = contentTop();
    }

    void text(const QString& s, const QFont& font)
    {
        const double height = LineHeight(font) + 2;
        if (m_y + height > contentBottom())
            newPage();
        m_pages.back().texts.push_back({QRectF(Margin, m_y, PageWidth - 2 * Margin, height), s, font});
        m_y += height;
    }

    void row(const QStringList& cells, const std::vector<double>& widths, double left, bool shaded)
    {
        const double height = LineHeight(BodyFont()) + 2;
        ReportPage& page = m_pages.back();
        if (shaded)
            page.fills.emplace_back(QRectF(left, m_y, std::accumulate(widths.begin(), widths.end(), 0.0), height), QColor(235, 235, 235));
        double x = left;
        for (int k = 0; k < cells.size() && std::size_t(k) < widths.size(); ++k) {
            page.texts.push_back({QRectF(x + Padding, m_y, widths[std::size_t(k)] - 2 * Padding, height), cells[k], BodyFont()});
            x += widths[std::size_t(k)];
        }
        m_y += height;
    }

    void header(const TableColumns& columns, double left, double height)
    {
        ReportPage& page = m_pages.back();
        page.fills.emplace_back(QRectF(left, m_y, std::accumulate(columns.widths.begin(), columns.widths.end(), 0.0), height),
                                QColor(215, 215, 215));
        const double line = LineHeight(HeaderFont());
        double x = left;
        for (std::size_t k = 0; k < columns.widths.size(); ++k) {
            // Lines at the foot of the header, so that one-line headers stand beside the last line of wrapped ones.
            const QStringList& lines = columns.header[k];
            double y = m_y + height - 1 - line * double(lines.size());
            for (const QString& s : lines) {
                page.texts.push_back({QRectF(x + Padding, y, columns.widths[k] - 2 * Padding, line), s, HeaderFont()});
                y += line;
            }
            x += columns.widths[k];
        }
        m_y += height;
    }

    // Under its title, the title and header again at the top of each further page. Rows are never left
    // alone at a page's end or start: fewer than MinRows at the start move the table to the next page,
    // and a short tail (under minTail) takes rows of the page before it, the two sharing them evenly.
    void table(const report::ReportTable& original, double left, double width)
    {
        const report::ReportTable t = Shown(original);
        const TableColumns columns = FitColumns(t, width);
        const QFont titleFont = Font(9, true);
        const double titleHeight = LineHeight(titleFont) + 5;
        std::size_t lines = 1;
        for (const QStringList& h : columns.header)
            lines = std::max(lines, std::size_t(h.size()));
        const double headerHeight = LineHeight(HeaderFont()) * double(lines) + 2;
        const double rowHeight = LineHeight(BodyFont()) + 2;
        const auto rowsFitting = [&](double top) { return std::max(0, int((contentBottom() - top - titleHeight - headerHeight) / rowHeight)); };
        const int perPage = std::max(1, rowsFitting(contentTop()));
        const int minTail = std::max(MinRows, perPage / 4);
        const int n = int(t.rows.size());
        m_y += 4;
        int r = 0;
        while (r < n) {
            const bool freshPage = m_y <= contentTop();
            const int remaining = n - r;
            const int fitting = rowsFitting(m_y);
            int take = std::min(fitting, remaining);
            if (take < remaining && remaining - take < minTail && remaining <= 2 * perPage)
                take = std::min(fitting, (remaining + 1) / 2);
            if (r == 0 && !freshPage && (take < std::min(remaining, MinRows) || (take < remaining && remaining - take < minTail))) {
                newPage();
                continue;
            }
            take = std::max(take, 1);
            m_pages.back().texts.push_back({QRectF(left, m_y, width, titleHeight),
                                            r == 0 ? t.title : QCoreApplication::translate("paint", "%1（续）").arg(t.title), titleFont});
            m_y += titleHeight;
            header(columns, left, headerHeight);
            for (int k = r; k < r + take; ++k)
                row(t.rows[std::size_t(k)], columns.widths, left, (k - r) % 2 == 1);
            r += take;
            if (r < n)
                newPage();
        }
    }

    const ReportInput& m_in;
    std::vector<ReportPage> m_pages;
    double m_y = 0;
};

void Draw(QPainter& painter, const ReportInput& input, const ReportPage& page)
{
    for (const auto& [rect, colour] : page.fills)
        painter.fillRect(rect, colour);
    if (page.map)
        PaintMap(painter, MapGeometry(*page.map, input.map.channels(), input.map.positions(), Font(7), {24, 12}), input.map, input.scale);
    painter.setPen(QPen(QColor(120, 120, 120), 0.5));
    for (const QLineF& line : page.rules)
        painter.drawLine(line);
    painter.setPen(Qt::black);
    for (const PlacedText& t : page.texts) {
        painter.setFont(t.font);
        painter.drawText(t.box, int(t.alignment), t.text);
    }
}

} // namespace

std::vector<ReportPage> LayOutReport(const ReportInput& input)
{
    return Layout(input).run();
}

TableColumns FitColumns(const report::ReportTable& table, double width)
{
    const QFontMetricsF body(BodyFont());
    const QFontMetricsF bold(HeaderFont());
    const std::size_t n = std::size_t(table.header.size());
    std::vector<double> cells(n, 0.0), natural(n), narrow(n);
    for (const QStringList& r : table.rows)
        for (std::size_t k = 0; k < n && k < std::size_t(r.size()); ++k)
            cells[k] = std::max(cells[k], body.horizontalAdvance(r[int(k)]));
    TableColumns columns;
    for (std::size_t k = 0; k < n; ++k) {
        const QString& h = table.header[int(k)];
        double word = 0;
        for (const QString& w : h.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, bold.horizontalAdvance(w));
        natural[k] = std::max(cells[k], bold.horizontalAdvance(h)) + 2 * Padding;
        narrow[k] = std::max(cells[k], word) + 2 * Padding;
        columns.widths.push_back(natural[k]);
        columns.header.push_back({h});
    }
    // Where the table is too wide, every header wider than its column's texts is wrapped, so that
    // headers of one kind ("Channel 1" ... "Channel 10") stay alike.
    if (std::accumulate(columns.widths.begin(), columns.widths.end(), 0.0) > width)
        for (std::size_t k = 0; k < n; ++k)
            if (narrow[k] < natural[k]) {
                columns.widths[k] = narrow[k];
                columns.header[k] = Wrapped(table.header[int(k)], narrow[k] - 2 * Padding);
            }
    // Still too wide: narrower than the texts, which are then cut where they are drawn.
    if (const double all = std::accumulate(columns.widths.begin(), columns.widths.end(), 0.0); all > width)
        for (double& w : columns.widths)
            w *= width / all;
    return columns;
}

QByteArray ReportPdf(const ReportInput& input)
{
    const std::vector<ReportPage> pages = LayOutReport(input);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(PdfResolution);
        writer.setTitle(input.content.title);
        writer.setCreator(QCoreApplication::applicationName());
        QPainter painter(&writer);
        painter.scale(PdfResolution / 72.0, PdfResolution / 72.0);
        for (std::size_t k = 0; k < pages.size(); ++k) {
            if (k > 0)
                writer.newPage();
            Draw(painter, input, pages[k]);
        }
    }
    return pdf;
}

QByteArray ReportPng(const ReportInput& input)
{
    const std::vector<ReportPage> pages = LayOutReport(input);
    QImage image(int(PageWidth * PngPixelsPerPoint), int(PageHeight * PngPixelsPerPoint * double(pages.size())), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(PngPixelsPerPoint, PngPixelsPerPoint);
        for (std::size_t k = 0; k < pages.size(); ++k) {
            if (k > 0) {
                painter.setPen(QColor(160, 160, 160));
                painter.drawLine(QPointF(0, 0), QPointF(PageWidth, 0));
            }
            Draw(painter, input, pages[k]);
            painter.translate(0, PageHeight);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

bool IsReportFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("pdf") || suffix == QLatin1String("png") || suffix == QLatin1String("csv");
}

bool WriteReport(const QString& path, const ReportInput& input, QString* error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray data;
    if (suffix == QLatin1String("pdf"))
        data = ReportPdf(input);
    else if (suffix == QLatin1String("png"))
        data = ReportPng(input);
    else if (suffix == QLatin1String("csv"))
        data = report::ReportCsv(input.content);
    else {
        if (error)
            *error = QCoreApplication::translate("paint", "报告文件名须以 .pdf、.png 或 .csv 结尾：%1").arg(path);
        return false;
    }
    return core::WriteWholeFile(path, data, error);
}

} // namespace paint
