/*
 * Sends one GET and gathers its body as it arrives. Start wires the reply's signals to Take, and
 * the size limit, the reply's end and Cancel all go through End, which reports once. The ended
 * flag is never reset, so an object serves one fetch.
 */
#include "core/net/PageFetch.h"

#include "core/net/HttpRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

PageFetch::PageFetch(QObject *parent) : QObject(parent)
{
}

PageFetch::~PageFetch()
{
    // abort() emits finished at once, which must not reach an object being destroyed.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void PageFetch::Start(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty()) {
        End(StepOutcome::Sentence({Texts::NoConnection}));
        return;
    }
    UseSystemProxy();
    manager_ = std::make_unique<QNetworkAccessManager>();
    reply_ = manager_->get(MakeOriginRequest(url));
    connect(reply_, &QNetworkReply::readyRead, this, &PageFetch::Take);
    connect(reply_, &QNetworkReply::finished, this, [this] {
        Take();
        // The transfer timeout shows up as one of these errors; Cancel does not, since End
        // disconnects before it aborts.
        const bool stalled =
            reply_->error() == QNetworkReply::OperationCanceledError || reply_->error() == QNetworkReply::TimeoutError;
        End(stalled ? StepOutcome::Sentence({Texts::NoConnection}) : StepOutcome::Success());
    });
}

void PageFetch::Cancel()
{
    End(StepOutcome::Stop());
}

void PageFetch::Take()
{
    if (ended_)
        return;
    body_ += reply_->read(PageSizeLimit - body_.size());
    if (body_.size() >= PageSizeLimit)
        End(StepOutcome::Success());
}

void PageFetch::End(const StepOutcome &outcome)
{
    if (ended_)
        return;
    ended_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    const QString body = outcome.Succeeded() ? QString::fromUtf8(body_) : QString();
    // Posted with copies, so a caller of Start or Cancel returns before Finished arrives.
    QTimer::singleShot(0, this, [this, outcome, body] { emit Finished(outcome, body); });
}
