#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace ui {

namespace twips {

static double g_scale = 1.0 / 15.0;

double scale()
{
    return g_scale;
}

void setScaleFromScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Never below the 96 DPI layout: smaller would cut the Chinese captions.
    g_scale = std::max(dpi, 96.0) / 1440.0;
}

} // namespace twips

} // namespace ui
