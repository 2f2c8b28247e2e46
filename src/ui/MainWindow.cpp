#include "ui/MainWindow.h"

#include "ui/CableViewPage.h"
#include "ui/Dialogs.h"
#include "core/BuildInfo.h"
#include "ui/AlarmLook.h"
#include "serial/SerialTransport.h"
#include "ui/StatusLamps.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>

namespace ui {

namespace {

// Panels on a tab page are placed as on the tab control, whose tab row takes the top 360 twips.
constexpr double TabRowTwips = 360;

QRect R(double left, double top, double width, double height)
{
    return twips::toPixels(QRectF(left, top, width, height));
}

QGroupBox* panel(QWidget* parent, const QString& title, double left, double top, double width, double height, double yOffset = 0)
{
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(R(left, top - yOffset, width, height));
    return box;
}

QLabel* label(QWidget* parent, const QString& text, double left, double top)
{
    auto* l = new QLabel(text, parent);
    l->move(twips::px(left), twips::px(top));
    l->adjustSize();
    return l;
}

QLineEdit* edit(QWidget* parent, const QString& name, const QString& text, double left, double top, double width,
                double height, const QString& accessibleName, Qt::Alignment align = Qt::AlignCenter)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(R(left, top, width, height));
    e->setAlignment(align);
    e->setAccessibleName(accessibleName);
    e->setTextMargins(0, 0, 0, 0);
    return e;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, double left, double top, double width, double height)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(R(left, top, width, height));
    return b;
}

// The accessible name of a box: its panel and its label.
QString a11y(const QGroupBox* box, const QString& labelText)
{
    QString name = labelText;
    name.remove(QLatin1Char(':')).remove(QChar(0xFF1A));
    return box->title() + QStringLiteral(" - ") + name.simplified();
}

QIcon programIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 2, 8, 22), 4, 4);
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(8, 18, 16, 12));
    p.fillRect(QRectF(14.5, 8, 3, 14), QColor(220, 30, 30));
    return QIcon(pixmap);
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle() + QStringLiteral(" V" QX_VERSION));
    setWindowIcon(programIcon());
    twips::setScaleFromScreen();
    Timer2 = new FormTimer(QStringLiteral("Timer2"), false, 3000, this);
    Timer7 = new FormTimer(QStringLiteral("Timer7"), false, 1000, this);
    Timer5 = new FormTimer(QStringLiteral("Timer5"), true, 0, this);
    buildLayout();
}

