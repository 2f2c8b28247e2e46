#include "ui/LoginWindow.h"

#include "login/CredentialStore.h"
#include "login/DefaultAccount.h"
#include "login/LoginCheck.h"
#include "login/PasswordHash.h"
#include "ui/DefaultAccountDialog.h"
#include "ui/Dialogs.h"
#include "ui/PasswordBox.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int EnterKey = 13;

QString ErrorTitle()
{
    return QCoreApplication::translate("LoginWindow", "系统出错提示");
}

QString NoticeTitle()
{
    return QCoreApplication::translate("LoginWindow", "提示");
}

QString LoginFailedText()
{
    return QCoreApplication::translate("LoginWindow", " 登录失败，请检查您是否有此权限或与系统管理员联系！");
}

QSize Size(double width, double height)
{
    return {twips::px(width), twips::px(height)};
}

int KeyAscii(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return EnterKey;
    return event->text().isEmpty() ? 0 : event->text().at(0).unicode();
}

// Labels and the check box stand on the title-bar text colour, white in the standard scheme; Qt
// names no such colour, and highlighted text is white in the same schemes.
void OnTitleBarTextColour(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::HighlightedText));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

LoginWindow::LoginWindow(Dialogs& dialogs, login::CredentialStore& credentials, const QString& appFolder, QWidget* parent)
    : QWidget(parent)
    , dialogs(dialogs)
    , appFolder(appFolder)
    , m_credentials(credentials)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(tr("登录"));
    // A tool window stays out of the task bar; without a minimise or maximise button.
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    // Tool windows do not end the program when closed; this one is the program until a login.
    setAttribute(Qt::WA_QuitOnClose, true);
    twips::setScaleFromScreen();
    buildLayout();

    askDefaultAccount = [this]() -> std::optional<login::UserRecord> {
        DefaultAccountDialog dialog(this->dialogs, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.account();
    };
}

