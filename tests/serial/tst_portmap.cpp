#include "serial/PortMap.h"
#include "serial/PortTransport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace serial;

namespace {

SerialDevice builtIn(int n)
{
    return {QStringLiteral("/dev/ttyS%1").arg(n), {}, {}};
}

SerialDevice adapter(const QString& node, const QString& id = QString())
{
    return {node, id.isEmpty() ? QString() : "/dev/serial/by-id/" + id,
            {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0-" + node.mid(5)}};
}

class MapFolder {
public:
    QString path() const { return dir.filePath("ports.map"); }
    void write(const QByteArray& content) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

} // namespace

class TestPortMap : public QObject {
    Q_OBJECT
private slots:
    void read()
    {
        MapFolder folder;
        folder.write("\xEF\xBB\xBF" "1,\"/dev/ttyS0\"\r\n"
                     " 4 , \"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0\"\n"
                     "7,\"tcp://192.168.1.50:4001\"\r\n"
                     "8,\"tcp://[fe80::1]:4001\"\r\n"
                     "9,\"tcp://devsrv-hall2.local:4002\"\r\n"
                     "25,\"/dev/pts/7\"");
        const auto map = ReadPortMap(folder.path());
        QVERIFY(map);
        QCOMPARE(map->problem, QString());
        const PortMap expected{{1, "/dev/ttyS0"},
                               {4, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
                               {7, "tcp://192.168.1.50:4001"},
                               {8, "tcp://[fe80::1]:4001"},
                               {9, "tcp://devsrv-hall2.local:4002"},
                               {25, "/dev/pts/7"}};
        QCOMPARE(map->ports, expected);
        QVERIFY(!ReadPortMap(folder.dir.filePath("none.map")));
    }

    // Reading stops at the first record it does not understand and says which it was; the records
    // before it count, and the file is neither rewritten nor added to.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("problem");
        QTest::newRow("number out of range") << QByteArray("1,\"/dev/ttyS0\"\r\n26,\"/dev/ttyUSB0\"\r\n") << 1 << "第 2 条";
        QTest::newRow("port 0") << QByteArray("0,\"/dev/ttyUSB0\"\r\n") << 0 << "第 1 条";
        QTest::newRow("not a number") << QByteArray("COM3,\"/dev/ttyUSB0\"\r\n") << 0 << "第 1 条";
        QTest::newRow("path missing") << QByteArray("1\r\n2,\"/dev/ttyUSB0\"\r\n") << 0 << "第 1 条";
        QTest::newRow("relative path") << QByteArray("3,\"ttyUSB0\"\r\n") << 0 << "第 1 条";
        QTest::newRow("unclosed quote") << QByteArray("3,\"/dev/ttyUSB0\r\n4,\"/dev/ttyUSB1\"\r\n") << 0 << "第 1 条";
        QTest::newRow("same number twice") << QByteArray("3,\"/dev/ttyUSB0\"\r\n3,\"/dev/ttyUSB1\"\r\n") << 1 << "重复了端口 COM3";
        QTest::newRow("endpoint without port") << QByteArray("1,\"/dev/ttyS0\"\r\n7,\"tcp://192.168.1.50\"\r\n") << 1
                                               << "第 2 条记录的网络地址 tcp://192.168.1.50 无法使用：缺少端口号";
        QTest::newRow("endpoint without host") << QByteArray("7,\"tcp://\"\r\n") << 0 << "缺少主机名";
        QTest::newRow("endpoint port 0") << QByteArray("7,\"tcp://host:0\"\r\n") << 0 << "1 至 65535";
        QTest::newRow("endpoint port 99999") << QByteArray("7,\"tcp://host:99999\"\r\n") << 0 << "1 至 65535";
        QTest::newRow("endpoint with a space") << QByteArray("7,\"tcp://host :4001\"\r\n") << 0 << "空格";
        QTest::newRow("endpoint at number 26") << QByteArray("26,\"tcp://host:4001\"\r\n") << 0 << "第 1 条记录无法识别";
        QTest::newRow("binary") << QByteArray("\x00\xFF\x01,\x02", 5) << 0 << "第 1 条";
    }
    void malformed()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kept);
        QFETCH(QString, problem);
        MapFolder folder;
        folder.write(content);
        const PortMapFile map = LoadPortMap(folder.path(), {builtIn(1), adapter("/dev/ttyUSB5", "usb-new")});
        QVERIFY2(map.problem.contains(problem), qPrintable(map.problem));
        QCOMPARE(int(map.ports.size()), kept);
        QCOMPARE(folder.read(), content);
    }

    // With no file, the present devices get numbers (built-in ports at their Windows numbers,
    // adapters by their stable names) and the proposal is saved for the next run.
    void proposeAndSave()
    {
        MapFolder folder;
        const std::vector<SerialDevice> present{adapter("/dev/ttyACM0"), adapter("/dev/ttyUSB1", "usb-FTDI_B-if00-port0"),
                                                builtIn(1), adapter("/dev/ttyUSB0", "usb-FTDI_A-if00-port0")};
        const PortMapFile map = LoadPortMap(folder.path(), present);
        const PortMap expected{{1, "/dev/serial/by-id/usb-FTDI_A-if00-port0"},
                               {2, "/dev/ttyS1"},
                               {3, "/dev/serial/by-id/usb-FTDI_B-if00-port0"},
                               {4, "/dev/ttyACM0"}};
        QCOMPARE(map.ports, expected);
        QCOMPARE(map.problem, QString());
        QCOMPARE(folder.read(), QByteArray("1,\"/dev/serial/by-id/usb-FTDI_A-if00-port0\"\r\n"
                                           "2,\"/dev/ttyS1\"\r\n"
                                           "3,\"/dev/serial/by-id/usb-FTDI_B-if00-port0\"\r\n"
                                           "4,\"/dev/ttyACM0\"\r\n"));

        // The same adapters listed in another order, one now under another node: same numbers.
        std::vector<SerialDevice> again{adapter("/dev/ttyUSB0", "usb-FTDI_B-if00-port0"), builtIn(1), adapter("/dev/ttyACM0"),
                                        adapter("/dev/ttyUSB1", "usb-FTDI_A-if00-port0")};
        QCOMPARE(LoadPortMap(folder.path(), again).ports, expected);
    }

    // An existing map keeps its numbers; a device it does not name takes the lowest free one and
    // the file is saved with it. Devices named by any of their links count as named.
    void newAdapterJoinsTheMap()
    {
        MapFolder folder;
        folder.write("1,\"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0-ttyUSB0\"\r\n4,\"/dev/ttyS3\"\r\n");
        const PortMapFile map = LoadPortMap(folder.path(), {adapter("/dev/ttyUSB0", "usb-old"), builtIn(3), builtIn(1),
                                                            adapter("/dev/ttyUSB1", "usb-new")});
        const PortMap expected{{1, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0-ttyUSB0"},
                               {2, "/dev/ttyS1"},
                               {3, "/dev/serial/by-id/usb-new"},
                               {4, "/dev/ttyS3"}};
        QCOMPARE(map.ports, expected);
        QCOMPARE(ReadPortMap(folder.path())->ports, expected);

        // Nothing new: the file is left as its author wrote it.
        folder.write("4,\"/dev/ttyS3\"\r\n");
        LoadPortMap(folder.path(), {builtIn(3)});
        QCOMPARE(folder.read(), QByteArray("4,\"/dev/ttyS3\"\r\n"));
    }

    void onlyListedNumbers()
    {
        std::vector<SerialDevice> many;
        for (int i = 0; i < 40; ++i)
            many.push_back(adapter(QStringLiteral("/dev/ttyUSB%1").arg(i, 2, 10, QChar('0'))));
        many.push_back(builtIn(30));
        PortMap ports{{2, "/dev/ttyS1"}};
        QVERIFY(AddPresentDevices(ports, many));
        QCOMPARE(int(ports.size()), LastPortNumber);
        // A built-in port beyond the list takes a free number like any other device.
        QCOMPARE(ports.at(1), QString("/dev/ttyS30"));
        QCOMPARE(ports.at(3), QString("/dev/ttyUSB00"));
        QCOMPARE(ports.at(25), QString("/dev/ttyUSB22"));
        QVERIFY(!AddPresentDevices(ports, many));
    }

#ifndef Q_OS_WIN
    // The real port: a number opens what the map names, and says so when the map names nothing.
    void transportResolvesThroughTheMap()
    {
        MapFolder folder;
        folder.write("24,\"/dev/null\"\r\n25,\"/nonexistent/ttyUSB9\"\r\n");
        PortTransport port(folder.path());
        QCOMPARE(port.describePort(24), QString("/dev/null"));
        QString error;
        QVERIFY(!port.open(25, LineSettings{9600}, &error));
        QVERIFY2(error.contains("/nonexistent/ttyUSB9"), qPrintable(error));

        folder.write("24,\"/dev/null\"\r\n25,\"ttyUSB9\"\r\n");
        QVERIFY(!port.open(25, LineSettings{9600}, &error));
        QVERIFY2(error.contains("ports.map") && error.contains("COM25") && error.contains("第 2 条"), qPrintable(error));
        QCOMPARE(port.describePort(25), QString());
    }
#endif
};

QTEST_MAIN(TestPortMap)
#include "tst_portmap.moc"
