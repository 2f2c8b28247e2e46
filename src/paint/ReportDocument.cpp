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
#include <functional>
#include <numeric>

namespace paint {

namespace {

// Everything is laid out in points on an A4 page.
constexpr double PageWidth = 595;
constexpr double PageHeight = 842;
constexpr double Margin = 36;
constexpr int PdfResolution = 300;
constexpr double PngPixelsPerPoint = 1.5;

QFont Font(int points, bool bold = false)
{
    QFont font;
    font.setPixelSize(points); // the painter's unit is the point
    font.setBold(bold);
    return font;
}

// Lays the report out page by page; with a painter it also draws. Run once without one to count pages.
class Layout {
public:
    Layout(const ReportInput& input, QPainter* painter, std::function<void()> newPage)
        : m_in(input), m_painter(painter), m_newPage(std::move(newPage))
    {
    }

    int run()
    {
        m_y = Margin;
        text(m_in.content.title, Font(14, true));
        for (const QString& fact : m_in.content.facts)
            text(fact, Font(9));
        m_y += 6;

        // The map at the left, the module's and the cables' figures beside it.
        const double mapHeight = std::min(PageHeight - Margin - m_y, 500.0);
        const MapGeometry map(QRectF(Margin, m_y, 290, mapHeight), m_in.map.channels(), m_in.map.positions(), Font(7), {24, 12});
        if (m_painter)
            PaintMap(*m_painter, map, m_in.map, m_in.scale);
        const double besideLeft = map.bounds().right() + 12;
        const double top = m_y;
        for (std::size_t t = 0; t < 2 && t < m_in.content.tables.size(); ++t)
            table(m_in.content.tables[t], besideLeft, PageWidth - Margin - besideLeft);
        m_y = std::max(m_y, top + map.bounds().height()) + 12;
        for (std::size_t t = 2; t < m_in.content.tables.size(); ++t)
            table(m_in.content.tables[t], Margin, PageWidth - 2 * Margin);
        return m_page + 1;
    }

private:
    void breakIfBelow(double height)
    {
        if (m_y + height <= PageHeight - Margin)
            return;
        ++m_page;
        m_y = Margin;
        if (m_painter)
            m_newPage();
    }

    void text(const QString& s, const QFont& font)
    {
        const double height = QFontMetricsF(font).height() + 2;
        breakIfBelow(height);
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(Qt::black);
            m_painter->drawText(QRectF(Margin, m_y, PageWidth - 2 * Margin, height), Qt::AlignLeft | Qt::AlignVCenter, s);
        }
        m_y += height;
    }

    void row(const QStringList& cells, const std::vector<double>& widths, double left, const QFont& font, bool shaded)
    {
        const double height = QFontMetricsF(font).height() + 2;
        if (m_painter) {
            m_painter->setFont(font);
            if (shaded)
                m_painter->fillRect(QRectF(left, m_y, std::accumulate(widths.begin(), widths.end(), 0.0), height), QColor(230, 230, 230));
            m_painter->setPen(Qt::black);
            double x = left;
            for (int k = 0; k < cells.size() && std::size_t(k) < widths.size(); ++k) {
                m_painter->drawText(QRectF(x + 2, m_y, widths[std::size_t(k)] - 4, height), Qt::AlignLeft | Qt::AlignVCenter, cells[k]);
                x += widths[std::size_t(k)];
            }
        }
        m_y += height;
    }

    // Under its title, its header again at the top of each further page.
    void table(const report::ReportTable& t, double left, double width)
    {
        const QFont font = Font(7);
        const QFont bold = Font(7, true);
        const QFontMetricsF metrics(bold);
        std::vector<double> widths(std::size_t(t.header.size()), 0.0);
        const auto measure = [&](const QStringList& cells) {
            for (int k = 0; k < cells.size() && std::size_t(k) < widths.size(); ++k)
                widths[std::size_t(k)] = std::max(widths[std::size_t(k)], metrics.horizontalAdvance(cells[k]) + 6);
        };
        measure(t.header);
        for (const QStringList& r : t.rows)
            measure(r);
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        if (total > width)
            for (double& w : widths)
                w *= width / total;
        const double rowHeight = metrics.height() + 2;
        m_y += 4;
        breakIfBelow(3 * rowHeight);
        if (m_painter) {
            m_painter->setFont(Font(9, true));
            m_painter->setPen(Qt::black);
            m_painter->drawText(QRectF(left, m_y, width, rowHeight + 3), Qt::AlignLeft | Qt::AlignVCenter, t.title);
        }
        m_y += rowHeight + 3;
        row(t.header, widths, left, bold, true);
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            if (m_y + rowHeight > PageHeight - Margin) {
                breakIfBelow(rowHeight * 2);
                row(t.header, widths, left, bold, true);
            }
            row(t.rows[r], widths, left, font, r % 2 == 1);
        }
        if (t.rows.empty())
            row({QCoreApplication::translate("paint", "无")}, widths, left, font, false);
    }

    const ReportInput& m_in;
    QPainter* m_painter;
    std::function<void()> m_newPage;
    double m_y = 0;
    int m_page = 0;
};

} // namespace

QByteArray ReportPdf(const ReportInput& input)
{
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
        Layout(input, &painter, [&writer] { writer.newPage(); }).run();
    }
    return pdf;
}

QByteArray ReportPng(const ReportInput& input)
{
    const int pages = Layout(input, nullptr, {}).run();
    QImage image(int(PageWidth * PngPixelsPerPoint), int(PageHeight * PngPixelsPerPoint * pages), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(PngPixelsPerPoint, PngPixelsPerPoint);
        Layout(input, &painter, [&painter] {
            painter.setPen(QColor(160, 160, 160));
            painter.drawLine(QPointF(0, PageHeight), QPointF(PageWidth, PageHeight));
            painter.translate(0, PageHeight);
        }).run();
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
