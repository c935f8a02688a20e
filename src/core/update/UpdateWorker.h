#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QThread>
#include <QUrl>

#include <memory>
#include <mutex>

class QEventLoop;

// One check's result, shared only by the check and the worker it started.
// The worker delivers once, at its end; a late delivery is simply never read.
class UpdateResultSlot {
public:
    void Deliver(const QString &result);
    bool Delivered() const;
    QString Result() const;

private:
    mutable std::mutex mutex_;
    bool delivered_ = false;
    QString result_;
};

// The routine of one check's thread: fetches the update information file
// with network objects of its own and delivers the result (UpdateCheck.h).
class UpdateWorker : public QThread {
    Q_OBJECT

public:
    UpdateWorker(std::shared_ptr<UpdateResultSlot> slot, const QUrl &address, const QNetworkProxy &proxy,
                 const QString &localVersion);

    // Makes a running fetch give up at once; the program is ending.
    void Abandon();

protected:
    void run() override;

private:
    QString Fetch();

    std::shared_ptr<UpdateResultSlot> slot_;
    QUrl address_;
    QNetworkProxy proxy_;
    QString localVersion_;
    std::mutex mutex_;
    bool abandoned_ = false;
    QEventLoop *loop_ = nullptr;
};

// Starts a worker for one check; false when no thread could be started.
bool StartUpdateWorker(std::shared_ptr<UpdateResultSlot> slot, const QUrl &address, const QString &localVersion);

// Workers that outlived their checks; at the program's end they are abandoned
// and waited for, so that nothing is left running.
int RunningUpdateWorkers();
void EndUpdateWorkers();
