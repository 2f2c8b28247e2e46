// With the English translation loaded, the windows and what they say hold no Chinese: every text
// of every widget (and of the value grid's painted boxes, through accessibility), and the messages,
// file dialogs and status texts of a few commands.

#include "core/Language.h"
#include "handlers/Measurement.h"
#include "handlers/TrendChart.h"
#include "serial/PortTransport.h"
#include "support/ChineseText.h"
#include "support/MemoryCredentialStore.h"
#include "support/TestWindow.h"
#include "ui/DefaultAccountDialog.h"
#include "ui/LoginWindow.h"
#include "ui/TrendChartWindow.h"
#include "ui/Twips.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

namespace {

// Collects the texts that hold Chinese, each with where it was found.
class ChineseFinder {
public:
    void check(const QString& where, const QString& text)
    {
        if (HasChinese(text))
            found << where + QStringLiteral(": ") + text;
    }

    void walk(QWidget* top)
    {
        widget(top);
        for (QWidget* w : top->findChildren<QWidget*>())
            widget(w);
    }

    QStringList found;

private:
    void widget(QWidget* w)
    {
        const QString where = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        for (const QString& text : {w->windowTitle(), w->toolTip(), w->statusTip(), w->whatsThis(), w->accessibleName(),
                                    w->accessibleDescription()})
            check(where, text);
        if (auto* label = qobject_cast<QLabel*>(w))
            check(where, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            check(where, button->text());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            check(where, box->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            check(where, edit->text());
            check(where, edit->placeholderText());
        }
        if (auto* edit = qobject_cast<QTextEdit*>(w)) {
            check(where, edit->toPlainText());
            check(where, edit->placeholderText());
        }
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            check(where, spin->prefix());
            check(where, spin->suffix());
            check(where, spin->specialValueText());
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                check(where, combo->itemText(i));
                check(where, combo->itemData(i, Qt::ToolTipRole).toString());
            }
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                check(where, tabs->tabText(i));
                check(where, tabs->tabToolTip(i));
            }
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            for (int c = 0; c < model->columnCount(); ++c)
                check(where, model->headerData(c, Qt::Horizontal).toString());
            for (int r = 0; r < model->rowCount(); ++r) {
                check(where, model->headerData(r, Qt::Vertical).toString());
                for (int c = 0; c < model->columnCount(); ++c)
                    check(where, model->index(r, c).data().toString());
            }
        }
        if (auto* chartView = qobject_cast<QChartView*>(w)) {
            QChart* chart = chartView->chart();
            check(where, chart->title());
            for (QAbstractAxis* axis : chart->axes())
                check(where, axis->titleText());
            for (QLegendMarker* marker : chart->legend()->markers())
                check(where, marker->label());
        }
        // What is painted rather than a widget of its own (the value grid's boxes, a tab bar's
        // tabs), as a screen reader reads it.
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w)) {
            for (int i = 0; i < face->childCount(); ++i) {
                QAccessibleInterface* child = face->child(i);
                if (!child || qobject_cast<QWidget*>(child->object()))
                    continue;
                for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
                    check(where + QStringLiteral(" item %1").arg(i), child->text(t));
            }
        }
    }
};

// Group 1 answers with these raw values (sensors 1.. in order).
void Decode(TestWindow& w, std::initializer_list<std::uint16_t> raws)
{
    serial::Bytes answer{2, 3, std::uint8_t(2 * raws.size())};
    for (std::uint16_t raw : raws) {
        answer.push_back(std::uint8_t(raw >> 8));
        answer.push_back(std::uint8_t(raw));
    }
    answer.insert(answer.end(), {0, 0});
    w.handlers().measurement.DoData(answer, 1, int(raws.size()));
}

// Each builds a window, shows it as a user first sees it, and returns the Chinese texts in it.
using WindowWalk = QStringList (*)();

QStringList MainWindowTexts()
{
    // Values and both fault words in the grid: what a box shows is interface.
    TestWindow w("4,9600\r\n", "1,1,4,1\r\n");
    Decode(w, {2500, 0xBAD2, 0xB492, 0xFFFF});
    ChineseFinder finder;
    finder.walk(&*w);
    return finder.found;
}

QStringList LoginWindowTexts()
{
    ScriptedDialogs dialogs;
    MemoryCredentialStore store;
    QTemporaryDir dir;
    ui::LoginWindow login(dialogs, store, dir.path());
    ChineseFinder finder;
    finder.walk(&login);
    return finder.found;
}

QStringList FirstAccountDialogTexts()
{
    ScriptedDialogs dialogs;
    ui::DefaultAccountDialog dialog(dialogs);
    ChineseFinder finder;
    finder.walk(&dialog);
    return finder.found;
}

QStringList TrendChartTexts()
{
    TestWindow w("4,9600\r\n", "1,1,4,1\r\n");
    w->cmdTrend->click();
    ui::TrendChartWindow* view = w.handlers().trendChart.view();
    ui::ValueGroup* frame = w->grid.FrameShow[0];
    for (int r : {0, 1}) // a sensor with values and faults, and one without any value
        QTest::mouseClick(frame, Qt::LeftButton, {}, ui::twips::toPixels(frame->box(r)->geometry()).center());
    Decode(w, {2500, 0xFFFF});
    Decode(w, {0xBAD2, 0xB492});
    Decode(w, {2600, 0xFFFF});
    view->cmdTrendReset->click(); // draws now
    ChineseFinder finder;
    finder.walk(view);
    for (const QString& legend : view->legendTexts())
        finder.check(QStringLiteral("legend"), legend);
    return finder.found;
}

