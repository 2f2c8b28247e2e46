/*
 * Drives the login window and its first-account dialog the way a user would, against real files in
 * a temporary folder, and checks what is shown, stored and signalled. A Login object carries the
 * folder, the scripted dialogs and the credential store from one opened window to the next, so
 * calling open() twice plays two program starts over the same data. login.set supplies the
 * accounts and startlogin.set the remembered name, while a remembered password goes through the
 * store, whose answer needs a turn of the event loop. Files, store contents and store availability
 * therefore have to be in place before the window loads.
 */
#include "login/UserFile.h"
#include "support/MemoryCredentialStore.h"
#include "support/ScriptedDialogs.h"
#include "support/TestWindow.h"
#include "ui/DefaultAccountDialog.h"
#include "ui/LoginWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The expected texts are spelled out here and compared whole, so a change of wording in the window
// fails the tests. The leading blank of LoginFailedText counts too.
const QString WrongText = QStringLiteral("用户名或密码错误!");
const QString EmptyNameText = QStringLiteral("用户名不能为空!");
const QString LoginFailedText = QStringLiteral(" 登录失败，请检查您是否有此权限或与系统管理员联系！");

// A login window in a temporary application folder, with scripted dialogs and an in-memory
// credential store. Files given as empty are left out, so the window finds them missing.
struct Login {
    // The files are written before a window exists, because Load() reads them. An empty argument
    // means no file, so a file that exists with no content cannot be set up this way; call write()
    // for that.
    explicit Login(const QByteArray& loginSet = {}, const QByteArray& startLoginSet = {})
    {
        if (!loginSet.isEmpty())
            write(QStringLiteral("login.set"), loginSet);
        if (!startLoginSet.isEmpty())
            write(QStringLiteral("startlogin.set"), startLoginSet);
    }

    // Opens a new login window on the folder, as the program does at each start.
    bool open()
    {
        // Only the window is replaced. Folder, store, shown messages and accountAsks carry over,
        // so a second call sees what the first start left behind, and message counts run on across
        // starts.
        window = std::make_unique<ui::LoginWindow>(dialogs, store, dir.path());
        // A new spy for each window, so count() gives the logins of this start and not those of
        // earlier ones.
        loggedIn = std::make_unique<QSignalSpy>(window.get(), &ui::LoginWindow::LoggedIn);
        // Has to be set before Load(), which asks for the account when login.set is missing. The
        // lambda keeps a pointer to this object, so a Login must stay where it was built while its
        // window lives.
        window->askDefaultAccount = [this]() -> std::optional<login::UserRecord> {
            ++accountAsks;
            return defaultAccount;
        };
        // False means the program would not go on, for example after a cancelled first account;
        // the window then stays hidden but can still be inspected.
        const bool loaded = window->Load();
        if (loaded)
            window->show();
        // The credential store answers through the event loop.
        QCoreApplication::processEvents();
        return loaded;
    }

    // Fills all three inputs, since the boxes may hold a remembered login, and clicks OK. The
    // click runs its handlers before it returns, so callers can check the result on the next line.
    void logIn(const QString& name, const QString& password, bool remember)
    {
        window->txtUserName->setText(name);
        window->txtPassword->setText(password);
        window->Check1->setChecked(remember);
        window->cmdOK->click();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Truncates, so a second write to the same name replaces the content and does not append to
    // it.
    void write(const QString& name, const QByteArray& content) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }

    // A file that cannot be opened gives an empty array, just like an empty file. Comparisons with
    // a non-empty expected content therefore also prove that the file exists.
    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Members are destroyed in reverse order: the spy and the window go first, then the store,
    // dialogs and folder the window was given. Keep the window declared after them.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    MemoryCredentialStore store;
    // The account given at a first start; reset it to play a user who cancels the question.
    std::optional<login::UserRecord> defaultAccount = login::UserRecord{QStringLiteral("admin"), QStringLiteral("s3cret")};
    // Counts the questions over all starts, which is how firstStart() proves that the second start
    // does not ask again.
    int accountAsks = 0;
    std::unique_ptr<ui::LoginWindow> window;
    std::unique_ptr<QSignalSpy> loggedIn;
};

