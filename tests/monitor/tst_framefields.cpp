#include "serial/Protocol.h"
#include "measure/Decoding.h"
#include "monitor/FrameFields.h"
#include "monitor/FrameText.h"
#include "support/FrameBytes.h"

#include <QtTest>

using namespace monitor;
using serial::Bytes;

namespace {

const Bytes Rom{0x28, 0x5C, 0xEC, 0x1E, 0x0F, 0x16, 0x03, 0x9A};

// The frame as the recorder gives it: the checksum judged where the frame has one.
Frame Recorded(Role role, const QByteArray& bytes, const QByteArray& request = {})
{
    Frame f;
    f.role = role;
    f.bytes.assign(bytes.begin(), bytes.end());
    f.request.assign(request.begin(), request.end());
    if (role == Role::Request || role == Role::Answer || role == Role::Exception) {
        const bool good = serial::HasValidCrc(f.bytes) || (f.bytes.size() == 9 && serial::HasValidCrc(std::span(f.bytes).first(8)));
        f.checksum = good ? Checksum::Good : Checksum::Bad;
    }
    return f;
}

QString Listed(const std::vector<Field>& fields)
{
    QStringList parts;
    for (const Field& field : fields)
        parts << QStringLiteral("%1+%2 %3=%4").arg(field.offset).arg(field.length).arg(field.name, field.text);
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class TestFrameFields : public QObject {
    Q_OBJECT
private slots:
    void fields_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("fields");

        const QByteArray read = Raw(serial::MeasurementRequest(1, 3, 3, 5, 3).frame);
        QTest::newRow("measurement request")
            << int(Role::Request) << read << QByteArray()
            << "0+1 地址=1 | 1+1 功能码=读测量值 | 2+1 通道=3 | 3+1 起始=5 | 4+2 数量=3 | 6+2 校验=校验正确";
        QTest::newRow("read address, wildcard")
            << int(Role::Request) << Raw(serial::ReadAddressRequest().frame) << QByteArray()
            << "0+1 地址=250 (通配地址) | 1+1 功能码=读地址 | 2+1 子功能号=02 | 3+3 其余字节= | 6+2 校验=校验正确";
        QTest::newRow("search, its 00 after the checksum")
            << int(Role::Request) << Raw(serial::SearchRequest(1, 3, 2).frame) << QByteArray()
            << "0+1 地址=1 | 1+1 功能码=搜索传感器 | 2+1 子功能号=0C | 3+1 首通道=3 | 4+1 保留= | 5+1 通道数=2 | "
               "6+2 校验=校验正确 | 8+1 结尾字节=";
        QTest::newRow("write serial")
            << int(Role::Request) << Raw(serial::WriteSerialRequest(1, 2, 5, {0x28, 0x5C, 0xEC, 0x1E, 0x0F, 0x16, 0x03, 0x9A}).frame)
            << QByteArray()
            << "0+1 地址=1 | 1+1 功能码=写序列号 | 2+1 子功能号=0C | 3+1 通道=2 | 4+1 位置=5 | "
               "5+8 序列号=28 5C EC 1E 0F 16 03 9A | 13+2 校验=校验正确";
        QTest::newRow("standard write of registers")
            << int(Role::Request) << Raw(WithCrc({5, 0x10, 0, 1, 0, 1, 2, 0, 7})) << QByteArray()
            << "0+1 地址=5 | 1+1 功能码=其他功能码 | 2+7 其余字节= | 9+2 校验=校验正确";

        const QByteArray values = Raw(WithCrc({1, 3, 6, 0x09, 0xC4, 0xBA, 0xD2, 0xB4, 0x92}));
        QTest::newRow("values at their positions")
            << int(Role::Answer) << values << read
            << "0+1 地址=1 | 1+1 功能码=读测量值 | 2+1 字节数=6 | 3+2 位置5=25.00 | 5+2 位置6=未接线 | 7+2 位置7=未识别 | "
               "9+2 校验=校验正确";
        QTest::newRow("values without their request")
            << int(Role::Answer) << values << QByteArray()
            << "0+1 地址=1 | 1+1 功能码=读测量值 | 2+1 字节数=6 | 3+2 值1=25.00 | 5+2 值2=未接线 | 7+2 值3=未识别 | "
               "9+2 校验=校验正确";
        QTest::newRow("more values than asked")
            << int(Role::Answer) << Raw(WithCrc({1, 3, 4, 0x09, 0xC4, 0x09, 0xC5})) << Raw(serial::MeasurementRequest(1, 3, 3, 1, 1).frame)
            << "0+1 地址=1 | 1+1 功能码=读测量值 | 2+1 字节数=4 | 3+2 位置1=25.00 | 5+2 其余字节= | 7+2 校验=校验正确";
        QTest::newRow("bad checksum")
            << int(Role::Answer) << QByteArray::fromHex("02030409C4BAD20000") << QByteArray()
            << "0+1 地址=2 | 1+1 功能码=读测量值 | 2+1 字节数=4 | 3+2 值1=25.00 | 5+2 值2=未接线 | 7+2 校验=校验错误，应为 78 6F";
        QTest::newRow("byte count wrong")
            << int(Role::Answer) << Raw(WithCrc({2, 3, 5, 0x09, 0xC4, 0xBA, 0xD2})) << QByteArray()
            << "0+1 地址=2 | 1+1 功能码=读测量值 | 2+1 字节数=5 (实有 4 字节) | 3+2 值1=25.00 | 5+2 值2=未接线 | 7+2 校验=校验正确";
        QTest::newRow("exception")
            << int(Role::Exception) << Raw(WithCrc({1, 0x83, 2})) << read
            << "0+1 地址=1 | 1+1 功能码=读测量值 异常 | 2+1 异常码=异常 02 非法数据地址 | 3+2 校验=校验正确";
        QTest::newRow("stored serials")
            << int(Role::Answer) << Raw(WithCrc(Concat(Concat({1, 0x22, 16}, Rom), Bytes(8, 0))))
            << Raw(serial::ReadSerialsRequest(1, 2, 2).frame)
            << "0+1 地址=1 | 1+1 功能码=读序列号 | 2+1 字节数=16 | 3+8 位置1=28 5C EC 1E 0F 16 03 9A | 11+8 位置2=空 | "
               "19+2 校验=校验正确";
        QTest::newRow("read in, no sensor")
            << int(Role::Answer) << Raw(WithCrc(Concat({1, 0x22, 8}, Bytes(8, 0)))) << Raw(serial::ReadInRequest(1, 1, 7).frame)
            << "0+1 地址=1 | 1+1 功能码=读入序列号 | 2+1 字节数=8 | 3+8 序列号=未读到传感器 | 11+2 校验=校验正确";
        QTest::newRow("write echo")
            << int(Role::Answer) << Raw(WithCrc(Concat(Concat({1, 0x22, 0x0C}, Rom), {5}))) << QByteArray()
            << "0+1 地址=1 | 1+1 功能码=写序列号 | 2+1 子功能号=0C | 3+8 序列号=28 5C EC 1E 0F 16 03 9A | 11+1 位置=5 | "
               "12+2 校验=校验正确";
        QTest::newRow("sensors found")
            << int(Role::Answer) << Raw(WithCrc({1, 0x06, 2, 5, 0})) << Raw(serial::SearchRequest(1, 3, 2).frame)
            << "0+1 地址=1 | 1+1 功能码=搜索传感器 | 2+1 字节数=2 | 3+1 通道3=5 个传感器 | 4+1 通道4=0 个传感器 | "
               "5+2 校验=校验正确";
        QTest::newRow("module address")
            << int(Role::Answer) << Raw(WithCrc({12, 0x25, 2, 12, 0})) << Raw(serial::ReadAddressRequest().frame)
            << "0+1 地址=12 | 1+1 功能码=读地址 | 2+1 字节数=2 | 3+1 模块地址=12 | 4+1 其余字节= | 5+2 校验=校验正确";
        QTest::newRow("fragment, cut inside a value")
            << int(Role::Fragment) << QByteArray::fromHex("01035008CA08") << Raw(serial::MeasurementRequest(1, 3, 3, 1, 40).frame)
            << "0+1 地址=1 | 1+1 功能码=读测量值 | 2+1 字节数=80 | 3+2 位置1=22.50 | 5+1 其余字节=";
        QTest::newRow("stray") << int(Role::Stray) << QByteArray("\xFF\xFF\x00", 3) << QByteArray() << "0+3 杂散字节=";
    }
    void fields()
    {
        QFETCH(int, role);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, request);
        QFETCH(QString, fields);
        QCOMPARE(Listed(Fields(Recorded(Role(role), bytes, request))), fields);
    }