void LoginWindow::buildLayout()
{
    Picture3 = new QWidget(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setAutoFillBackground(true);

    Label1 = new QLabel(tr("QX8300多通道温度采集仪工具软件"), Picture3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont titleFont;
    titleFont.setFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei")});
    titleFont.setPointSize(15);
    Label1->setFont(titleFont);
    QPalette titlePalette = Label1->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(titlePalette);

    Picture1 = new QWidget(Picture3);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);

    lblLabels[0] = new QLabel(tr("用户名(&U):"), Picture1);
    txtUserName = new QLineEdit(Picture1);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    lblLabels[1] = new QLabel(tr("密  码(&P):"), Picture1);
    txtPassword = new QLineEdit(Picture1);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    ShowAsStars(txtPassword);
    for (QLineEdit* box : {txtUserName, txtPassword})
        box->setMinimumSize(Size(1605, 345));

    Check1 = new QCheckBox(tr("记住用户名和密码"), Picture1);
    Check1->setObjectName(QStringLiteral("Check1"));
    OnTitleBarTextColour(Check1);

    for (int i = 0; i < 2; ++i) {
        lblLabels[i]->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
        OnTitleBarTextColour(lblLabels[i]);
    }
    lblLabels[0]->setBuddy(txtUserName);
    lblLabels[1]->setBuddy(txtPassword);

    cmdOK = new QPushButton(tr("确定"), Picture1);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(tr("取消"), Picture1);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* button : {cmdOK, cmdCancel}) {
        button->setMinimumSize(Size(1140, 390));
        // Enter on a focused button presses that button, not OK through the window.
        button->setAutoDefault(true);
    }

    // Laid out rather than placed, so that the form is centred and every text whole in either language:
    // the boxes beside their labels, the check box under the boxes, the buttons centred below them.
    auto* form = new QGridLayout(Picture1);
    form->setContentsMargins(twips::px(240), twips::px(240), twips::px(240), twips::px(240));
    form->setHorizontalSpacing(twips::px(120));
    form->setVerticalSpacing(twips::px(150));
    for (int row = 0; row < 2; ++row) {
        form->addWidget(lblLabels[std::size_t(row)], row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form->addWidget(row == 0 ? txtUserName : txtPassword, row, 1);
    }
    form->addWidget(Check1, 2, 1, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(twips::px(180));
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    form->addLayout(buttons, 3, 0, 1, 2);

    auto* page = new QVBoxLayout(Picture3);
    page->setContentsMargins(twips::px(240), twips::px(240), twips::px(240), twips::px(240));
    page->setSpacing(twips::px(120));
    page->addWidget(Label1);
    page->addWidget(Picture1, 0, Qt::AlignHCenter);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(Picture3);

    // At least the original outer size 6255 × 3555 less the window frame and title bar; larger where
    // the texts need it.
    setFixedSize(whole->sizeHint().expandedTo(Size(6255 - 120, 3555 - 345)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(cmdOK, &QPushButton::clicked, this, &LoginWindow::OK);
    connect(cmdCancel, &QPushButton::clicked, this, &LoginWindow::Cancel);
    txtUserName->installEventFilter(this);
    txtPassword->installEventFilter(this);
    txtUserName->setFocus();
}

QString LoginWindow::appFilePath(const QString& fileName) const
{
    return QDir(appFolder).filePath(fileName);
}

void LoginWindow::showError(const QString& text, const QString& title)
{
    dialogs.message(text, title, MsgIcon::Exclamation, MsgButtons::Ok);
}

bool LoginWindow::Load()
{
    const QString userList = appFilePath(QStringLiteral("login.set"));
    const QString remembered = appFilePath(QStringLiteral("startlogin.set"));

    if (!QFile::exists(userList)) {
        const std::optional<login::UserRecord> account = askDefaultAccount();
        if (!account)
            return false;
        if (!login::CreateDefaultAccount(userList, account->name, account->password)) {
            showError(tr("无法创建文件 %1!").arg(Shown(userList)), ErrorTitle());
            return false;
        }
    }

    if (!QFile::exists(remembered) && !login::WriteUserRecords(remembered, {login::UserRecord{}}))
        showError(tr("无法创建文件 %1!").arg(Shown(remembered)), ErrorTitle());

    fillRememberedLogin();

    login::UserFileReport report;
    login::ReadUserList(userList, UserNames, UserPasswords, &report);
    if (report.unreadable)
        showError(tr("无法读取文件 %1!").arg(Shown(userList)), ErrorTitle());
    if (report.moreThanMax)
        dialogs.message(tr("%1 中的账户超过 %2 个，只使用前 %2 个。").arg(Shown(userList)).arg(login::MaxUserRecords),
                        NoticeTitle(), MsgIcon::Information, MsgButtons::Ok);
    if (!report.refusedHashes.empty())
        showError(tr("%1 中账户 %2 的密码散列已损坏或强度参数超出本软件所写的范围，该账户不能登录。")
                      .arg(Shown(userList), QStringList(report.refusedHashes.begin(), report.refusedHashes.end()).join(QStringLiteral(", "))),
                  ErrorTitle());
    return true;
}

void LoginWindow::fillRememberedLogin()
{
    const QString remembered = appFilePath(QStringLiteral("startlogin.set"));
    login::UserFileReport report;
    const std::optional<login::UserRecord> last = login::ReadLastUserRecord(remembered, &report);
    if (report.unreadable)
        showError(tr("无法读取文件 %1!").arg(Shown(remembered)), ErrorTitle());
    if (!last)
        return;
    txtUserName->setText(last->name);
    // The program leaves the password field empty; a file from before may still hold one.
    txtPassword->setText(last->password);
    if (last->name.isEmpty() || !last->password.isEmpty())
        return;
    m_credentials.readPassword(last->name, this, [this, name = last->name](const std::optional<QString>& password) {
        // Too late once the technician has started typing.
        if (password && txtUserName->text() == name && txtPassword->text().isEmpty())
            txtPassword->setText(*password);
    });
}

void LoginWindow::OK()
{
    CurrentUser.clear();
    const QString name = txtUserName->text();
    const QString password = txtPassword->text();
    if (name.isEmpty()) {
        showError(tr("用户名不能为空!"), ErrorTitle());
        return;
    }
    if (!login::PasswordHashingReady()) {
        showError(LoginFailedText(), NoticeTitle());
        return;
    }

    for (const std::size_t i : login::MatchingEntries(UserNames, UserPasswords, name, password)) {
        CurrentUser = UserNames[i];
        // Only the user name goes into the file; the password goes to the credential store below.
        if (Check1->isChecked() && !login::AppendUserRecord(appFilePath(QStringLiteral("startlogin.set")), login::UserRecord{UserNames[i], QString()})) {
            showError(LoginFailedText(), NoticeTitle());
            return;
        }
    }

    if (CurrentUser.isEmpty()) {
        showError(tr("用户名或密码错误!"), ErrorTitle());
        return;
    }
    if (Check1->isChecked())
        m_credentials.writePassword(CurrentUser, password);
    emit LoggedIn();
    close();
}

void LoginWindow::Cancel()
{
    close();
}

bool LoginWindow::FormKeyPress(int keyAscii)
{
    if (keyAscii != EnterKey)
        return false;
    OK();
    return true;
}

bool LoginWindow::UserNameKeyPress(int keyAscii)
{
    if (keyAscii != EnterKey)
        return false;
    txtPassword->setFocus();
    return true;
}

bool LoginWindow::PasswordKeyPress(int keyAscii)
{
    return FormKeyPress(keyAscii);
}

void LoginWindow::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyPress(KeyAscii(event)))
        QWidget::keyPressEvent(event);
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The boxes see their keys before the window does; a line edit would otherwise pass Enter on
    // to the window, which would log in from the user-name box.
    if (event->type() == QEvent::KeyPress) {
        const int key = KeyAscii(static_cast<QKeyEvent*>(event));
        if (watched == txtUserName)
            return UserNameKeyPress(key);
        if (watched == txtPassword)
            return PasswordKeyPress(key);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
