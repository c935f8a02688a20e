#pragma once

#include <QListWidget>

class DownloadQueue;
class Translator;

// The queue below the window's controls: a row per video with its title and
// state. Waiting rows can be removed (Delete key, context menu); a saved
// row's folder opens on a double click or from the context menu.
class QueueList : public QListWidget {
    Q_OBJECT

public:
    QueueList(const DownloadQueue &queue, const Translator &translator, QWidget *parent = nullptr);

    // Shows the queue's rows anew, or only the one that changed.
    void ShowRows();
    void ShowRow(qsizetype row);

signals:
    void RemoveWanted(qsizetype row);
    void ClearWanted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Render(qsizetype row);
    void OpenFolderOf(qsizetype row) const;
    bool Removable(qsizetype row) const;
    bool Saved(qsizetype row) const;

    const DownloadQueue &queue_;
    const Translator &translator_;
    qsizetype shownInHand_ = -1;
};
