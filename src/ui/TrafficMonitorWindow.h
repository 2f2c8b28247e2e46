#pragma once
// The bus monitor window: a table of the frames that went over the line, following it live, with
// filters by direction and by command, pause, clear, a search by hex bytes, copy and save; below it,
// the selected frame whole, as a hex dump and field by field. The window shows what it is given;
// which frames, and what the buttons do, is the handler's business.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;
class QTreeWidget;

namespace ui {

class StatusLine;

class TrafficMonitorWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrafficMonitorWindow(QWidget* parent = nullptr);

    QComboBox* cboMonitorDirection = nullptr; // all, sent, received
    QComboBox* cboMonitorCommand = nullptr;   // all, then each command
    QPushButton* cmdMonitorPause = nullptr;   // checkable
    QPushButton* cmdMonitorClear = nullptr;
    QLineEdit* txtMonitorFind = nullptr;
    QPushButton* cmdMonitorFind = nullptr;
    QPushButton* cmdMonitorCopy = nullptr;
    QPushButton* cmdMonitorSave = nullptr;
    QSpinBox* spnMonitorLimit = nullptr;      // frames kept at most
    StatusLine* lblMonitorStatus = nullptr;
    QTableView* tblMonitor = nullptr;
    QSplitter* splMonitor = nullptr;          // the table above, the selected frame below
    QPlainTextEdit* txtMonitorHex = nullptr;  // the selected frame's bytes, 16 a line
    QTreeWidget* tvwMonitorFields = nullptr;  // its fields: offset, bytes, name, meaning
};

} // namespace ui
