// One language per window: a Chinese window shows Qt's own texts in Chinese (the real message box's
// buttons, the file dialog), its dates in China's format, and names the file a report could not be
// saved to; the limits editor numbers its lines. QX_SCREENSHOTS names a folder to keep pictures of
// the dialogs in, for a person to look at.

#include "core/Language.h"
#include "handlers/CableView.h"
#include "sim/SimulatedTransport.h"
#include "support/TestWindow.h"
#include "ui/CableViewPage.h"
#include "ui/Dialogs.h"
#include "ui/LimitsWindow.h"
#include "ui/NumberedTextEdit.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <QtTest>

namespace {

// Runs `look` on the modal dialog once it is open, then closes it.
template <typename Dialog, typename Look>
void WhenOpen(Look look)
{
    QTimer::singleShot(0, [look] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            WhenOpen<Dialog>(look); // not shown yet
            return;
        }
        look(dialog);
        dialog->reject();
    });
}

void KeepPicture(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("QX_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name));
}

QStringList ButtonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (const QAbstractButton* button : buttons)
        texts << button->text();
    return texts;
}

} // namespace

class TestWindowLanguage : public QObject {
    Q_OBJECT
private:
    std::vector<std::unique_ptr<QTranslator>> m_qt;

private slots:
    // As qxtool's main() makes a Chinese window.
    void initTestCase()
    {
        m_qt = core::LoadQtTranslators(core::UiLanguage::Chinese, core::QtTranslationFolders());
        QCOMPARE(m_qt.size(), std::size_t(2));
        for (const auto& translator : m_qt)
            QVERIFY(QCoreApplication::installTranslator(translator.get()));
        QLocale::setDefault(core::LocaleFor(core::UiLanguage::Chinese, QLocale::system()));
    }

    // Where the system has not installed Qt's translations, the copy built into the window serves.
    void qtTranslationsAreBuiltIn()
    {
        const QTemporaryDir empty;
        QVERIFY(core::LoadQtTranslators(core::UiLanguage::Chinese, {empty.path()}).empty());
        const auto builtIn = core::LoadQtTranslators(core::UiLanguage::Chinese, {empty.path(), QStringLiteral(":/i18n")});
        QCOMPARE(builtIn.size(), std::size_t(2));
        QCOMPARE(builtIn.front()->translate("QPlatformTheme", "Cancel"), QString("取消"));
        QVERIFY(core::LoadQtTranslators(core::UiLanguage::English, core::QtTranslationFolders()).empty());
    }

    // The real box the dialogs seam shows, offscreen.
    void messageBoxButtonsAreChinese()
    {
        ui::QtDialogs dialogs;
        QStringList buttons;
        WhenOpen<QMessageBox>([&buttons](QMessageBox* box) {
            buttons = ButtonTexts(box->buttons());
            KeepPicture(box, QStringLiteral("messagebox-zh.png"));
        });
        QCOMPARE(dialogs.message(QStringLiteral("报警限值有误，未保存。"), ui::AppTitle(), ui::MsgIcon::Question, ui::MsgButtons::OkCancel),
                 ui::MsgAnswer::Cancel);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"取消", "确定"}));
    }

    void fileDialogIsChinese()
    {
        ui::QtDialogs dialogs;
        QStringList texts;
        WhenOpen<QFileDialog>([&texts](QFileDialog* dialog) {
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            texts << ButtonTexts(dialog->findChildren<QAbstractButton*>());
            KeepPicture(dialog, QStringLiteral("filedialog-zh.png"));
        });
        QCOMPARE(dialogs.saveFile({QStringLiteral("导出报告"), QStringLiteral("PDF 文件 (*.pdf)|*.pdf"), QDir::tempPath(), 0}),
                 std::nullopt);
        for (const char* expected : {"查找范围：", "文件名称(&N)：", "文件类型：", "保存(&S)", "取消"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(QStringLiteral(" | "))));
        for (const char* english : {"Look in:", "File &name:", "&Save", "Cancel"})
            QVERIFY2(!texts.contains(QLatin1String(english)), english);
    }

    // The cable view's time in the window's locale; and a report that cannot be saved names its file.
    void cableViewTimeAndReportPath()
    {
        TestWindow w(new sim::SimulatedTransport, "4,19200\r\n", "1,1,40,1\r\n");
        const QDateTime read = QDateTime::fromString(QStringLiteral("2026-12-18T03:22:02+08:00"), Qt::ISODate);
        w.handlers().cableView.setClock([read] { return read; });
        w->cmdOnceDo1->click();
        w->SSTab1->setCurrentWidget(w->cableView->parentWidget());
        w.handlers().cableView.Refresh();
        const QString time = w->cableView->lblCableTime->text();
        QVERIFY2(time.contains(QLatin1String("2026/12/18 03:22")), qPrintable(time));
        QVERIFY2(!time.contains(QLatin1String("Dec")), qPrintable(time));

        const QString unwritable = QStringLiteral("/nonexistent-folder/report.pdf");
        w.dialogs.fileAnswers << unwritable;
        w->cableView->cmdCableReport->click();
        QCOMPARE(w.dialogs.messages.size(), 1);
        QVERIFY2(w.dialogs.texts().front().contains(QDir::toNativeSeparators(unwritable)), qPrintable(w.dialogs.texts().front()));
    }

    // The editor's margin holds the line numbers, as wide as the last one's digits.
    void limitsEditorNumbersItsLines()
    {
        ui::LimitsWindow window;
        auto* editor = qobject_cast<ui::NumberedTextEdit*>(window.txtLimits);
        QVERIFY(editor);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        editor->setPlainText(QStringLiteral("[defaults]\nhigh=30\n"));
        const int narrow = editor->lineNumberWidth();
        QVERIFY(editor->lineNumbers()->isVisible());
        QCOMPARE(editor->lineNumbers()->width(), narrow);
        QVERIFY(editor->viewport()->x() >= narrow);

        QString many;
        for (int line = 1; line <= 120; ++line)
            many += QStringLiteral("; line %1\n").arg(line);
        editor->setPlainText(many);
        QTRY_VERIFY(editor->lineNumbers()->width() > narrow);
        const int digit = editor->fontMetrics().horizontalAdvance(QLatin1Char('9'));
        QCOMPARE(editor->lineNumberWidth() - narrow, 2 * digit);
        QVERIFY(editor->viewport()->x() >= editor->lineNumberWidth());
        // Something is drawn in the margin: more than its background.
        const QImage margin = editor->lineNumbers()->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < margin.height(); ++y)
            for (int x = 0; x < margin.width(); ++x)
                colours.insert(margin.pixel(x, y));
        QVERIFY(colours.size() > 1);
        KeepPicture(&window, QStringLiteral("limits-zh.png"));
    }
};

QTEST_MAIN(TestWindowLanguage)
#include "tst_windowlanguage.moc"
