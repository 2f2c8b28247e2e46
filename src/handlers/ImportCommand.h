#pragma once
// "从文件导入": loads a serial-number list file into ImportedCount and ImportedSerials, lists it
// in the observation window with its validity marks and number column, and puts entry 1 into
// the eight check boxes.

#include "ui/ObservationWindow.h"

#include <QObject>
#include <QStringList>

namespace handlers {

struct WindowContext;

class ImportCommand : public QObject {
    Q_OBJECT
public:
    explicit ImportCommand(WindowContext& window);

    // Click of cmdOpenFile.
    void OpenFile();

private:
    // The specified complaint, with what exactly is wrong beneath it when that is known.
    void fail(const QString& detail = {});

    WindowContext& m_window;
    ui::ObservationWindow m_sn;
    ui::ObservationWindow m_showId;
};

// Puts the bytes of an entry (split at single spaces) into txtSenseSn(0) to txtSenseSn(7), as far
// as the entry goes. False when it has fewer than eight: the boxes from the missing one on keep
// their texts.
bool FillCheckBoxes(WindowContext& window, const QStringList& fields);

} // namespace handlers
