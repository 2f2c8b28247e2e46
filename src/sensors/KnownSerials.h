#pragma once
// What the tool knows of each position: the stored list it last read per module address and
// channel, kept in known-serials.csv in the settings folder. Every read of a stored list refreshes
// the positions it delivered (the others keep what an earlier, longer read left), and the file is
// written whole each time, so a crash never leaves half of it.
//
//     address,channel,position,serial
//     1,3,1,"28 1C 7A 5B 06 00 00 75"

#include <QString>
#include <QStringList>
#include <map>
#include <utility>

namespace sensors {

inline constexpr const char* KnownSerialsFileName = "known-serials.csv";

class KnownSerials {
public:
    explicit KnownSerials(QString path);

    // Reads the file; a missing one is an empty list. Lines that are not records of the file are
    // passed over and named in `errors`.
    void load(QStringList* errors = nullptr);

    // Index p - 1 holds position p; empty when nothing was read.
    QStringList list(int address, int channel) const;
    QString at(int address, int channel, int position) const;

    // Positions 1 to serials.size() of the channel become `serials`; then the whole file is written.
    bool refresh(int address, int channel, const QStringList& serials, QString* error = nullptr);

    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::map<std::pair<int, int>, QStringList> m_lists;
};

// Reads the file afresh (another program may have added lists), refreshes the channel and writes it whole.
bool KeepStoredList(const QString& path, int address, int channel, const QStringList& serials, QString* error = nullptr);

} // namespace sensors