// The ways a row of login_data() can end its typing. EnterOnWindow sends the key to the check box,
// which stands for any place outside the two text boxes.
enum class Action { ClickOK, EnterInName, EnterInPassword, EnterOnWindow, ClickCancel };

} // namespace

// Lets QtTest carry an Action in a data column. It has to stand at global scope, outside the
// unnamed namespace, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Action)

class TestLoginWindow : public QObject {
    Q_OBJECT
private slots:
    void layout()
    {
        // With login.set present no account is asked for, so Load() goes straight through to the
        // window.
        Login login("\"a\",\"b\"\r\n");
        QVERIFY(login.open());
        ui::LoginWindow& w = *login.window;
        QCOMPARE(w.objectName(), QStringLiteral("frmLogin"));
        QCOMPARE(w.windowTitle(), QStringLiteral("登录"));
        QCOMPARE(w.Label1->text(), QStringLiteral("QX8300多通道温度采集仪工具软件"));
        QCOMPARE(w.findChild<QLabel*>("lblLabels_0")->text(), QStringLiteral("用户名(&U):"));
        QCOMPARE(w.findChild<QLabel*>("lblLabels_1")->text(), QStringLiteral("密  码(&P):"));
        // The buddy is what makes the &P in the label text move the focus to the password box.
        QCOMPARE(w.lblLabels[1]->buddy(), w.txtPassword);
        QCOMPARE(w.Check1->text(), QStringLiteral("记住用户名和密码"));
        QVERIFY(!w.Check1->isChecked());
        QCOMPARE(w.cmdOK->text(), QStringLiteral("确定"));
        QCOMPARE(w.cmdCancel->text(), QStringLiteral("取消"));
        // Five characters, two Chinese, a space and two Latin, must show as five asterisks: one
        // per character, whatever its width or encoding.
        w.txtPassword->setText(QStringLiteral("密码 pw"));
        QCOMPARE(w.txtPassword->displayText(), QStringLiteral("*****"));
        QVERIFY(w.findChild<QLineEdit*>("txtUserName"));
        QVERIFY(w.testAttribute(Qt::WA_QuitOnClose));
    }

