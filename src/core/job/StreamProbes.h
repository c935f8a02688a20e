#pragma once

#include "core/encoder/StreamCopy.h"
#include "core/text/StepOutcome.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class MediaProbe;
struct OutputProfile;
class VideoPart;

// Whether fetched streams that fit the profile may be copied as they are,
// so that the fetched files are worth probing: never for a part, which is
// cut to the frame.
bool MayCopyStreams(const OutputProfile &profile, bool alwaysEncode, const VideoPart &part);

// The probes of a video's fetched files, each started as soon as its file
// is there (beside the next transfer), and what each found or why it could
// not: the copy decision waits for them all.
class StreamProbes : public QObject {
    Q_OBJECT

public:
    StreamProbes();
    ~StreamProbes() override;

    // Once per input; later calls for it change nothing.
    void Probe(qsizetype index, const QString &file);
    void Stop();

    bool Ended(qsizetype index) const { return facts_.contains(index) || failures_.contains(index); }
    // The first probe among these inputs that ended short of its facts
    // (failed or stopped); a success when there is none.
    StepOutcome FailureAmong(qsizetype count) const;
    MediaFacts Facts(qsizetype index) const { return facts_.value(index); }

signals:
    void Probed(qsizetype index);

private:
    std::map<qsizetype, std::unique_ptr<MediaProbe>> probes_;
    QMap<qsizetype, MediaFacts> facts_;
    QMap<qsizetype, StepOutcome> failures_;
};
