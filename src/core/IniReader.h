#pragma once
// The line scanner of the tool's INI files (the fleet monitor's configuration, limits.ini): QSettings
// reads the values (quoting, escapes) but knows no lines and passes over lines it does not
// understand, so a scan beside it finds each section and key with its line. Every mistake is kept
// with its line and reported all at once, so that a technician fixes the file in one go.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace core {

class IniReader {
public:
    struct Section {
        QString name;
        int line = 0;
        std::vector<std::pair<QString, int>> keys; // in the order of the file
    };

    explicit IniReader(const QString& path);

    // Reads the file's lines; false, with the error noted, when it cannot be read.
    bool scan();

    const QString& path() const { return m_path; }
    const std::vector<Section>& sections() const { return m_sections; }
    const Section* section(const QString& name) const;
    // 0 when the section lacks the key.
    static int lineOf(const Section& s, const QString& key);

    // The value of a key, or nothing when the section lacks it.
    std::optional<QString> text(const Section& s, const QString& key) const;
    // A key that must be there: its value, or nothing after reporting it missing.
    std::optional<QString> required(const Section& s, const QString& key);
    qint64 integer(const Section& s, const QString& key, qint64 low, qint64 high, qint64 fallback);
    bool boolean(const Section& s, const QString& key, bool fallback);
    // A finite decimal number ("30", "-2.5"), or nothing when the key is missing or not one (reported).
    std::optional<double> decimal(const Section& s, const QString& key);
    void unknownKeys(const Section& s, const QStringList& known);

    // Line 0: the file as a whole.
    void error(int line, const QString& text) { m_errors.emplace_back(line, text); }
    void warning(int line, const QString& text) { m_warnings.emplace_back(line, text); }
    bool hasErrors() const { return !m_errors.empty(); }
    // "FILE: line N: what", in the order of the lines, at most a screenful.
    QStringList errors() const { return texts(m_errors); }
    QStringList warnings() const { return texts(m_warnings); }

private:
    QStringList texts(std::vector<std::pair<int, QString>> notes) const;

    QString m_path;
    QSettings m_values;
    std::vector<Section> m_sections;
    std::vector<std::pair<int, QString>> m_errors;
    std::vector<std::pair<int, QString>> m_warnings;
};

// Text from a file, fit for a terminal or the journal: control characters as \xNN.
QString Printable(const QString& text);

} // namespace core
