#pragma once
// The fuzz input as a file, for the readers that take a path.

#include <QString>
#include <cstddef>
#include <cstdint>

// Writes the input into a file of a fresh name in a folder of this process (QSettings caches what
// it read by file name) and removes it again.
class InputFile {
public:
    InputFile(const std::uint8_t* data, std::size_t size, const QString& name = QStringLiteral("input"));
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The folder the input files go into; made at the first use, removed when the process ends.
QString InputFolder();