void MainWindow::buildLayout()
{
    // Outer width 15765 twips less the window frame; tall enough for the status panel's bottom edge.
    setFixedSize(twips::px(15765 - 120), twips::px(9120 + 1815 + 90));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(R(0, 0, 15645, 11295));
    auto* dataTab = new QWidget;
    auto* sensorTab = new QWidget;
    auto* settingsTab = new QWidget;
    auto* aboutTab = new QWidget;
    SSTab1->addTab(dataTab, tr("数据查询"));
    SSTab1->addTab(sensorTab, tr("传感器操作"));
    SSTab1->addTab(settingsTab, tr("仪器设置"));
    auto* cableTab = new QWidget;
    SSTab1->addTab(cableTab, tr("温度分布"));
    SSTab1->addTab(aboutTab, tr("关于软件"));

    // Command status panel, below the tabs on every tab.
    auto* status = panel(this, tr("命令执行状态"), 120, 9120, 15375, 1815);
    label(status, tr("发送命令:"), 240, 240 + 30);
    txtCommand = edit(status, QStringLiteral("txtCommand"), {}, 1080, 240, 10575, 315, a11y(status, tr("发送命令")), Qt::AlignLeft | Qt::AlignVCenter);
    cmdMonitor = button(status, QStringLiteral("cmdMonitor"), tr("总线监视"), 11775, 210, 1455, 360);
    cmdMonitor->setToolTip(tr("打开总线监视：线路上发送和接收的每一帧及其含义"));
    txtState = new QTextEdit(status);
    txtState->setObjectName(QStringLiteral("txtState"));
    txtState->setGeometry(R(120, 600, 15135, 1095));
    txtState->setAcceptRichText(false);
    txtState->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtState->setAccessibleName(status->title());

    // --- Data tab ---
    const double off = TabRowTwips;
    // Narrower than the original's 11535, which left 1500 twips free after its last box: the run panel
    // takes that room for the caption of its counter and the alarm counts.
    auto* modbus = panel(dataTab, tr("MODBUS设置"), 120, 360, 10215, 735, off);
    const struct { QLineEdit** box; const char* name; const char* caption; const char* text; double labelLeft; double boxLeft; } modbusRow[] = {
        {&txtStationID, "txtStationID", QT_TR_NOOP("设备地址"), "2", 120, 1080},
        {&txtStartID, "txtStartID", QT_TR_NOOP("超始地址"), "1", 2040, 2880},
        {&txtFunID, "txtFunID", QT_TR_NOOP("功 能 码"), "3", 4200, 5160},
        {&txtChannel, "txtChannel", QT_TR_NOOP("通道号"), "4", 6360, 7200},
        {&txtDataLength, "txtDataLength", QT_TR_NOOP("数据长度"), "2", 8640, 9480},
    };
    for (const auto& field : modbusRow) {
        const QString caption = tr(field.caption);
        label(modbus, caption, field.labelLeft, 360 + 30);
        *field.box = edit(modbus, QString::fromLatin1(field.name), QString::fromLatin1(field.text), field.boxLeft, 360, 495, 270, a11y(modbus, caption));
    }

    auto* run = panel(dataTab, tr("运行状态指示"), 10440, 360, 5055, 735, off);
    Picture2 = new QWidget(run);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(R(240, 360, 900, 255));
    Picture2->setToolTip(LampLegend());
    imgConnected = CreateStatusLamp(Picture2, Lamp::Connected, R(360, 0, 240, 240));
    ImgYellow = CreateStatusLamp(Picture2, Lamp::Sending, R(360, 0, 240, 240));
    imgNotConnected = CreateStatusLamp(Picture2, Lamp::NotConnected, R(360, 0, 240, 240));
    lblCounterCaption = label(run, tr("循环次数"), 960, 360 + 15);
    lblCounterCaption->setObjectName(QStringLiteral("lblCounterCaption"));
    lblCounter = new QLabel(QStringLiteral("0"), run);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
    lblCounter->setGeometry(R(1800, 360, 660, 255));
    lblCounter->move(std::max(lblCounter->x(), lblCounterCaption->geometry().right() + 4), lblCounter->y());
    lblCounter->setAlignment(Qt::AlignCenter);
    lblCounterCaption->setBuddy(lblCounter);
    const QString counted = tr("单通道循环读取的次数（超过 65535 后从 0 重新计数）");
    lblCounter->setToolTip(counted);
    lblCounterCaption->setToolTip(counted);
    lblCounter->setAccessibleName(lblCounterCaption->text());
    cmdAlarms = button(run, QStringLiteral("cmdAlarms"), QString(), 2520, 330, 2415, 315);
    cmdAlarms->setToolTip(tr("当前报警的个数和其中未确认的个数；单击打开报警列表"));
    alarmLegend = new AlarmLegend(SSTab1);
    SSTab1->setCornerWidget(alarmLegend, Qt::TopRightCorner);
    connect(SSTab1, &QTabWidget::currentChanged, alarmLegend, [this, dataTab] { alarmLegend->setVisible(SSTab1->currentWidget() == dataTab); });

    Frame3 = new QWidget(dataTab);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(R(120, 1200 - off, 15375, 6495));
    CreateValueGroups(grid, Frame3);

    auto* single = panel(dataTab, tr("单通道操作"), 120, 7800, 7695, 1215, off);
    label(single, tr("定时时长(ms)"), 120, 360);
    txtTimerSet[0] = edit(single, QStringLiteral("txtTimerSet_0"), QStringLiteral("1000"), 360, 600, 615, 270, a11y(single, tr("定时时长(ms)")));
    comDoOnce = button(single, QStringLiteral("comDoOnce"), tr("单次"), 1560, 360, 855, 615);
    cmdOneM = button(single, QStringLiteral("cmdOneM"), tr("循环"), 2880, 360, 855, 615);
    cmdStopOnce = button(single, QStringLiteral("cmdStopOnce"), tr("停止"), 4080, 360, 855, 615);

    auto* all = panel(dataTab, tr("4通道操作"), 7920, 7800, 7575, 1215, off);
    all->setToolTip(tr("读取模块设置中的全部通道，不只 4 个")); // the caption is the tool's own, its "4" is not
    label(all, tr("定时时长(ms)"), 240, 360);
    txtTimerSet[1] = edit(all, QStringLiteral("txtTimerSet_1"), QStringLiteral("2000"), 480, 600, 615, 270, a11y(all, tr("定时时长(ms)")));
    cmdOnceDo1 = button(all, QStringLiteral("cmdOnceDo1"), tr("单次"), 2500, 420, 795, 495);
    CmdReadDataCircle = button(all, QStringLiteral("CmdReadDataCircle"), tr("循 坏"), 4080, 420, 855, 495);
    cmdStopCircle = button(all, QStringLiteral("cmdStopCircle"), tr("停止"), 5760, 360, 735, 615);

    cmdLog = button(single, QStringLiteral("cmdLog"), tr("记录"), 5280, 360, 855, 615);
    cmdLog->setCheckable(true);
    cmdLog->setToolTip(tr("把每次读到的数值追加到一个 CSV 文件"));
    chkLogDaily = new QCheckBox(tr("每天新文件"), single);
    chkLogDaily->setObjectName(QStringLiteral("chkLogDaily"));
    chkLogDaily->setGeometry(R(6240, 480, 1395, 375));
    cmdTrend = button(all, QStringLiteral("cmdTrend"), tr("趋势图"), 6600, 360, 855, 615);
    cmdTrend->setToolTip(tr("打开趋势图；打开时单击数值框可添加或移除该传感器"));

    // --- Sensor tab ---
    auto* watch = panel(sensorTab, tr("状态观察窗"), 120, 480, 6375, 8415, off);
    txtShowID = new QTextEdit(watch);
    txtShowID->setObjectName(QStringLiteral("txtShowID"));
    txtShowID->setGeometry(R(240, 240, 375, 7335));
    txtShowID->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtShowID->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtShowID->setAccessibleName(watch->title() + tr(" - 编号"));
    txtShowID->hide();
    txtSn = new QTextEdit(watch);
    txtSn->setObjectName(QStringLiteral("txtSn"));
    txtSn->setGeometry(R(600, 240, 5175, 7335));
    txtSn->setAccessibleName(watch->title());
    cmdClearSn = button(watch, QStringLiteral("cmdClearSn"), tr("清空观察窗"), 4200, 7680, 1395, 495);
    cmdCompare = button(watch, QStringLiteral("cmdCompare"), tr("比较序列号..."), 2520, 7680, 1575, 495);
    cmdCompare->setToolTip(tr("按位置比较预期（导入的文件）、模块存储的和测到的传感器"));

    auto* search = panel(sensorTab, tr("传感器序列号自动搜索"), 6720, 480, 8775, 975, off);
    label(search, tr("地址"), 300, 480 + 30);
    txtSearchAdd = edit(search, QStringLiteral("txtSearchAdd"), QStringLiteral("1"), 960, 480, 375, 270, a11y(search, tr("地址")));
    label(search, tr("通道号"), 2520, 480 + 30);
    txtSearchChannel = edit(search, QStringLiteral("txtSearchChannel"), QStringLiteral("1"), 3240, 480, 375, 270, a11y(search, tr("通道号")));
    label(search, tr("通道数"), 4800, 480 + 30);
    txtSearchNum = edit(search, QStringLiteral("txtSearchNum"), QStringLiteral("1"), 5640, 480, 375, 270, a11y(search, tr("通道数")));
    cmdAutoSearch = button(search, QStringLiteral("cmdAutoSearch"), tr("自动搜索"), 7200, 360, 1095, 435);
    cmdAutoSearch->setToolTip(tr("对选定1个或多个通道进行序列号自动搜索并写入到模块序列号存储器"));

    auto* readIn = panel(sensorTab, tr("写传感器序列号"), 6720, 1800, 8775, 1095, off);
    label(readIn, tr("地址"), 300, 300);
    txtObjStationID = edit(readIn, QStringLiteral("txtObjStationID"), QStringLiteral("1"), 960, 240, 495, 270, a11y(readIn, tr("地址")));
    label(readIn, tr("通道号"), 1800, 360);
    txtObjChnid = edit(readIn, QStringLiteral("txtObjChnid"), QStringLiteral("1"), 2520, 360, 495, 270, a11y(readIn, tr("通道号")));
    label(readIn, tr("位置编号"), 3360, 360);
    txtSensorReadID = edit(readIn, QStringLiteral("txtSensorReadID"), QStringLiteral("1"), 4320, 360, 420, 270, a11y(readIn, tr("位置编号")), Qt::AlignLeft | Qt::AlignVCenter);
    cmdAutoInput = button(readIn, QStringLiteral("cmdAutoInput"), tr("手动读入"), 7320, 360, 1095, 435);
    label(readIn, tr("操作前请确保传感器已接入到需要操作的设备指定通道"), 240, 720);

    auto* reading = panel(sensorTab, tr("读传感器序列号"), 6720, 3360, 8775, 1215, off);
    label(reading, tr("地址"), 300, 615);
    txtSta = edit(reading, QStringLiteral("txtSta"), QStringLiteral("01"), 960, 570, 495, 270, a11y(reading, tr("地址")));
    label(reading, tr("通道号"), 1680, 615);
    txtChnId = edit(reading, QStringLiteral("txtChnId"), QStringLiteral("01"), 2400, 570, 495, 270, a11y(reading, tr("通道号")));
    label(reading, tr("读取总数"), 3000, 585);
    TXTsensorID = edit(reading, QStringLiteral("TXTsensorID"), QStringLiteral("20"), 3960, 600, 495, 270, a11y(reading, tr("读取总数")));
    cmdReadSensorID = button(reading, QStringLiteral("cmdReadSensorID"), tr("读序列号"), 5160, 480, 1395, 495);
    cmdSaveSn = button(reading, QStringLiteral("cmdSaveSn"), tr("保存序列号"), 7080, 480, 1395, 495);

    auto* batch = panel(sensorTab, tr("批量导入序列号到设备"), 6720, 4920, 8835, 3915, off);
    auto* check = panel(batch, tr("序列号校对窗口"), 240, 360, 3855, 1455);
    label(check, tr("64位一线传感器序列号"), 300, 300);
    label(check, tr("(十六进制)"), 2520, 300);
    const double snLefts[4] = {300, 1125, 1935, 2760};
    for (int k = 0; k < 8; ++k) {
        txtSenseSn[static_cast<std::size_t>(k)] =
            edit(check, QStringLiteral("txtSenseSn_%1").arg(k), k == 0 ? QStringLiteral("40") : QStringLiteral("0"),
                 snLefts[k % 4], k < 4 ? 600 : 1080, 600, 270, a11y(check, tr("字节 %1").arg(k)));
    }
    label(batch, tr("地址"), 5040, 600);
    txtInputAddid = edit(batch, QStringLiteral("txtInputAddid"), QStringLiteral("1"), 6000, 600, 495, 270, a11y(batch, tr("地址")));
    label(batch, tr("通道号"), 5040, 1080);
    txtObjChannelID = edit(batch, QStringLiteral("txtObjChannelID"), QStringLiteral("01"), 6000, 1080, 495, 270, a11y(batch, tr("通道号")));
    label(batch, tr("传感器序号"), 5040, 1560);
    txtObjSensorid = edit(batch, QStringLiteral("txtObjSensorid"), QStringLiteral("01"), 6000, 1560, 495, 270, a11y(batch, tr("传感器序号")));
    label(batch, tr("定时时长"), 360, 2040);
    txtTimer5 = edit(batch, QStringLiteral("txtTimer5"), QStringLiteral("600"), 1320, 2040, 615, 270, a11y(batch, tr("定时时长")));
    cmdOpenFile = button(batch, QStringLiteral("cmdOpenFile"), tr("从文件导入"), 480, 2640, 1335, 615);
    cmdFirst = button(batch, QStringLiteral("cmdFirst"), tr("第一个"), 2160, 2640, 1335, 615);
    cmdWriteNext = button(batch, QStringLiteral("cmdWriteNext"), tr("下一个"), 3960, 2640, 1335, 615);
    cmdWriteAllSn = button(batch, QStringLiteral("cmdWriteAllSn"), tr("自动导入"), 5760, 2640, 1335, 615);
    cmdStopWrite = button(batch, QStringLiteral("cmdStopWrite"), tr("停止导入"), 7320, 2640, 1335, 615);

    // --- Settings tab ---
    auto* serial = panel(settingsTab, tr("串口设置"), 120, 600, 15375, 1215, off);
    label(serial, tr("串口号"), 240, 480 + 30);
    Combo1 = new QComboBox(serial);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setGeometry(R(1080, 480, 1095, 300));
    for (int port = 1; port <= 25; ++port)
        Combo1->addItem(QStringLiteral("COM%1").arg(port));
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QStringLiteral("COM4"));
    Combo1->setAccessibleName(a11y(serial, tr("串口号")));
    label(serial, tr("波特率"), 6120, 480 + 30);
    Combo2 = new QComboBox(serial);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setGeometry(R(7080, 480, 1095, 300));
    for (const int speed : serial::LineSpeeds)
        Combo2->addItem(QString::number(speed));
    Combo2->setCurrentIndex(-1);
    Combo2->setEditText(QStringLiteral("9600"));
    Combo2->setAccessibleName(a11y(serial, tr("波特率")));
    cmdOpenComm = button(serial, QStringLiteral("cmdOpenComm"), tr("打开端口"), 9120, 480, 1095, 375);
    cmdCloseComm = button(serial, QStringLiteral("cmdCloseComm"), tr("关闭端口"), 10680, 480, 1095, 375);
    cmdCom = button(serial, QStringLiteral("cmdCom"), tr("保存设置"), 12240, 480, 1335, 375);
    // Under the row of the port and its buttons: whether the port is open, and on which device.
    lblPortState = new QLabel(serial);
    lblPortState->setObjectName(QStringLiteral("lblPortState"));
    lblPortState->setGeometry(R(240, 885, 14895, 270));
    lblPortState->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* address = panel(settingsTab, tr("设备ID修改操作(子功能号0x0B )"), 120, 2040, 7815, 2775, off);
    label(address, tr("当前地址："), 240, 480);
    txtCurrentAdd = edit(address, QStringLiteral("txtCurrentAdd"), QStringLiteral("0"), 1440, 465, 855, 270, a11y(address, tr("当前地址")));
    cmdReadAdd = button(address, QStringLiteral("cmdReadAdd"), tr("读取地址"), 5280, 600, 1335, 495);
    label(address, tr("设备地址的值范围为1-249,250为通配地址"), 240, 840);
    for (const auto& [text, top] : {std::pair{tr("地址不允许为00,若为00，下位机不响应"), 1320.0},
                                    std::pair{tr("以下仅限于无拔码开关的设备进行地址修改操作"), 1680.0}}) {
        QLabel* warning = label(address, text, 240, top);
        warning->setStyleSheet(QStringLiteral("color: red;"));
    }
    label(address, tr("将地址"), 2640, 2160 + 15);
    label(address, tr("改为"), 3660, 2160 + 15);
    txtSetID[0] = edit(address, QStringLiteral("txtSetID_0"), QStringLiteral("1"), 3240, 2145, 315, 270, a11y(address, tr("将地址")));
    txtSetID[1] = edit(address, QStringLiteral("txtSetID_1"), QStringLiteral("1"), 4200, 2145, 315, 270, a11y(address, tr("改为")));
    cmdChangeID = button(address, QStringLiteral("cmdChangeID"), tr("修改"), 5280, 1560, 1335, 495);

    auto* module = panel(settingsTab, tr("模块设置"), 120, 5040, 15375, 3735, off);
    label(module, tr("默认操作设备地址"), 240, 600);
    txtDoADDress = edit(module, QStringLiteral("txtDoADDress"), QStringLiteral("1"), 1920, 600, 555, 270, a11y(module, tr("默认操作设备地址")));
    label(module, tr("模块总数"), 240, 1200);
    txtModuleNum = edit(module, QStringLiteral("txtModuleNum"), QStringLiteral("1"), 1920, 1200, 555, 270, a11y(module, tr("模块总数")));
    label(module, tr("检测系统中存储的模块总数，本设置表示检测循环中，被检测到的模块总数"), 2640, 1200);
    label(module, tr("通道数"), 240, 1800);
    txtChnnelNum = edit(module, QStringLiteral("txtChnnelNum"), QStringLiteral("1"), 1920, 1800, 555, 270, a11y(module, tr("通道数")));
    label(module, tr("每个模块包含通道数，QX8300L共10通道，使用几通道，此处可输入几"), 2640, 1800);
    label(module, tr("每个通道支持传感器数"), 240, 2400);
    txtMaxofSensor = edit(module, QStringLiteral("txtMaxofSensor"), QStringLiteral("40"), 2520, 2400, 675, 270, a11y(module, tr("每个通道支持传感器数")));
    cmdSaveSet = button(module, QStringLiteral("cmdSaveSet"), tr("保存设置"), 12240, 2280, 1455, 675);

    // --- Cable view tab: above the status panel, as the data tab's panels ---
    cableView = new CableViewPage(cableTab);
    cableView->setGeometry(R(120, 60, 15375, 8595));

    // --- About tab ---
    auto* picture = new QLabel(aboutTab);
    picture->setPixmap(windowIcon().pixmap(64, 64));
    picture->setGeometry(R(600, 600, 1200, 1200));
    auto* about = new QLabel(aboutTab);
    about->setWordWrap(true);
    about->setGeometry(R(2160, 600, 11000, 3000));
    about->setText(QStringLiteral("<p><b>%1</b></p>").arg(windowTitle().toHtmlEscaped())
                   + tr("<p>本软件配合多通道温度采集模块使用，通过标准 MODBUS-RTU 协议通讯，"
                        "因此同样适用于使用该协议的其他模块和仪表。</p>"
                        "<p>技术支持：请联系设备供应商。</p>"));
    lblAppFolder = new QLabel(aboutTab);
    lblAppFolder->setObjectName(QStringLiteral("lblAppFolder"));
    lblAppFolder->setWordWrap(true);
    lblAppFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAppFolder->setGeometry(R(2160, 3720, 11000, 600));

    status->raise();
    SSTab1->setCurrentIndex(2);
}

void MainWindow::showSettingsFolder(const QString& folder)
{
    lblAppFolder->setText(tr("设置文件夹：%1").arg(QDir::toNativeSeparators(QDir(folder).absolutePath())));
}

} // namespace ui
