// The command line: what is refused before anything is opened, and what the accepted forms mean.

#include "cli/Arguments.h"
#include "cli/ExitCodes.h"

#include <QtTest>

using namespace cli;

class TestArguments : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("says"); // a part of the one-line message

        QTest::newRow("no command") << "-p 3" << "no command";
        QTest::newRow("unknown command") << "-p 3 frobnicate" << "unknown command";
        QTest::newRow("unknown option") << "-p 3 read --colour red" << "colour";
        QTest::newRow("option of another command") << "-p 3 address --verify" << "verify";
        QTest::newRow("no port") << "read" << "--port";
        QTest::newRow("port number 0") << "-p 0 read" << "port numbers";
        QTest::newRow("port number 26") << "-p COM26 read" << "port numbers";
        QTest::newRow("endpoint without host") << "-p tcp:// read" << "--port tcp://: tcp:// needs a host";
        QTest::newRow("endpoint without port") << "-p tcp://host read" << "--port tcp://host: the port number is missing";
        QTest::newRow("endpoint port 0") << "-p tcp://host:0 read" << "--port tcp://host:0: the port must be";
        QTest::newRow("endpoint port 99999") << "-p tcp://host:99999 read" << "--port tcp://host:99999: the port must be";
        QTest::newRow("IPv6 without brackets") << "-p tcp://fe80::1:502 read" << "in brackets";
        QTest::newRow("connect timeout 5") << "-p tcp://host:1 --connect-timeout 5 read" << "--connect-timeout";
        QTest::newRow("speed 1200") << "-p 3 -b 1200 read" << "--baud";
        QTest::newRow("speed text") << "-p 3 -b fast read" << "--baud";
        QTest::newRow("address 0") << "-p 3 -a 0 read" << "--address";
        QTest::newRow("address 250") << "-p 3 -a 250 read" << "--address";
        QTest::newRow("address fraction") << "-p 3 -a 1.5 read" << "--address";
        QTest::newRow("timeout 5") << "-p 3 -t 5 read" << "--timeout";
        QTest::newRow("retries 11") << "-p 3 -r 11 read" << "--retries";
        QTest::newRow("format xml") << "-p 3 -f xml read" << "--format";
        QTest::newRow("channel 0") << "-p 3 read -c 0" << "channel";
        QTest::newRow("channel 11") << "-p 3 read -c 11" << "channel";
        QTest::newRow("channel twice") << "-p 3 read -c 1-3,2" << "twice";
        QTest::newRow("range backwards") << "-p 3 read -c 4-2" << "backwards";
        QTest::newRow("channel and all") << "-p 3 read -c 2 --all" << "exclude";
        QTest::newRow("count 0") << "-p 3 read -n 0" << "--count";
        QTest::newRow("count 161") << "-p 3 read -n 161" << "--count";
        QTest::newRow("past position 160") << "-p 3 read -s 150 -n 20" << "past position";
        QTest::newRow("function 6") << "-p 3 read --function 6" << "--function";
        QTest::newRow("negative interval") << "-p 3 read -i -5" << "--interval";
        QTest::newRow("search with a gap") << "-p 3 search -c 1,3" << "consecutive";
        QTest::newRow("new address missing") << "-p 3 set-address" << "new-address";
        QTest::newRow("new address 250") << "-p 3 set-address 250" << "new address";
        QTest::newRow("new address the same") << "-p 3 -a 7 set-address 7" << "already";
        QTest::newRow("two new addresses") << "-p 3 set-address 4 5" << "unexpected";
        QTest::newRow("serials count 161") << "-p 3 serials -n 161" << "--count";
        QTest::newRow("read-in position 0") << "-p 3 read-in --position 0" << "--position";
        QTest::newRow("write without a file") << "-p 3 write -c 2" << "<file>";
        QTest::newRow("write channel 11") << "-p 3 write -c 11 a.txt" << "--channel";
        QTest::newRow("monitor without configuration") << "monitor --check" << "--config";
        QTest::newRow("monitor with a port") << "-p 3 monitor --config a.ini" << "--port";
        QTest::newRow("monitor with a trace") << "monitor --config a.ini --trace" << "--trace";
        QTest::newRow("sniff with a channel") << "-p 3 sniff -c 2" << "Unknown option 'c'";
        QTest::newRow("replace without a position") << "-p 3 replace -c 2 --yes" << "--position";
        QTest::newRow("replace position 161") << "-p 3 replace -c 2 --position 161" << "--position";
        QTest::newRow("compare without its file") << "-p 3 compare --expected=" << "--expected";
        QTest::newRow("compare count 161") << "-p 3 compare -n 161" << "--count";
    }
    void refused()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, says);
        const ParsedArguments parsed = ParseArguments(arguments.split(' '));
        QVERIFY(!parsed.invocation);
        QCOMPARE(parsed.exitCode, int(BadArguments));
        QVERIFY2(parsed.message.contains(says), qPrintable(parsed.message));
        QVERIFY2(!parsed.message.contains('\n'), "one line");
    }

    void readOptions()
    {
        const auto parsed = ParseArguments(
            QStringList{"read", "--port", "/dev/ttyUSB0", "-c", "3,1-2", "-s", "5", "-n", "10", "-b", "19200", "-a",
                        "7", "-t", "300", "-r", "0", "-f", "json", "--function", "4", "-i", "500"});
        QVERIFY2(parsed.invocation, qPrintable(parsed.message));
        const Invocation& inv = *parsed.invocation;
        QCOMPARE(inv.command, Command::Read);
        QCOMPARE(inv.port, QString("/dev/ttyUSB0"));
        QCOMPARE(inv.channels, (std::vector<int>{3, 1, 2}));
        QCOMPARE(inv.start, 5);
        QCOMPARE(inv.count, 10);
        QCOMPARE(inv.baudRate, 19200);
        QCOMPARE(inv.address, 7);
        QCOMPARE(inv.timeoutMs, 300);
        QCOMPARE(inv.retries, 0);
        QCOMPARE(inv.format, Format::Json);
        QCOMPARE(inv.function, 4);
        QCOMPARE(inv.intervalMs, 500);
        QCOMPARE(inv.repeat, 0); // an interval alone reads until interrupted
    }

    void otherCommands()
    {
        auto parse = [](const char* line) {
            const auto parsed = ParseArguments(QString(line).split(' '));
            if (!parsed.invocation)
                qWarning() << parsed.message;
            return parsed.invocation.value_or(Invocation{});
        };
        QCOMPARE(parse("-p 3 read --all").channels.size(), std::size_t(10));
        QCOMPARE(parse("-p 3 read --repeat 4").repeat, 4);
        QCOMPARE(parse("-p 3 read").repeat, 1);
        QCOMPARE(parse("-p COM4 search -c 2-5").channels, (std::vector<int>{2, 3, 4, 5}));
        QCOMPARE(parse("-p 3 -a 2 set-address 9").newAddress, 9);
        QCOMPARE(parse("serials -c 4 -n 160 -o out.txt -p 3").outputFile, QString("out.txt"));
        QCOMPARE(parse("-p 3 read-in -c 10 --position 160").position, 160);
        // compare reads as many positions as its file holds (0) unless told.
        QCOMPARE(parse("-p 3 compare -c 4 --expected a.txt").count, 0);
        QCOMPARE(parse("-p 3 compare -c 4 --expected a.txt -n 12").count, 12);
        QCOMPARE(parse("-p 3 compare -c 4").count, 40);
        const Invocation replace = parse("-p 3 replace -c 4 --position 7 --yes");
        QCOMPARE(replace.command, Command::Replace);
        QCOMPARE(replace.position, 7);
        QVERIFY(replace.yes);
        const Invocation write = parse("write list.txt -p 3 -c 2 --verify");
        QCOMPARE(write.command, Command::Write);
        QCOMPARE(write.inputFile, QString("list.txt"));
        QCOMPARE(write.channel, 2);
        QVERIFY(write.verify);
        const Invocation monitor = parse("monitor --config fleet.ini --check --app-folder /etc/qx");
        QCOMPARE(monitor.command, Command::Monitor);
        QCOMPARE(monitor.configFile, QString("fleet.ini"));
        QVERIFY(monitor.checkOnly);
        QCOMPARE(monitor.appFolder, QString("/etc/qx"));
        const Invocation sniff = parse("-p 3 -b 19200 -f csv sniff");
        QCOMPARE(sniff.command, Command::Sniff);
        QCOMPARE(sniff.format, Format::Csv);
        QVERIFY(!sniff.trace);
        QVERIFY(parse("-p 3 --trace read -c 2").trace);
    }

    void help_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("general") << "--help" << "set-address";
        QTest::newRow("help word") << "help" << "read-in";
        QTest::newRow("command") << "write --help" << "--verify";
        QTest::newRow("help command") << "help read" << "--interval";
        QTest::newRow("help despite a bad value") << "-a 999 serials --help" << "--output";
        QTest::newRow("monitor") << "monitor --help" << "--config";
    }
    void help()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, says);
        const ParsedArguments parsed = ParseArguments(arguments.split(' '));
        QVERIFY(!parsed.invocation);
        QCOMPARE(parsed.exitCode, int(Success));
        QVERIFY2(parsed.message.contains(says), qPrintable(parsed.message));
        QVERIFY(parsed.message.contains("Exit status"));
        QVERIFY(parsed.message.contains("  6  "));
    }

    // A command mistyped: the nearest within two edits is suggested, no further.
    void unknownCommand_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a letter missing") << "-p 3 red" << "unknown command 'red'; did you mean 'read'?";
        QTest::newRow("a letter more") << "-p 3 addresss" << "unknown command 'addresss'; did you mean 'address'?";
        QTest::newRow("a plural lost") << "-p 3 serial" << "unknown command 'serial'; did you mean 'serials'?";
        QTest::newRow("two letters swapped") << "-p 3 wirte" << "unknown command 'wirte'; did you mean 'write'?";
        QTest::newRow("a hyphen missing") << "-p 3 readin" << "unknown command 'readin'; did you mean 'read-in'?";
        QTest::newRow("capitals") << "-p 3 Compare" << "unknown command 'Compare'; did you mean 'compare'?";
        QTest::newRow("the report program") << "-p 3 reprt" << "unknown command 'reprt'; did you mean 'report'?";
        QTest::newRow("help for a mistyped command") << "help chek" << "unknown command 'chek'; did you mean 'check'?";
        QTest::newRow("three edits away") << "-p 3 rplc" << "unknown command 'rplc' (see qxcli --help)";
        QTest::newRow("nothing like it") << "-p 3 frobnicate" << "unknown command 'frobnicate' (see qxcli --help)";
    }
    void unknownCommand()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, message);
        const ParsedArguments parsed = ParseArguments(arguments.split(' '));
        QVERIFY(!parsed.invocation);
        QCOMPARE(parsed.exitCode, int(BadArguments));
        QCOMPARE(parsed.message, message);
    }
};

QTEST_APPLESS_MAIN(TestArguments)
#include "tst_arguments.moc"
