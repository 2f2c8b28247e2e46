#include "core/IniReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace core {

IniReader::IniReader(const QString& path)
    : m_path(path)
    , m_values(path, QSettings::IniFormat)
{
}

bool IniReader::scan()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error(0, QCoreApplication::translate("IniReader", "无法读取：%1").arg(file.errorString()));
        return false;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                error(lineNumber, QCoreApplication::translate("IniReader", "节名缺少结尾的“]”"));
                continue;
            }
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (const Section* earlier = section(name))
                error(lineNumber, QCoreApplication::translate("IniReader", "[%1] 重复出现（首次在第 %2 行）").arg(name).arg(earlier->line));
            else
                m_sections.push_back({name, lineNumber, {}});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            error(lineNumber, QCoreApplication::translate("IniReader", "“%1”既不是 [节] 也不是 键=值 行").arg(line));
            continue;
        }
        const QString key = line.left(equals).trimmed();
        if (m_sections.empty()) {
            error(lineNumber, QCoreApplication::translate("IniReader", "“%1”位于所有 [节] 之前").arg(key));
            continue;
        }
        auto& keys = m_sections.back().keys;
        const auto earlier = std::ranges::find(keys, key, &std::pair<QString, int>::first);
        if (earlier != keys.end())
            error(lineNumber, QCoreApplication::translate("IniReader", "%1 重复出现（首次在第 %2 行）").arg(key).arg(earlier->second));
        else
            keys.emplace_back(key, lineNumber);
    }
    return true;
}

const IniReader::Section* IniReader::section(const QString& name) const
{
    const auto found = std::ranges::find(m_sections, name, &Section::name);
    return found == m_sections.end() ? nullptr : &*found;
}

int IniReader::lineOf(const Section& s, const QString& key)
{
    const auto found = std::ranges::find(s.keys, key, &std::pair<QString, int>::first);
    return found == s.keys.end() ? 0 : found->second;
}

std::optional<QString> IniReader::text(const Section& s, const QString& key) const
{
    if (lineOf(s, key) == 0)
        return std::nullopt;
    const QVariant value = m_values.value(s.name + QLatin1Char('/') + key);
    // An unquoted comma makes a list of the value; the file meant the text.
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                    : value.toString().trimmed();
}

std::optional<QString> IniReader::required(const Section& s, const QString& key)
{
    auto value = text(s, key);
    if (!value || value->isEmpty()) {
        error(value ? lineOf(s, key) : s.line, QCoreApplication::translate("IniReader", "[%1] 缺少 %2").arg(s.name, key));
        return std::nullopt;
    }
    return value;
}

qint64 IniReader::integer(const Section& s, const QString& key, qint64 low, qint64 high, qint64 fallback)
{
    const auto value = text(s, key);
    if (!value)
        return fallback;
    bool ok = false;
    const qint64 number = value->toLongLong(&ok, 10);
    if (!ok || number < low || number > high) {
        error(lineOf(s, key), QCoreApplication::translate("IniReader", "%1 须为 %2 到 %3 的整数，而不是“%4”")
                                  .arg(key).arg(low).arg(high).arg(*value));
        return fallback;
    }
    return number;
}

bool IniReader::boolean(const Section& s, const QString& key, bool fallback)
{
    const auto value = text(s, key);
    if (!value)
        return fallback;
    static const QStringList yes{"true", "yes", "on", "1"}, no{"false", "no", "off", "0"};
    if (yes.contains(value->toLower()))
        return true;
    if (no.contains(value->toLower()))
        return false;
    error(lineOf(s, key), QCoreApplication::translate("IniReader", "%1 须为 true 或 false，而不是“%2”").arg(key, *value));
    return fallback;
}

std::optional<double> IniReader::decimal(const Section& s, const QString& key)
{
    const auto value = text(s, key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(*value, &ok);
    if (!ok || !std::isfinite(number)) {
        error(lineOf(s, key), QCoreApplication::translate("IniReader", "%1 须为数字，如 30 或 -2.5，而不是“%2”").arg(key, *value));
        return std::nullopt;
    }
    return number;
}

void IniReader::unknownKeys(const Section& s, const QStringList& known)
{
    for (const auto& [key, line] : s.keys)
        if (!known.contains(key))
            error(line, QCoreApplication::translate("IniReader", "[%1] 没有键 %2").arg(s.name, key));
}

// A file of junk gives a screenful, not thousands of lines.
QStringList IniReader::texts(std::vector<std::pair<int, QString>> notes) const
{
    constexpr qsizetype Shown = 20;
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    for (const auto& [line, text] : notes) {
        if (texts.size() == Shown) {
            texts << QCoreApplication::translate("IniReader", "%1：另有 %2 处错误").arg(Printable(m_path)).arg(qsizetype(notes.size()) - Shown);
            break;
        }
        texts << Printable(line > 0 ? QCoreApplication::translate("IniReader", "%1：第 %2 行：%3").arg(m_path).arg(line).arg(text)
                                    : QCoreApplication::translate("IniReader", "%1：%2").arg(m_path, text));
    }
    return texts;
}

QString Printable(const QString& text)
{
    QString printable;
    printable.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            printable += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            printable += c;
    }
    return printable;
}

} // namespace core