    // The cases of a login, from a first start in an empty folder to Cancel. Accounts in
    // login.set are written by hand with plain passwords, except where the first start made one.
    void login_data()
    {
        // Each row streams its values in this column order, and login() fetches them by these
        // names and types. A new column needs a value in every row at the same place.
        QTest::addColumn<QByteArray>("loginSet");
        QTest::addColumn<QByteArray>("startLoginSet");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("startLoginAfter");

        const QByteArray tech = "\"tech\",\"pw1\"\r\n";
        // One record with an empty name and password, which is also what a start writes when
        // startlogin.set is missing.
        const QByteArray none = "\"\",\"\"\r\n";
        // Remembering appends a record and keeps the blank one. The password field stays empty
        // because the password itself goes to the credential store.
        const QByteArray rememberedTech = none + "\"tech\",\"\"\r\n";
        const QStringList quiet;

        QTest::newRow("first start") << QByteArray() << QByteArray() << "" << "admin" << "s3cret" << false
                                     << Action::ClickOK << "admin" << quiet << none;
        // Differs from the chosen password in the first letter's case only. Both files have been
        // made by then, so startlogin.set holds the blank record although the login fails.
        QTest::newRow("first start, wrong password") << QByteArray() << QByteArray() << "" << "admin" << "S3cret" << false
                                                     << Action::ClickOK << "" << QStringList{WrongText} << none;
        QTest::newRow("remembered") << tech << none << "" << "tech" << "pw1" << true << Action::ClickOK << "tech" << quiet
                                    << rememberedTech;
        // Leaving the box unticked does not forget the earlier login: the file comes out exactly
        // as it went in.
        QTest::newRow("not remembered") << tech << rememberedTech << "tech" << "tech" << "pw1" << false << Action::ClickOK
                                        << "tech" << quiet << rememberedTech;
        // Both matching accounts are gone through, so the name is appended twice: the blank
        // record, then tech, then tech again. The login is still signalled once, which login()
        // checks by the count.
        QTest::newRow("listed twice") << tech + tech << none << "" << "tech" << "pw1" << true << Action::ClickOK << "tech"
                                      << quiet << rememberedTech + "\"tech\",\"\"\r\n";
        QTest::newRow("name case") << tech << none << "" << "Tech" << "pw1" << true << Action::ClickOK << ""
                                   << QStringList{WrongText} << none;
        QTest::newRow("password case") << tech << none << "" << "tech" << "PW1" << false << Action::ClickOK << ""
                                       << QStringList{WrongText} << none;
        // An account stored with an empty password accepts an empty box; only an empty name is
        // turned away before the comparison.
        QTest::newRow("empty password field") << QByteArray("\"guest\",\"\"\r\n") + tech << none << "" << "guest" << ""
                                              << false << Action::ClickOK << "guest" << quiet << none;
        // The list does hold a record matching the two empty boxes, yet the message is the one for
        // an empty name, so that check comes before the search.
        QTest::newRow("empty name") << QByteArray("\"\",\"\"\r\n") << none << "" << "" << "" << false << Action::ClickOK
                                    << "" << QStringList{EmptyNameText} << none;
        // Enter in the name box only moves on to the password. Name and password are right and the
        // box is ticked, so a login by mistake would show both in the signal and in the file.
        QTest::newRow("enter in name") << tech << none << "" << "tech" << "pw1" << true << Action::EnterInName << "" << quiet
                                       << none;
        QTest::newRow("enter in password") << tech << none << "" << "tech" << "pw1" << true << Action::EnterInPassword
                                           << "tech" << quiet << rememberedTech;
        QTest::newRow("enter in password, wrong") << tech << none << "" << "tech" << "pw" << false
                                                  << Action::EnterInPassword << "" << QStringList{WrongText} << none;
        QTest::newRow("enter on window") << tech << none << "" << "tech" << "pw1" << false << Action::EnterOnWindow
                                         << "tech" << quiet << none;
        // Everything is typed correctly and ticked, so this proves that Cancel neither logs in nor
        // remembers.
        QTest::newRow("cancel") << tech << none << "" << "tech" << "pw1" << true << Action::ClickCancel << "" << quiet
                                << none;
    }
    void login()
    {
        QFETCH(QByteArray, loginSet);
        QFETCH(QByteArray, startLoginSet);
        QFETCH(QString, shownName);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, remember);
        QFETCH(Action, action);
        QFETCH(QString, user);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, startLoginAfter);

        Login login(loginSet, startLoginSet);
        QVERIFY(login.open());
        ui::LoginWindow& w = *login.window;
        QCOMPARE(w.txtUserName->text(), shownName);
        // Empty even where a name is shown: the file has no password for it and this test puts
        // nothing into the store beforehand.
        QCOMPARE(w.txtPassword->text(), QString());

        w.txtUserName->setText(name);
        w.txtPassword->setText(password);
        w.Check1->setChecked(remember);
        // Return and the keypad's Enter are different key codes; the rows use both, so both have
        // to work.
        switch (action) {
        case Action::ClickOK: QTest::mouseClick(w.cmdOK, Qt::LeftButton); break;
        case Action::EnterInName: QTest::keyClick(w.txtUserName, Qt::Key_Return); break;
        case Action::EnterInPassword: QTest::keyClick(w.txtPassword, Qt::Key_Enter); break;
        case Action::EnterOnWindow: QTest::keyClick(w.Check1, Qt::Key_Return); break;
        case Action::ClickCancel: QTest::mouseClick(w.cmdCancel, Qt::LeftButton); break;
        }

        QCOMPARE(w.CurrentUser, user);
        // An empty expected user stands for no login, so the signal count follows from it: one for
        // a name, none otherwise.
        QCOMPARE(login.loggedIn->count(), user.isEmpty() ? 0 : 1);
        QCOMPARE(login.dialogs.texts(), messages);
        for (const ShownMessage& m : login.dialogs.messages) {
            QCOMPARE(m.title, QStringLiteral("系统出错提示"));
            QCOMPARE(m.icon, ui::MsgIcon::Exclamation);
        }
        // Read after the action, so it covers both the blank file made by the start and whatever
        // the login appended.
        QCOMPARE(login.read("startlogin.set"), startLoginAfter);
        // A failed login leaves the window open with the boxes as typed; a login or Cancel closes it.
        QCOMPARE(w.isVisible(), user.isEmpty() && action != Action::ClickCancel);
        if (action == Action::EnterInName) {
            QCOMPARE(QApplication::focusWidget(), w.txtPassword);
            QCOMPARE(w.txtUserName->text(), name);
        }
    }

    void firstStart()
    {
        Login login;
        QVERIFY(login.open());
        QCOMPARE(login.accountAsks, 1);
        const std::vector<login::UserRecord> records = login::ReadUserRecords(login.path("login.set"));
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records[0].name, QStringLiteral("admin"));
        // The password was given in plain text, so the prefix shows it was hashed before login.set
        // was written.
        QVERIFY(records[0].password.startsWith(QStringLiteral("$argon2id$")));
        QCOMPARE(login.read("startlogin.set"), QByteArray("\"\",\"\"\r\n"));

        // Asked once: the next start finds login.set.
        QVERIFY(login.open());
        QCOMPARE(login.accountAsks, 1);

        Login cancelled;
        // Without an account Load() fails quietly: no message, and no login.set, so that the next
        // start asks again.
        cancelled.defaultAccount.reset();
        QVERIFY(!cancelled.open());
        QVERIFY(!QFile::exists(cancelled.path("login.set")));
        QVERIFY(cancelled.dialogs.messages.isEmpty());
    }

    // The real first-account dialog, as the window shows it at a first start.
    void firstStartThroughTheDialog()
    {
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        // Built directly, because Login::open() would put its own answer in place of the real
        // dialog.
        ui::LoginWindow window(dialogs, store, dir.path());
        bool driven = false;
        // Queued before Load(), which blocks while the modal dialog is open; the dialog's own
        // event loop then runs this and fills it in. Queued after Load(), it would come too late
        // and the test would hang.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ui::DefaultAccountDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->txtUserName->setText(QStringLiteral("张工"));
            // Comma and quotes are the separators of the account file, so they check that such a
            // password survives the way from dialog to login.
            dialog->txtPassword->setText(QStringLiteral("a,b \"c\""));
            dialog->txtPasswordAgain->setText(QStringLiteral("a,b \"c\""));
            dialog->cmdOK->click();
            driven = true;
        });
        QVERIFY(window.Load());
        // A QVERIFY inside the lambda leaves only the lambda. This one makes sure that the dialog
        // really appeared and was driven to its end.
        QVERIFY(driven);
        QCOMPARE(window.UserNames[0], QStringLiteral("张工"));
        window.txtUserName->setText(QStringLiteral("张工"));
        window.txtPassword->setText(QStringLiteral("a,b \"c\""));
        window.OK();
        QCOMPARE(window.CurrentUser, QStringLiteral("张工"));
    }

    void defaultAccountDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        QTest::newRow("good") << "admin" << "pw" << "pw" << "";
        QTest::newRow("empty name") << "" << "pw" << "pw" << EmptyNameText;
        QTest::newRow("empty password") << "admin" << "" << "" << "密码不能为空!";
        // Differs in case only, so the two entries are compared exactly.
        QTest::newRow("typed differently") << "admin" << "pw" << "Pw" << "两次输入的密码不一致!";
        // 1000 is still allowed, 1001 is not. The limit counts characters and not bytes: this name
        // takes 3000 bytes in UTF-8 and is accepted.
        QTest::newRow("1000 characters") << QString(1000, QChar(0x6E29)) << QString(1000, 'p') << QString(1000, 'p') << "";
        QTest::newRow("1001 characters") << QString(1001, 'n') << "pw" << "pw" << "用户名和密码不能超过 1000 个字符!";
        QTest::newRow("password of 1001") << "admin" << QString(1001, 'p') << QString(1001, 'p') << "用户名和密码不能超过 1000 个字符!";
    }
    void defaultAccountDialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        ui::DefaultAccountDialog dialog(dialogs);
        dialog.show();
        dialog.txtUserName->setText(name);
        dialog.txtPassword->setText(password);
        dialog.txtPasswordAgain->setText(again);
        // The repeated password is masked as well, one asterisk per character.
        QCOMPARE(dialog.txtPasswordAgain->displayText(), QString(again.size(), '*'));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        if (message.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(dialogs.messages.isEmpty());
            QCOMPARE(dialog.account().name, name);
            QCOMPARE(dialog.account().password, password);
        } else {
            // A refused entry leaves the dialog open for correction, with exactly one message.
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialogs.texts(), QStringList{message});
            QCOMPARE(dialogs.messages[0].title, QStringLiteral("系统出错提示"));
        }
        // After a refusal this is what closes the dialog; after an accepted account it is hidden
        // already and must stay so.
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    // Awkward names and passwords chosen at the first start log in, and the remembered login
    // shows them exactly at the next start.
    void awkwardAccounts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("commas") << "a,b," << ",,";
        QTest::newRow("quotes") << "\"tech\"" << "\"\"\"";
        QTest::newRow("spaces") << "  张 三  " << "  ";
        // Both are exactly 1000 characters long, the password being 999 letters and a closing
        // quote, so the longest allowed entry and the quoting are tried together.
        QTest::newRow("1000 characters") << QString(1000, QChar(0x6E29)) << QString(999, 'q') + "\"";
    }
    void awkwardAccounts()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        Login login;
        // Goes in through askDefaultAccount, so the dialog and its checks play no part here.
        login.defaultAccount = login::UserRecord{name, password};
        QVERIFY(login.open());
        login.logIn(name, password, true);
        QCOMPARE(login.window->CurrentUser, name);

        // A second start on the same folder and store: the name has to come back from
        // startlogin.set and the password from the store.
        QVERIFY(login.open());
        QCOMPARE(login.window->txtUserName->text(), name);
        QCOMPARE(login.window->txtPassword->text(), password);
        // The boxes are left untouched, so a blank lost or added on the way would make this login
        // fail.
        login.window->cmdOK->click();
        QCOMPARE(login.window->CurrentUser, name);
        QVERIFY(login.dialogs.messages.isEmpty());
    }

    // The password of a remembered login comes back from the credential store; without one
    // only the user name is remembered.
    void rememberedPassword_data()
    {
        QTest::addColumn<bool>("storeAvailable");
        QTest::newRow("credential store") << true;
        QTest::newRow("no credential store") << false;
    }
    void rememberedPassword()
    {
        QFETCH(bool, storeAvailable);
        Login login("\"tech\",\"pw1\"\r\n\"other\",\"pw2\"\r\n");
        // Set before the first start, so the store is missing both when the password is saved and
        // when it is asked for.
        login.store.available = storeAvailable;
        QVERIFY(login.open());
        login.logIn(QStringLiteral("tech"), QStringLiteral("pw1"), true);
        QCOMPARE(login.loggedIn->count(), 1);

        QVERIFY(login.open());
        QCOMPARE(login.window->txtUserName->text(), QStringLiteral("tech"));
        // Without the store the box stays empty and no message appears; the password is not put
        // into the file as a substitute.
        QCOMPARE(login.window->txtPassword->text(), storeAvailable ? QStringLiteral("pw1") : QString());

        // A later login without the tick changes nothing that is remembered.
        login.logIn(QStringLiteral("other"), QStringLiteral("pw2"), false);
        QCOMPARE(login.window->CurrentUser, QStringLiteral("other"));
        // A third start still shows tech, although other was the last to log in.
        QVERIFY(login.open());
        QCOMPARE(login.window->txtUserName->text(), QStringLiteral("tech"));
        QCOMPARE(login.window->txtPassword->text(), storeAvailable ? QStringLiteral("pw1") : QString());
        QVERIFY(login.dialogs.messages.isEmpty());
    }

    // A late answer of the credential store does not overwrite what the technician typed.
    void lateRememberedPassword()
    {
        Login login("\"tech\",\"pw1\"\r\n", "\"tech\",\"\"\r\n");
        // Put straight into the store, with startlogin.set naming tech, so the very first start
        // has a password to fetch.
        login.store.passwords.insert(QStringLiteral("tech"), QStringLiteral("pw1"));
        // open() is avoided here because it runs the event loop, and the answer would arrive
        // before anything is typed.
        login.window = std::make_unique<ui::LoginWindow>(login.dialogs, login.store, login.dir.path());
        QVERIFY(login.window->Load());
        // The request is out but not answered yet. Without this check the test would also pass if
        // the store had never been asked.
        QCOMPARE(login.store.reads, 1);
        QTest::keyClicks(login.window->txtPassword, QStringLiteral("typed"));
        // Now the answer arrives, and finds a box that is no longer empty.
        QCoreApplication::processEvents();
        QCOMPARE(login.window->txtPassword->text(), QStringLiteral("typed"));
    }

    // A startlogin.set from before, with the password in the file, still fills the boxes.
    void rememberedPasswordInAnOlderFile()
    {
        Login login("\"tech\",\"pw1\"\r\n", "\"\",\"\"\r\n\"tech\",\"pw1\"\r\n");
        QVERIFY(login.open());
        QCOMPARE(login.window->txtPassword->text(), QStringLiteral("pw1"));
        // The password in the file is enough, so the store is not asked at all.
        QCOMPARE(login.store.reads, 0);
    }

    // No file the program writes holds a password as typed, in any encoding.
    void noPasswordInTheClear()
    {
        const QString password = QStringLiteral("Kennwort-密码-4711");
        Login login;
        login.defaultAccount = login::UserRecord{QStringLiteral("admin"), password};
        QVERIFY(login.open());
        // Ticked, so that both files are written after the password is known: login.set by the
        // first start and startlogin.set by this login.
        login.logIn(QStringLiteral("admin"), password, true);
        QCOMPARE(login.window->CurrentUser, QStringLiteral("admin"));
        QVERIFY(login.open());
        // Shows that the password really was remembered, so its absence from the files is not just
        // because nothing was saved.
        QCOMPARE(login.window->txtPassword->text(), password);

        // The raw memory of the string, two bytes per UTF-16 unit.
        const QByteArray utf16(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
        // The plain ASCII beginning is searched for separately: it would turn up in any encoding
        // that keeps ASCII as it is, even if the Chinese characters were changed.
        const QList<QByteArray> forms{password.toUtf8(), utf16, password.toLocal8Bit(), QByteArray("Kennwort")};
        int files = 0;
        for (QDirIterator it(login.dir.path(), QDir::Files); it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const QByteArray& form : forms)
                QVERIFY2(!bytes.contains(form), qPrintable(file.fileName()));
            ++files;
        }
        // login.set and startlogin.set. The count guards against a loop that passes because it
        // found no files, and against a further file appearing unnoticed.
        QCOMPARE(files, 2);
    }

    void moreThan101Accounts()
    {
        QByteArray loginSet;
        // u0 to u100 make 101 accounts, the most that are read; late and later come as the 102nd
        // and 103rd.
        for (int i = 0; i < 101; ++i)
            loginSet += QStringLiteral("\"u%1\",\"p%1\"\r\n").arg(i).toUtf8();
        loginSet += "\"late\",\"p\"\r\n\"later\",\"p\"\r\n";
        Login login(loginSet);
        QVERIFY(login.open());
        QCOMPARE(login.dialogs.messages.size(), 1);
        QCOMPARE(login.dialogs.messages[0].title, QStringLiteral("提示"));
        QVERIFY(login.dialogs.messages[0].text.contains(QStringLiteral("101")));

        // Its password is right, but the account lies past the limit and is treated like an
        // unknown one.
        login.logIn(QStringLiteral("late"), QStringLiteral("p"), false);
        QCOMPARE(login.dialogs.texts().last(), WrongText);
        login.logIn(QStringLiteral("u100"), QStringLiteral("p100"), false);
        QCOMPARE(login.window->CurrentUser, QStringLiteral("u100"));
        // One message for the limit and one for the refused late; the login of u100 adds none.
        QCOMPARE(login.dialogs.messages.size(), 2);

        // The main window's start-up reads the same 101, silently.
        TestWindow main("4,9600\r\n", "1,1,40,1\r\n", {{"login.set", loginSet}});
        // Index 100 is the 101st name, the last one kept.
        QCOMPARE(main.state().UserNames[100], QStringLiteral("u100"));
        QVERIFY(main.dialogs.messages.isEmpty());
    }

    // A hash that would cost gigabytes is refused at once and named when the window opens; the
    // other accounts log in as before.
    void costlyHash()
    {
        // The m parameter counts KiB, so 4194304 asks for 4 GiB of memory for a single check of
        // the password.
        Login login("\"admin\",\"$argon2id$v=19$m=4194304,t=1,p=1$c29tZXNhbHRzb21lc2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\"\r\n"
                    "\"tech\",\"pw1\"\r\n");
        QVERIFY(login.open());
        QCOMPARE(login.dialogs.messages.size(), 1);
        QCOMPARE(login.dialogs.messages[0].title, QStringLiteral("系统出错提示"));
        QVERIFY(login.dialogs.messages[0].text.contains(QStringLiteral("login.set")));
        QVERIFY(login.dialogs.messages[0].text.contains(QStringLiteral("admin")));
        // The refused account answers like a wrong password, with no second message about the
        // hash.
        login.logIn(QStringLiteral("admin"), QStringLiteral("hashhash"), false);
        QCOMPARE(login.dialogs.texts().last(), WrongText);
        login.logIn(QStringLiteral("tech"), QStringLiteral("pw1"), false);
        QCOMPARE(login.loggedIn->count(), 1);
    }

    void filesThatCannotBeCreated()
    {
        Login login;
        // The folder is never made, so login.set is missing and cannot be created either.
        const QString missingFolder = login.path("gone");
        login.window = std::make_unique<ui::LoginWindow>(login.dialogs, login.store, missingFolder);
        login.window->askDefaultAccount = [] { return std::optional<login::UserRecord>(login::UserRecord{"admin", "pw"}); };
        // The account is given, but it cannot be saved, so the start ends here with one message
        // naming the file.
        QVERIFY(!login.window->Load());
        QCOMPARE(login.dialogs.messages.size(), 1);
        QVERIFY(login.dialogs.messages[0].text.startsWith(QStringLiteral("无法创建文件")));
        QVERIFY(login.dialogs.messages[0].text.contains(QStringLiteral("login.set")));
    }

    void filesThatCannotBeRead()
    {
        // A folder in the file's place: exists, but cannot be read or written, even by root.
        Login unreadableList;
        QVERIFY(QDir(unreadableList.dir.path()).mkdir(QStringLiteral("login.set")));
        QVERIFY(unreadableList.open());
        // The name login.set exists, so this is not taken for a first start and nobody is asked
        // for a new account.
        QCOMPARE(unreadableList.accountAsks, 0);
        QCOMPARE(unreadableList.dialogs.messages.size(), 1);
        QVERIFY(unreadableList.dialogs.messages[0].text.startsWith(QStringLiteral("无法读取文件")));
        // With no list read there are no accounts, and the window stays usable but refuses
        // everyone.
        unreadableList.logIn(QStringLiteral("admin"), QStringLiteral("s3cret"), false);
        QCOMPARE(unreadableList.dialogs.texts().last(), WrongText);

        // startlogin.set that cannot be written: the login fails with its message, the main
        // window is not shown, yet CurrentUser is set.
        Login unwritable("\"tech\",\"pw1\"\r\n");
        QVERIFY(QDir(unwritable.dir.path()).mkdir(QStringLiteral("startlogin.set")));
        QVERIFY(unwritable.open());
        // The window opens all the same; the message names the file at the start, before any
        // login.
        QCOMPARE(unwritable.dialogs.messages.size(), 1);
        QVERIFY(unwritable.dialogs.messages[0].text.contains(QStringLiteral("startlogin.set")));
        // The tick is what forces a write to startlogin.set, and with it the failure.
        unwritable.logIn(QStringLiteral("tech"), QStringLiteral("pw1"), true);
        QCOMPARE(unwritable.dialogs.messages.size(), 2);
        QCOMPARE(unwritable.dialogs.messages[1].text, LoginFailedText);
        QCOMPARE(unwritable.dialogs.messages[1].title, QStringLiteral("提示"));
        QCOMPARE(unwritable.dialogs.messages[1].icon, ui::MsgIcon::Exclamation);
        QCOMPARE(unwritable.loggedIn->count(), 0);
        QCOMPARE(unwritable.window->CurrentUser, QStringLiteral("tech"));
        // The window has to stay open here, since the next attempt is made in the same one.
        QVERIFY(unwritable.window->isVisible());
        // Without the tick nothing is written, and the login goes through.
        unwritable.logIn(QStringLiteral("tech"), QStringLiteral("pw1"), false);
        // Same window and spy as before: the failed attempt added nothing, so this is the first
        // signal.
        QCOMPARE(unwritable.loggedIn->count(), 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
