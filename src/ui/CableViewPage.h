#pragma once
// The tab "温度分布": the cable map of the module's last readings (paint/MapPainter) with its
// statistics beside it, the hot-spot margin, the scale and the report button. The map is one painted
// widget, not a widget per cell; each cell is still reachable by screen readers as a child of the
// map's accessibility interface. What the view shows is the handler's business.

#include "paint/MapPainter.h"
#include "report/CableMap.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace ui {

class CableMapView : public QWidget {
    Q_OBJECT
public:
    explicit CableMapView(QWidget* parent = nullptr);

    // The map shown and its scale; the map must live as long as it is shown.
    void showMap(const report::CableMap* map, const report::Scale& scale);
    const report::CableMap* map() const { return m_map; }
    paint::MapGeometry geometryNow() const;

    // The text of a cell, for hover and screen readers: channel, position, value, state, identity.
    std::function<QString(int channel, int position)> cellText;

signals:
    void cellClicked(int channel, int position);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const report::CableMap* m_map = nullptr;
    report::Scale m_scale;
};

class CableViewPage : public QWidget {
    Q_OBJECT
public:
    explicit CableViewPage(QWidget* parent = nullptr);

    CableMapView* picCableMap = nullptr;
    QLabel* lblCableTime = nullptr;           // module and time of the readings shown
    QTableWidget* tblCableStats = nullptr;    // the module, then each cable: min, mean, max, faults, suspect, silent
    QTableWidget* tblLayerStats = nullptr;    // each layer: mean, max
    QListWidget* lstHotSpots = nullptr;
    QDoubleSpinBox* spnHotMargin = nullptr;   // °C above the layer's mean
    QCheckBox* chkScaleAuto = nullptr;        // the scale from the limits or the data
    QDoubleSpinBox* spnScaleLow = nullptr;
    QDoubleSpinBox* spnScaleHigh = nullptr;
    QPushButton* cmdCableReport = nullptr;
    QLineEdit* txtReportStation = nullptr;    // the place named in the report's page header

    // Fills the statistics from the figures of the map shown.
    void showStatistics(const report::CableMap& map, const report::Statistics& statistics);
};

} // namespace ui
