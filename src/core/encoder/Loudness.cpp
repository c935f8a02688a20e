/*
 * Builds the arguments of an FFmpeg run that measures loudness, reads the figures back from that
 * run's log and turns them into the filter for the encoding run. ReadLoudnessMeasurement takes the
 * log that LoudnessMeasureArguments leads to, and LoudnessFilter takes its result. Both runs get
 * their targets from Targets, because the measured offset holds only for the targets it was
 * computed with.
 */
#include "core/encoder/Loudness.h"

#include "core/encoder/OutputProfiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr double TargetIntegrated = -16.0;
constexpr double TargetTruePeak = -1.5;
constexpr double TargetRange = 11.0;

QString Targets()
{
    return QStringLiteral("I=%1:TP=%2:LRA=%3").arg(TargetIntegrated).arg(TargetTruePeak).arg(TargetRange);
}

// A measured value as loudnorm prints it (a number in quotes), within the
// range its second pass accepts.
std::optional<double> MeasuredValue(const QJsonObject &object, const char *name, double lowest, double highest)
{
    bool ok = false;
    // A missing key or a bare JSON number gives an empty string here, which fails to convert and
    // so counts as no value.
    const double value = object.value(QLatin1String(name)).toString().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // An input_i of 1.2 becomes 0, the top of its range, and is not refused.
    return std::clamp(value, lowest, highest);
}

} // namespace

QStringList LoudnessMeasureArguments(const QList<EncoderInput> &inputs)
{
    return QStringList{QStringLiteral("-hide_banner")} + EncoderInputArguments(inputs, false)
        + QStringList{QStringLiteral("-vn"),
                      QStringLiteral("-af"),
                      QStringLiteral("loudnorm=%1:print_format=json").arg(Targets()),
                      QStringLiteral("-f"),
                      QStringLiteral("null"),
                      QStringLiteral("-")};
}

std::optional<LoudnessMeasurement> ReadLoudnessMeasurement(const QString &log)
{
    // The last loudnorm header in the log counts. The object after it is flat, so the first
    // closing brace ends it.
    const qsizetype filter = log.lastIndexOf(QLatin1String("[Parsed_loudnorm"));
    if (filter < 0)
        return std::nullopt;
    const qsizetype open = log.indexOf(QLatin1Char('{'), filter);
    const qsizetype close = open < 0 ? -1 : log.indexOf(QLatin1Char('}'), open);
    if (close < 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(log.mid(open, close - open + 1).toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto integrated = MeasuredValue(object, "input_i", -99, 0);
    const auto truePeak = MeasuredValue(object, "input_tp", -99, 99);
    const auto range = MeasuredValue(object, "input_lra", 0, 99);
    const auto threshold = MeasuredValue(object, "input_thresh", -99, 0);
    const auto offset = MeasuredValue(object, "target_offset", -99, 99);
    if (!integrated || !truePeak || !range || !threshold || !offset)
        return std::nullopt;
    // In the order of the fields: all five are doubles, so a swap would compile unnoticed.
    return LoudnessMeasurement{*integrated, *truePeak, *range, *threshold, *offset};
}

bool FoundNoSoundToMeasure(const QString &log)
{
    return log.contains(QLatin1String("does not contain any stream"));
}

QString LoudnessFilter(const LoudnessMeasurement &measured)
{
    return QStringLiteral("loudnorm=%1:measured_I=%2:measured_TP=%3:measured_LRA=%4:measured_thresh=%5:offset=%6:"
                          "linear=true,aresample=48000")
        .arg(Targets())
        .arg(measured.integrated)
        .arg(measured.truePeak)
        .arg(measured.range)
        .arg(measured.threshold)
        .arg(measured.offset);
}
