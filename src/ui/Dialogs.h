#pragma once
// The one seam through which the tool shows message boxes and file dialogs, so that tests can
// answer them and read what was said.

#include <QCoreApplication>
#include <QString>
#include <optional>

class QWidget;

namespace ui {

// The tool's title: the window's, and that of message boxes that have none of their own.
inline constexpr char ApplicationTitleSource[] = QT_TRANSLATE_NOOP("Dialogs", "QX2760L 温湿度一体式模块工具软件");
// As written in the source language, Chinese.
inline const QString ApplicationTitle = QString::fromUtf8(ApplicationTitleSource);
// As shown, in the language of the interface.
inline QString AppTitle()
{
    return QCoreApplication::translate("Dialogs", ApplicationTitleSource);
}

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel };
enum class MsgAnswer { Ok, Cancel };

// Option bits of the common file dialog that the commands ask for. Qt's open dialog already
// behaves so (an existing file only, no read-only box, the process's folder left alone).
namespace FileDialogFlags {
constexpr int HideReadOnly = 0x4;
constexpr int NoChangeDir = 0x8;
constexpr int PathMustExist = 0x800;
constexpr int FileMustExist = 0x1000;
// Ours: the chosen file is appended to, so choosing an existing one needs no warning.
constexpr int AppendsToFile = 0x40000000;
} // namespace FileDialogFlags

struct FileDialogRequest {
    QString title;
    // Filter in the "description|pattern|description|pattern" form, e.g. "txt|*.txt".
    QString filter;
    QString initialFolder;
    int flags = 0;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MsgAnswer message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) = 0;
    // A message with an OK button that does not wait for it: whatever runs goes on meanwhile.
    virtual void notify(const QString& text, const QString& title, MsgIcon icon) = 0;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> openFile(const FileDialogRequest& request) = 0;
    // Asks before replacing an existing file.
    virtual std::optional<QString> saveFile(const FileDialogRequest& request) = 0;
};

// A validation message: the application title, no icon, an OK button.
void ShowAppMessage(Dialogs& dialogs, const QString& text);

// Qt's message boxes and file dialogs.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    MsgAnswer message(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons) override;
    void notify(const QString& text, const QString& title, MsgIcon icon) override;
    std::optional<QString> openFile(const FileDialogRequest& request) override;
    std::optional<QString> saveFile(const FileDialogRequest& request) override;

    // "a|*.a|b|*.*" as Qt's "a (*.a);;b (*.*)".
    static QString qtFilter(const QString& filter);

private:
    QWidget* m_parent;
};

} // namespace ui
