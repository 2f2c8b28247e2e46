#pragma once
// Serial-number list files for the import and the writing tests, and importing one into a window.

#include "support/TestWindow.h"

#include <QStringList>

// Serial-number text n of a made-up list: valid, and different for every n up to 255.
QString ListSerial(int n);

// A list file as the serial-number save writes it: the count, then one quoted entry per line.
QByteArray ListFile(const QStringList& entries);
QByteArray ListFile(int count, const QStringList& entries);

// Entries 1..n made of ListSerial.
QStringList ListSerials(int n);

// Imports the file through "从文件导入" as the user would choose it in the dialog.
void ImportList(TestWindow& w, const QByteArray& content, const QString& name = QStringLiteral("list.txt"));
