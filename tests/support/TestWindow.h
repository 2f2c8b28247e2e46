#pragma once
// A main window in a temporary application folder, on a scripted line, with scripted dialogs.

#include "support/ScriptedDialogs.h"
#include "support/ScriptedTransport.h"
#include "ui/MainWindow.h"
#include "window/ToolWindow.h"
#include "window/WindowHandlers.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TestWindow {
public:
    using Files = std::initializer_list<std::pair<QString, QByteArray>>;
    // Makes the window's line from the application folder, for a window on a real line.
    using TransportFactory = std::function<serial::SerialTransport*(const QString& appFolder)>;

    // Settings files (empty ones are left out) and any other files written before start-up. With a
    // transport factory, the window is on that line and `line` stays null.
    explicit TestWindow(const QByteArray& commSet = "4,9600\r\n", const QByteArray& modSet = "1,1,40,1\r\n",
                        Files moreFiles = {}, const TransportFactory& transport = {});
    // The same on a line made beforehand, such as the simulated module; `line` is then null.
    explicit TestWindow(serial::SerialTransport* transport, const QByteArray& commSet = "4,9600\r\n",
                        const QByteArray& modSet = "1,1,40,1\r\n", Files moreFiles = {});

    // The view's controls; the rest of the composed window through the accessors below.
    ui::MainWindow* operator->() { return &window->view(); }
    ui::MainWindow& operator*() { return window->view(); }
    handlers::AppState& state() { return window->state(); }
    serial::SerialControl* comm() { return window->comm(); }
    window::WindowHandlers& handlers() { return window->handlers(); }
    handlers::WindowContext& context() { return window->context(); }

    void writeFile(const QString& name, const QByteArray& content);
    QByteArray readFile(const QString& name) const;
    QString path(const QString& name) const;

    // The bytes of every frame sent, as hex text ("01 03 ...").
    QStringList sentFrames() const;

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ScriptedTransport* line = nullptr;
    std::unique_ptr<window::ToolWindow> window;

private:
    void start(serial::SerialTransport* transport, const QByteArray& commSet, const QByteArray& modSet, Files moreFiles);
};

// Hex text "01 03 00" as bytes.
QByteArray HexBytes(const char* hex);
// Bytes with their checksum appended: a frame that passes the answer checks when its fields do.
QByteArray WithChecksum(const QByteArray& bytes);
// The same from hex text.
QByteArray HexFrame(const char* hex);
