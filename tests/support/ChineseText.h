#pragma once
// Whether a text holds Chinese: CJK ideographs, CJK punctuation or full-width forms such as "："
// and "（", which no English text needs.

#include <QStringView>

inline bool IsChinese(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

inline bool HasChinese(QStringView text)
{
    for (const QChar c : text)
        if (IsChinese(c))
            return true;
    return false;
}
