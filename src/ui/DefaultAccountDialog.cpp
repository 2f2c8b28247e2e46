#include "ui/DefaultAccountDialog.h"

#include "login/DefaultAccount.h"
#include "ui/Dialogs.h"
#include "ui/PasswordBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

DefaultAccountDialog::DefaultAccountDialog(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmDefaultAccount"));
    setWindowTitle(tr("设置登录账户"));

    auto* intro = new QLabel(tr("首次使用，请设置登录本软件的用户名和密码。"));
    txtUserName = new QLineEdit;
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtPassword = new QLineEdit;
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    ShowAsStars(txtPassword);
    txtPasswordAgain = new QLineEdit;
    txtPasswordAgain->setObjectName(QStringLiteral("txtPasswordAgain"));
    ShowAsStars(txtPasswordAgain);

    auto* fields = new QFormLayout;
    fields->addRow(tr("用户名(&U):"), txtUserName);
    fields->addRow(tr("密  码(&P):"), txtPassword);
    fields->addRow(tr("确认密码(&C):"), txtPasswordAgain);

    auto* buttons = new QDialogButtonBox;
    cmdOK = buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DefaultAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DefaultAccountDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

login::UserRecord DefaultAccountDialog::account() const
{
    return login::UserRecord{txtUserName->text(), txtPassword->text()};
}

void DefaultAccountDialog::accept()
{
    if (const std::optional<QString> problem = login::DefaultAccountProblem(txtUserName->text(), txtPassword->text(), txtPasswordAgain->text())) {
        m_dialogs.message(*problem, tr("系统出错提示"), MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    QDialog::accept();
}

} // namespace ui