// A command of the main window, run on a window whose port is not open.
using Command = void (*)(TestWindow&);

} // namespace

Q_DECLARE_METATYPE(WindowWalk)
Q_DECLARE_METATYPE(Command)

class TestEnglish : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_translator = core::LoadTranslator(core::UiLanguage::English);
        QVERIFY(m_translator);
        QVERIFY(QCoreApplication::installTranslator(m_translator.get()));
    }

    void windowsHoldNoChinese_data()
    {
        QTest::addColumn<WindowWalk>("walk");
        QTest::newRow("main window") << WindowWalk(MainWindowTexts);
        QTest::newRow("login window") << WindowWalk(LoginWindowTexts);
        QTest::newRow("first-account dialog") << WindowWalk(FirstAccountDialogTexts);
        QTest::newRow("trend chart") << WindowWalk(TrendChartTexts);
    }
    void windowsHoldNoChinese()
    {
        QFETCH(WindowWalk, walk);
        const QStringList found = walk();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Sensors named by their channel, faults counted in proper English.
    void trendLegendInEnglish()
    {
        TestWindow w("4,9600\r\n", "1,1,4,1\r\n");
        w->cmdTrend->click();
        ui::TrendChartWindow* view = w.handlers().trendChart.view();
        QCOMPARE(view->lblTrendEmpty->text(), QString("no reading yet"));
        Decode(w, {0xBAD2, 0xBAD2});
        Decode(w, {2500, 0xBAD2});
        w.handlers().trendChart.Toggle({1, 1});
        w.handlers().trendChart.Toggle({1, 2});
        QCOMPARE(view->legendTexts(), QStringList({"Channel 1 1#  min 25.00  max 25.00  mean 25.00  1 fault",
                                                   "Channel 1 2#  no values  2 faults"}));
    }

    void messagesAreEnglish_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("expected"); // the message, in part

        QTest::newRow("box refused") << Command([](TestWindow& w) {
            w->txtStationID->setText(QStringLiteral("x"));
            w->comDoOnce->click();
        }) << QStringLiteral("\"x\" in \"MODBUS Settings - Address\"");
        QTest::newRow("module settings refused") << Command([](TestWindow& w) {
            w->txtChnnelNum->setText(QStringLiteral("11"));
            w->cmdSaveSet->click();
        }) << QString();
        QTest::newRow("serial settings saved") << Command([](TestWindow& w) { w->cmdCom->click(); }) << QString();
        QTest::newRow("nothing imported") << Command([](TestWindow& w) { w->cmdWriteNext->click(); }) << QString();
        QTest::newRow("import file dialog") << Command([](TestWindow& w) { w->cmdOpenFile->click(); }) << QString();
        QTest::newRow("port not in the list") << Command([](TestWindow& w) {
            w->Combo1->setEditText(QStringLiteral("COM99"));
            w->cmdOpenComm->click();
        }) << QStringLiteral("COM1");
        QTest::newRow("request sent") << Command([](TestWindow& w) { w->cmdReadAdd->click(); }) << QString();
    }
    void messagesAreEnglish()
    {
        QFETCH(Command, command);
        QFETCH(QString, expected);
        TestWindow w;
        w.dialogs.messages.clear();
        command(w);

        ChineseFinder finder;
        QStringList said;
        for (const ShownMessage& m : w.dialogs.messages) {
            finder.check(QStringLiteral("message"), m.text);
            finder.check(QStringLiteral("message title"), m.title);
            said << m.text;
        }
        for (const ui::FileDialogRequest& r : w.dialogs.fileRequests) {
            finder.check(QStringLiteral("file dialog title"), r.title);
            finder.check(QStringLiteral("file dialog filter"), r.filter);
            said << r.title;
        }
        finder.check(QStringLiteral("status"), w->txtState->toPlainText());
        said << w->txtState->toPlainText();
        QVERIFY2(!said.join(QString()).trimmed().isEmpty(), "the command said nothing");
        QVERIFY2(finder.found.isEmpty(), qPrintable(finder.found.join(QLatin1Char('\n'))));
        QVERIFY2(said.join(QLatin1Char('\n')).contains(expected), qPrintable(said.join(QLatin1Char('\n'))));
    }

    // The domain's texts reach the window translated: a port that ports.map does not name (on Windows
    // the device COM25, which a laptop does not have).
    void linkMessagesAreEnglish()
    {
        TestWindow w("25,9600\r\n", "1,1,40,1\r\n", {{QStringLiteral("ports.map"), "1,\"/dev/null\"\r\n"}},
                     [](const QString& folder) -> serial::SerialTransport* {
                         return new serial::PortTransport(folder + QStringLiteral("/ports.map"));
                     });
        w->cmdOpenComm->click();
        QVERIFY(!w.dialogs.messages.isEmpty());
        for (const ShownMessage& m : w.dialogs.messages)
            QVERIFY2(!HasChinese(m.text) && !HasChinese(m.title), qPrintable(m.text));
#ifdef Q_OS_WIN
        const QLatin1String named("COM25");
#else
        const QLatin1String named("ports.map");
#endif
        QVERIFY2(w.dialogs.messages.last().text.contains(named), qPrintable(w.dialogs.messages.last().text));
    }

private:
    std::unique_ptr<QTranslator> m_translator;
};

QTEST_MAIN(TestEnglish)
#include "tst_english.moc"
