#pragma once

#include "core/update/UpdateCheck.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// Asks the maker's server for the newest version: one request a check,
// driven by events like every request of the program, no thread and no
// waiting loop of its own. Checks may overlap; each has its own answer.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    explicit UpdateChecker(QObject *parent = nullptr);
    ~UpdateChecker() override;

    // done gets the answer from the event loop, within the wait limit, and
    // never once context has gone.
    void Check(QObject *context, std::function<void(const UpdateAnswer &answer)> done);
    // How many checks have not answered yet.
    int Pending() const { return pending_; }

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    int pending_ = 0;
};
