#pragma once
// Frames for the monitor's tests, built from bytes.

#include "serial/Frame.h"

#include <QByteArray>

inline QByteArray Raw(const serial::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

inline serial::Bytes WithCrc(serial::Bytes bytes)
{
    serial::AppendCrc(bytes);
    return bytes;
}

inline serial::Bytes Concat(serial::Bytes a, const serial::Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
