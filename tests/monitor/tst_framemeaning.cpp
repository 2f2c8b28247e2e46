#include "core/DelimitedText.h"
#include "serial/Protocol.h"
#include "monitor/FrameMeaning.h"
#include "measure/ReadingCsv.h"
#include "monitor/FrameText.h"
#include "support/FrameBytes.h"

#include <QtTest>

using namespace monitor;
using serial::Bytes;

namespace {

const serial::SerialNumber Rom{0x28, 0x5C, 0xEC, 0x1E, 0x0F, 0x16, 0x03, 0x9A};

} // namespace

class TestFrameMeaning : public QObject {
    Q_OBJECT
private slots:
    // Every request of the module, and standard MODBUS traffic.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("answerLength");
        QTest::newRow("measurement") << Raw(serial::MeasurementRequest(1, 3, 3, 1, 40).frame)
                                     << "读测量值 地址1 通道3 起始1 数量40" << int(Command::Measurement) << 85;
        QTest::newRow("measurement, function 04") << Raw(serial::MeasurementRequest(2, 4, 10, 5, 160).frame)
                                                  << "读测量值 地址2 通道10 起始5 数量160 功能码04" << int(Command::Measurement) << 325;
        QTest::newRow("read address") << Raw(serial::ReadAddressRequest().frame) << "读地址 地址250"
                                      << int(Command::ReadAddress) << 7;
        QTest::newRow("change address") << Raw(serial::ChangeAddressRequest(1, 12).frame) << "改地址 地址1 新地址12"
                                        << int(Command::ChangeAddress) << 7;
        QTest::newRow("search, with its trailing 00") << Raw(serial::SearchRequest(1, 2, 4).frame)
                                                      << "搜索传感器 地址1 首通道2 通道数4" << int(Command::Search) << 9;
        QTest::newRow("read serials") << Raw(serial::ReadSerialsRequest(3, 2, 40).frame) << "读序列号 地址3 通道2 数量40"
                                      << int(Command::ReadSerials) << 325;
        QTest::newRow("read in") << Raw(serial::ReadInRequest(1, 1, 7).frame) << "读入序列号 地址1 通道1 位置7"
                                 << int(Command::ReadIn) << 13;
        QTest::newRow("write serial") << Raw(serial::WriteSerialRequest(1, 2, 5, Rom).frame)
                                      << "写序列号 地址1 通道2 位置5 28 5C EC 1E 0F 16 03 9A" << int(Command::WriteSerial) << 14;
        QTest::newRow("standard write of registers") << Raw(WithCrc({5, 0x10, 0, 1, 0, 1, 2, 0, 7}))
                                                     << "功能码10 地址5" << int(Command::OtherFunction) << 8;
    }
    void requests()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, meaning);
        QFETCH(int, command);
        QFETCH(int, answerLength);
        Frame f;
        f.role = Role::Request;
        f.direction = Direction::Sent;
        f.bytes.assign(frame.begin(), frame.end());
        QCOMPARE(Meaning(f), meaning);
        QCOMPARE(int(CommandOf(f)), command);
        const auto known = RecogniseRequest(f.bytes);
        QVERIFY(known);
        if (command != int(Command::Search))
            QCOMPARE(int(known->answer.length), answerLength);
    }

    // Every answer of the module, read with the request it answers and without it.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("meaningAlone"); // without its request

        Bytes values{1, 3, 80};
        for (int k = 0; k < 40; ++k) {
            const std::uint16_t raw = k < 2 ? 0xBAD2 : k == 2 ? 0xB492 : k == 3 ? 0xFF38 : std::uint16_t(2050 + k);
            values.push_back(std::uint8_t(raw >> 8));
            values.push_back(std::uint8_t(raw & 0xFF));
        }
        const QString valuesText = "应答 40 个值: 未接线 未接线 未识别 -2.00 20.54 20.55 … (2 个未接线, 1 个未识别)";
        QTest::newRow("values") << Raw(serial::MeasurementRequest(1, 3, 3, 1, 40).frame) << Raw(WithCrc(values))
                                << valuesText << valuesText;
        QTest::newRow("module address") << Raw(serial::ReadAddressRequest().frame) << Raw(WithCrc({12, 0x25, 2, 12, 0}))
                                        << "应答 模块地址12" << "应答 模块地址12";
        QTest::newRow("address changed") << Raw(serial::ChangeAddressRequest(1, 12).frame)
                                         << Raw(WithCrc({12, 0x06, 2, 12, 0})) << "应答 新地址12" << "应答 新地址12";
        QTest::newRow("sensors found") << Raw(serial::SearchRequest(1, 3, 2).frame) << Raw(WithCrc({1, 0x06, 2, 5, 0}))
                                       << "应答 找到传感器: 通道3 5 个, 通道4 0 个"
                                       << "应答 新地址5"; // alone it has the address answer's shape
        QTest::newRow("stored serials")
            << Raw(serial::ReadSerialsRequest(1, 2, 4).frame)
            << Raw(WithCrc(Concat(Concat(Concat({1, 0x22, 32}, Bytes(Rom.begin(), Rom.end())), Bytes(16, 0)),
                                  Bytes(Rom.begin(), Rom.end()))))
            << "应答 4 个序列号: 28 5C EC 1E 0F 16 03 9A, 00 00 00 00 00 00 00 00, 00 00 00 00 00 00 00 00 … (2 个空)"
            << "应答 4 个序列号: 28 5C EC 1E 0F 16 03 9A, 00 00 00 00 00 00 00 00, 00 00 00 00 00 00 00 00 … (2 个空)";
        QTest::newRow("read in") << Raw(serial::ReadInRequest(1, 1, 7).frame)
                                 << Raw(WithCrc(Concat({1, 0x22, 8}, Bytes(Rom.begin(), Rom.end()))))
                                 << "应答 读入 28 5C EC 1E 0F 16 03 9A" << "应答 读入 28 5C EC 1E 0F 16 03 9A";
        QTest::newRow("read in, no sensor") << Raw(serial::ReadInRequest(1, 1, 7).frame)
                                            << Raw(WithCrc(Concat({1, 0x22, 8}, Bytes(8, 0)))) << "应答 未读到传感器"
                                            << "应答 未读到传感器";
        const Bytes echo = WithCrc(Concat(Concat({1, 0x22, 0x0C}, Bytes(Rom.begin(), Rom.end())), {5}));
        QTest::newRow("written") << Raw(serial::WriteSerialRequest(1, 2, 5, Rom).frame) << Raw(echo)
                                 << "应答 已写入 位置5 28 5C EC 1E 0F 16 03 9A" << "应答 写序列号 位置5 28 5C EC 1E 0F 16 03 9A";
        QTest::newRow("written elsewhere") << Raw(serial::WriteSerialRequest(1, 2, 6, Rom).frame) << Raw(echo)
                                           << "应答 写入不符 位置5 28 5C EC 1E 0F 16 03 9A"
                                           << "应答 写序列号 位置5 28 5C EC 1E 0F 16 03 9A";
        QTest::newRow("not written")
            << Raw(serial::WriteSerialRequest(1, 2, 5, Rom).frame)
            << Raw(WithCrc(Concat(Concat({1, 0x22, 0x0C}, Bytes(8, 0)), {5})))
            << "应答 未写入 位置5 00 00 00 00 00 00 00 00" << "应答 写序列号 位置5 00 00 00 00 00 00 00 00";
        QTest::newRow("other function") << Raw(WithCrc({5, 0x10, 0, 1, 0, 1, 2, 0, 7})) << Raw(WithCrc({5, 0x10, 0, 1, 0, 1}))
                                        << "应答 功能码10 地址5" << "应答 功能码10 地址5";
    }
    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QString, meaning);
        QFETCH(QString, meaningAlone);
        Frame f;
        f.role = Role::Answer;
        f.checksum = Checksum::Good;
        f.bytes.assign(answer.begin(), answer.end());
        QCOMPARE(Meaning(f), meaningAlone);
        f.request.assign(request.begin(), request.end());
        f.answers = 1;
        QCOMPARE(Meaning(f), meaning);
    }

    void exceptionsAndLeftovers_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("exception 02") << int(Role::Exception) << Raw(WithCrc({1, 0x83, 2})) << "异常 02 非法数据地址";
        QTest::newRow("exception 03") << int(Role::Exception) << Raw(WithCrc({1, 0x86, 3})) << "异常 03 非法数据值";
        QTest::newRow("unknown exception") << int(Role::Exception) << Raw(WithCrc({1, 0xA2, 0x11})) << "异常 11";
        QTest::newRow("stray") << int(Role::Stray) << QByteArray("\xFF\xFF") << "杂散字节";
        QTest::newRow("fragment") << int(Role::Fragment) << QByteArray("\x01\x03\x50", 3) << "不完整 读测量值应答";
        QTest::newRow("answer too short to read") << int(Role::Answer) << QByteArray("\x01\x22\x08\x28\x00\x00", 6) << "应答";
    }
    void exceptionsAndLeftovers()
    {
        QFETCH(int, role);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, meaning);
        Frame f;
        f.role = Role(role);
        f.bytes.assign(bytes.begin(), bytes.end());
        QCOMPARE(Meaning(f), meaning);
    }

    // The line, CSV and JSON forms carry the same words.
    void textForms()
    {
        Frame f;
        f.number = 13;
        f.monoUs = 1234567;
        f.wallMs = QDateTime(QDate(2026, 12, 16), QTime(16, 2, 36, 123)).toMSecsSinceEpoch();
        f.role = Role::Exception;
        f.checksum = Checksum::Good;
        f.bytes = WithCrc({1, 0x83, 2});
        f.answers = 12;
        f.latencyUs = 15'240;
        f.request = serial::MeasurementRequest(1, 3, 3, 1, 40).frame;
        QCOMPARE(TextLine(f), QStringLiteral("2026-12-16 16:02:36.123  1234567 us  #13  接收  5 字节  校验正确  应答#12 15.2 ms  "
                                             "异常 02 非法数据地址 | 01 83 02 C0 F1"));
        core::DelimitedWriter csv;
        WriteCsv(csv, f);
        const QJsonObject json = JsonOf(f);
        // CSV and JSON give the time as the reading log does: local, with its offset.
        const QString iso = measure::ReadingTime(QDateTime::fromMSecsSinceEpoch(f.wallMs));
        QVERIFY2(iso.startsWith("2026-12-16T16:02:36.123") && iso.size() == 29, qPrintable(iso));
        QCOMPARE(json.value("time").toString(), iso);
        QCOMPARE(QString::fromUtf8(csv.data()),
                 "13,\"" + iso + QStringLiteral("\",1234567,\"接收\",5,\"校验正确\",12,15.2,\"读测量值\",\"异常 02 非法数据地址\",\"01 83 02 C0 F1\"\r\n"));
        QCOMPARE(json.value("function").toInt(), 0x83);
        QCOMPARE(json.value("checksum").toString(), QStringLiteral("good"));
        QCOMPARE(json.value("role").toString(), QStringLiteral("exception"));
        QCOMPARE(json.value("latency_ms").toDouble(), 15.24);
        QCOMPARE(json.value("meaning").toString(), QStringLiteral("异常 02 非法数据地址"));
    }

    // Times of day keep the local offset a quarter hour at a time: they must still match the zone's own
    // conversion on both sides of every change of offset, in zones a quarter or a half hour off the hour
    // and for changes off the quarter hours (as zones made in the past).
    void wallTimesAcrossZoneChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("changeDays");
        QTest::newRow("UTC") << QByteArray("UTC0") << 0;
        QTest::newRow("central Europe") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << 2;
        QTest::newRow("half hour, summer time") << QByteArray("NST3:30NDT,M3.2.0,M11.1.0") << 2;
        QTest::newRow("quarter hour") << QByteArray("NPT-5:45") << 0;
        QTest::newRow("summer time of half an hour") << QByteArray("LHST-10:30LHDT-11,M10.1.0,M4.1.0") << 2;
        QTest::newRow("change off the quarter hours") << QByteArray("XST-1XDT,M3.5.0/2:07,M10.5.0/3:07") << 2;
    }
    void wallTimesAcrossZoneChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, changeDays);
        const QByteArray saved = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        const auto restore = qScopeGuard([&] { hadZone ? qputenv("TZ", saved) : qunsetenv("TZ"); });
        const auto expected = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HH:mm:ss.zzz"); };
        const auto offset = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc(); };
        constexpr qint64 Day = 86'400'000, Quarter = 900'000;
        for (const qint64 ms : {qint64(-1), -Day * 365 - 1, qint64(0)})
            QCOMPARE(WallText(ms), expected(ms));
        const qint64 year = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        int changes = 0;
        for (qint64 day = year; day < year + 365 * Day; day += Day) {
            if (offset(day) == offset(day + Day)) {
                QCOMPARE(WallText(day + 45'296'789), expected(day + 45'296'789));
                continue;
            }
            ++changes;
            for (qint64 quarter = day; quarter <= day + Day; quarter += Quarter)
                for (const qint64 ms : {quarter - 1, quarter, quarter + 1, quarter + Quarter / 2}) {
                    QCOMPARE(WallText(ms), expected(ms));
                    QCOMPARE(measure::ReadingTime(WallTime(ms)), measure::ReadingTime(QDateTime::fromMSecsSinceEpoch(ms)));
                }
        }
#ifdef Q_OS_WIN
        // Windows' C runtime takes only the offset and the summer time's name from TZ, not its rules;
        // the times above are compared in whatever zone it made of it.
        QVERIFY2(changes == changeDays || changes == 0 || changes == 2, qPrintable(QString::number(changes)));
#else
        QCOMPARE(changes, changeDays);
#endif
    }
};

QTEST_GUILESS_MAIN(TestFrameMeaning)
#include "tst_framemeaning.moc"
