#pragma once
// A progress bar for long work (a batch write of 160 positions), drawn on standard error only when
// that is a terminal, so logs and pipes never get its carriage returns.

#include <QString>
#include <QTextStream>
#include <cstdio>

namespace cli {

bool IsTerminal(std::FILE* stream);

class ProgressBar {
public:
    ProgressBar(QTextStream& stream, bool enabled, const QString& label, int total);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void show(int done);

private:
    QTextStream& m_stream;
    bool m_enabled;
    QString m_label;
    int m_total;
    bool m_drawn = false;
};

} // namespace cli