    // The largest answer: all its 160 values, at their positions, and the byte count the module
    // announces for them (only the low byte of 320).
    void hundredSixtyValues()
    {
        Bytes answer{1, 3, 64};
        for (int k = 0; k < 160; ++k) {
            const std::uint16_t raw = k % 40 == 7 ? 0xBAD2 : std::uint16_t(2000 + k);
            answer.push_back(std::uint8_t(raw >> 8));
            answer.push_back(std::uint8_t(raw & 0xFF));
        }
        answer = WithCrc(answer);
        const std::vector<Field> fields = Fields(Recorded(Role::Answer, Raw(answer), Raw(serial::MeasurementRequest(1, 3, 2, 1, 160).frame)));
        QCOMPARE(fields.size(), std::size_t(3 + 160 + 1));
        QCOMPARE(fields[2].text, QStringLiteral("64 (320 字节的低字节)"));
        for (std::size_t k = 0; k < 160; ++k) {
            const Field& value = fields[3 + k];
            QCOMPARE(value.offset, 3 + 2 * k);
            QCOMPARE(value.name, QStringLiteral("位置%1").arg(k + 1));
            QCOMPARE(value.text, measure::ShownValueText(serial::RegisterAt(answer, k)));
        }
        QCOMPARE(fields[3 + 7].text, QStringLiteral("未接线"));
        QCOMPARE(fields.back().offset, std::size_t(323));
        QCOMPARE(fields.back().text, QStringLiteral("校验正确"));

        const QStringList lines = HexDump(answer).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 21);
        QCOMPARE(lines[0], QStringLiteral("0000  01 03 40 07 D0 07 D1 07 D2 07 D3 07 D4 07 D5 07"));
        QVERIFY(lines[20].startsWith(QStringLiteral("0140  ")));
        QCOMPARE(lines[20].size(), 6 + 5 * 3 - 1);
    }

    // Whatever a frame holds, cut anywhere and in any role, its fields cover every byte once, in order.
    void everyPrefixCoveredOnce()
    {
        const QByteArray measurement = Raw(serial::MeasurementRequest(1, 3, 3, 1, 4).frame);
        const QList<QPair<QByteArray, QByteArray>> frames{
            {Raw(WithCrc({1, 3, 8, 9, 0xC4, 0xBA, 0xD2, 0xB4, 0x92, 0, 0})), measurement},
            {measurement, {}},
            {Raw(serial::SearchRequest(1, 3, 2).frame), {}},
            {Raw(WithCrc({1, 0x06, 2, 5, 0})), Raw(serial::SearchRequest(1, 3, 2).frame)},
            {Raw(WithCrc(Concat(Concat({1, 0x22, 16}, Rom), Rom))), Raw(serial::ReadSerialsRequest(1, 2, 2).frame)},
            {Raw(WithCrc(Concat(Concat({1, 0x22, 0x0C}, Rom), {5}))), Raw(serial::WriteSerialRequest(1, 2, 5, {}).frame)},
            {Raw(WithCrc({1, 0x83, 2})), {}},
            {QByteArray(40, '\xFF'), {}},
        };
        for (const auto& [whole, request] : frames)
            for (int n = 0; n <= whole.size(); ++n)
                for (const Role role : {Role::Request, Role::Answer, Role::Exception, Role::Fragment, Role::Stray}) {
                    const std::vector<Field> fields = Fields(Recorded(role, whole.first(n), request));
                    std::size_t next = 0;
                    for (const Field& field : fields) {
                        QCOMPARE(field.offset, next);
                        QVERIFY(field.length > 0);
                        next += field.length;
                    }
                    QCOMPARE(next, std::size_t(n));
                }
    }
};

QTEST_GUILESS_MAIN(TestFrameFields)
#include "tst_framefields.moc"
