#include "cli/ProgressBar.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

bool IsTerminal(std::FILE* stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

ProgressBar::ProgressBar(QTextStream& stream, bool enabled, const QString& label, int total)
    : m_stream(stream)
    , m_enabled(enabled && total > 0)
    , m_label(label)
    , m_total(total)
{
}

ProgressBar::~ProgressBar()
{
    // The bar's line is wiped so that what follows starts on a clean line.
    if (m_drawn)
        m_stream << '\r' << QString(m_label.size() + 50, QLatin1Char(' ')) << '\r' << Qt::flush;
}

void ProgressBar::show(int done)
{
    if (!m_enabled)
        return;
    constexpr int Width = 30;
    const int filled = Width * done / m_total;
    m_stream << '\r' << m_label << " [" << QString(filled, QLatin1Char('#')) << QString(Width - filled, QLatin1Char(' '))
             << "] " << done << '/' << m_total << Qt::flush;
    m_drawn = true;
}

} // namespace cli
