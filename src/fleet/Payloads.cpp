#include "fleet/Payloads.h"

#include "measure/Decoding.h"
#include "measure/ReadingCsv.h"

#include <mosquitto.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace fleet {

namespace {

QByteArray Topic(const QString& station, const QString& rest)
{
    return QStringLiteral("qx/%1/%2").arg(station, rest).toUtf8();
}

QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// {"position":7,"raw":46226,"value":null,"status":"not recognised"}. The value follows the boxes' "#0.00"
// rule (measure::FormatHundredths), written straight into the payload: 160 QStrings a message would
// cost more than everything else the publishing does.
void AppendValue(QByteArray& json, int position, std::uint16_t raw)
{
    const int number = measure::SignedValue(raw);
    json += "{\"position\":";
    AppendNumber(json, position);
    json += ",\"raw\":";
    AppendNumber(json, raw);
    json += ",\"value\":";
    if (number == measure::NotWired) {
        json += "null,\"status\":\"not wired\"}";
    } else if (number == measure::NotRecognised) {
        json += "null,\"status\":\"not recognised\"}";
    } else {
        AppendHundredths(json, number);
        json += ",\"status\":\"ok\"}";
    }
}

// ,"serial":"28 ...","alias":"north wall","corrected":19.70 inside the value's object: the raw value stays
// beside the corrected one. Serial numbers are hex digits and spaces, the alias escaped beforehand.
void AppendIdentity(QByteArray& json, const PositionIdentity& identity, std::uint16_t raw)
{
    json.chop(1);
    json += ",\"serial\":\"" + identity.serial + '"';
    if (!identity.aliasJson.isEmpty())
        json += ",\"alias\":" + identity.aliasJson;
    if (identity.offsetHundredths) {
        if (const auto corrected = measure::CorrectedHundredths(raw, *identity.offsetHundredths)) {
            json += ",\"corrected\":";
            AppendHundredths(json, *corrected);
        }
    }
    json += '}';
}

QString TimeText(qint64 timeMs)
{
    return measure::ReadingTime(QDateTime::fromMSecsSinceEpoch(timeMs));
}

QJsonValue Number(const std::optional<double>& number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

} // namespace

void AppendNumber(QByteArray& text, int number)
{
    char digits[12];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
}

void AppendHundredths(QByteArray& text, int hundredths)
{
    const int magnitude = std::abs(hundredths);
    if (hundredths < 0)
        text += '-';
    AppendNumber(text, magnitude / 100);
    text += '.';
    text += char('0' + magnitude % 100 / 10);
    text += char('0' + magnitude % 10);
}

const char* SeverityName(alarms::Severity severity)
{
    switch (severity) {
    case alarms::Severity::Warning: return "warning";
    case alarms::Severity::Critical: return "critical";
    case alarms::Severity::None: break;
    }
    return "none";
}

std::vector<int> ChannelReading::offsets() const
{
    std::vector<int> list(raw.size(), 0);
    for (std::size_t k = 0; k < list.size() && k < identities.size(); ++k)
        list[k] = identities[k].offsetHundredths.value_or(0);
    return list;
}

Message ReadingMessage(const QString& station, const ChannelReading& reading)
{
    // Written directly: through QJsonDocument the payload took most of the publishing thread's time.
    // Nothing in it needs escaping: numbers, fixed words and our own time text.
    QByteArray json;
    json.reserve(160 + 64 * qsizetype(reading.raw.size()));
    json += "{\"time\":\"" + reading.time.toLatin1() + "\",\"address\":";
    AppendNumber(json, reading.address);
    json += ",\"channel\":";
    AppendNumber(json, reading.channel);
    json += ",\"values\":[";
    for (std::size_t k = 0; k < reading.raw.size(); ++k) {
        if (k > 0)
            json += ',';
        AppendValue(json, int(k) + 1, reading.raw[k]);
        if (k < reading.identities.size() && !reading.identities[k].serial.isEmpty())
            AppendIdentity(json, reading.identities[k], reading.raw[k]);
    }
    json += ']';
    // What Home Assistant's channel sensors show: figured here, from the corrected values, so that
    // they agree with every other output.
    const auto figures = measure::FiguresOf(reading.raw, reading.offsets());
    for (const auto& [name, value] : {std::pair{",\"minimum\":", &measure::ChannelFigures::minimum},
                                      std::pair{",\"average\":", &measure::ChannelFigures::mean},
                                      std::pair{",\"maximum\":", &measure::ChannelFigures::maximum}}) {
        json += name;
        if (figures)
            AppendHundredths(json, (*figures).*value);
        else
            json += "null";
    }
    json += '}';
    return {Topic(station, QStringLiteral("%1/%2").arg(reading.address).arg(reading.channel)), json, false};
}

Message ModuleStatusMessage(const QString& station, const ModuleCondition& condition)
{
    QJsonObject payload{{"state", condition.answering ? QStringLiteral("answering") : QStringLiteral("not answering")},
                        {"since", condition.since},
                        {"address", condition.address},
                        {"bus", condition.bus},
                        {"port", condition.port}};
    if (!condition.problem.isEmpty())
        payload.insert("problem", condition.problem);
    return {Topic(station, QStringLiteral("%1/status").arg(condition.address)), Compact(payload), true};
}

Message StationStatusMessage(const QString& station, const StationCondition& condition)
{
    QJsonObject payload{{"state", condition.online ? QStringLiteral("online") : QStringLiteral("offline")},
                        {"since", condition.since},
                        {"spooled", condition.spooled},
                        {"dropped", condition.dropped},
                        {"damaged", condition.damaged}};
    if (!condition.spoolProblem.isEmpty())
        payload.insert("spool", condition.spoolProblem);
    if (!condition.alarmsProblem.isEmpty())
        payload.insert("alarms", condition.alarmsProblem);
    return {Topic(station, QStringLiteral("status")), Compact(payload), true};
}

Message EventMessage(const QString& station, const alarms::Event& event)
{
    const QJsonObject payload{{"time", TimeText(event.timeMs)},
                              {"address", event.key.address},
                              {"channel", event.key.channel},
                              {"position", event.key.position},
                              {"from", alarms::StateName(event.from)},
                              {"to", alarms::StateName(event.to)},
                              {"severity", QLatin1String(SeverityName(event.severity))},
                              {"value", Number(event.value)},
                              {"limit", Number(event.limit)}};
    return {Topic(station, QStringLiteral("%1/events").arg(event.key.address)), Compact(payload), false};
}

Message SensorReplacedMessage(const QString& station, const SerialChange& change)
{
    const QJsonObject payload{{"event", QStringLiteral("sensor replaced")},
                              {"time", change.time},
                              {"address", change.address},
                              {"channel", change.channel},
                              {"position", change.position},
                              {"old", change.oldSerial},
                              {"new", change.newSerial}};
    return {Topic(station, QStringLiteral("%1/events").arg(change.address)), Compact(payload), false};
}

Message AlarmsMessage(const QString& station, int address, qint64 timeMs,
                      const std::vector<std::pair<alarms::SensorKey, alarms::Status>>& active)
{
    QJsonArray list;
    for (const auto& [key, status] : active) {
        if (key.address != address)
            continue;
        list.append(QJsonObject{{"channel", key.channel},
                                {"position", key.position},
                                {"state", alarms::StateName(status.state)},
                                {"severity", QLatin1String(SeverityName(status.severity))},
                                {"value", Number(status.value)},
                                {"limit", Number(status.limit)},
                                {"since", TimeText(status.sinceMs)}});
    }
    const QJsonObject payload{{"time", TimeText(timeMs)}, {"address", address}, {"alarms", list}};
    return {Topic(station, QStringLiteral("%1/alarms").arg(address)), Compact(payload), true};
}

Message StationWill(const QString& station)
{
    return {Topic(station, QStringLiteral("status")), Compact({{"state", QStringLiteral("offline")}}), true};
}

bool IsPublishable(const Message& message)
{
    const QByteArray& payload = message.payload;
    if (mosquitto_pub_topic_check2(message.topic.constData(), std::size_t(message.topic.size())) != MOSQ_ERR_SUCCESS
        || mosquitto_validate_utf8(message.topic.constData(), int(message.topic.size())) != MOSQ_ERR_SUCCESS
        || !payload.startsWith('{') || !payload.endsWith('}')
        || std::ranges::any_of(payload, [](char c) { return uchar(c) < 0x20 || c == 0x7f; }))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8(payload);
    return !utf8.hasError();
}

} // namespace fleet
