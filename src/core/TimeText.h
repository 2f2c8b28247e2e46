#pragma once
// How readings are stamped: local time with its offset from UTC, to the millisecond
// ("2024-05-01T10:00:00.123+02:00"), so that a reader anywhere knows the instant.

#include <QDateTime>
#include <QString>

QString LocalTimeText(const QDateTime& time = QDateTime::currentDateTime());
