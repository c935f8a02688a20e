/*
 * Mirrors a DownloadQueue as list rows and turns keys and menu choices into requests. ShowRows
 * matches the number of rows to the queue and ShowRow redraws one that changed; both go through
 * Render, which reads the queue afresh. The queue is held by const reference and not changed here:
 * RemoveWanted and ClearWanted only ask for it, and the list follows at the next ShowRows. Queue
 * and translator must outlive the list.
 */
#include "gui/QueueList.h"

#include "core/job/DownloadQueue.h"
#include "core/job/QueueRowText.h"
#include "core/text/LanguagePack.h"
#include "core/text/Translator.h"
#include "gui/DesktopShell.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>

QueueList::QueueList(const DownloadQueue &queue, const Translator &translator, QWidget *parent)
    : QListWidget(parent), queue_(queue), translator_(translator)
{
    setObjectName(QStringLiteral("lstQueue"));
    setAccessibleName(QStringLiteral("Queue"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { OpenFolderOf(row(item)); });
}

void QueueList::ShowRows()
{
    const qsizetype rows = queue_.Entries().size();
    // takeItem gives the item to the caller, hence the delete; 5 rows for a queue of 3 lose rows 4
    // and 3.
    while (count() > rows)
        delete takeItem(count() - 1);
    while (count() < rows)
        addItem(new QListWidgetItem());
    shownInHand_ = queue_.Current();
    for (qsizetype row = 0; row < rows; ++row)
        Render(row);
}

void QueueList::ShowRow(qsizetype row)
{
    Render(row);
    // The row that was in hand is no longer bold.
    if (shownInHand_ != queue_.Current()) {
        // When the job moves from row 1 to row 2, both are redrawn: 1 loses the bold face and 2
        // gains it. The starting value of -1 is ignored by Render.
        const qsizetype before = shownInHand_;
        shownInHand_ = queue_.Current();
        Render(before);
        Render(shownInHand_);
    }
}

void QueueList::Render(qsizetype row)
{
    if (row < 0)
        return;
    QListWidgetItem *shown = item(int(row));
    if (!shown || row >= queue_.Entries().size())
        return;
    const bool inHand = row == queue_.Current();
    const QString text = QueueRowText(queue_.Entries()[row], queue_.PercentOf(row), translator_);
    // The row in hand stands out, as the bar above is its.
    QFont font = this->font();
    font.setBold(inHand);
    shown->setFont(font);
    // The font is set before this return, as a row can become the one in hand while its text stays
    // the same.
    if (shown->text() == text)
        return;
    shown->setText(text);
    shown->setData(Qt::AccessibleTextRole, text);
    shown->setToolTip(text);
}

bool QueueList::Removable(qsizetype row) const
{
    // The range test comes first because the others index the queue.
    return row >= 0 && row < queue_.Entries().size() && !queue_.InHand(row)
        && queue_.Entries()[row].state == QueueState::Waiting;
}

bool QueueList::Saved(qsizetype row) const
{
    return row >= 0 && row < queue_.Entries().size() && queue_.Entries()[row].state == QueueState::Saved
        && !queue_.Entries()[row].result.isEmpty();
}

void QueueList::OpenFolderOf(qsizetype row) const
{
    if (Saved(row))
        OpenFolder(QFileInfo(queue_.Entries()[row].result).absolutePath());
}

void QueueList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Delete) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // From the bottom up, so that the rows above keep their numbers.
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int selected : rows) {
        // A selection of 2, 5 and 3 is asked for as 5, 3, 2; rows that are not waiting are passed
        // over.
        if (Removable(selected))
            emit RemoveWanted(selected);
    }
}

void QueueList::contextMenuEvent(QContextMenuEvent *event)
{
    // A click below the last row finds no item and gives -1, which disables the first two entries
    // and leaves Clear usable.
    const qsizetype clicked = row(itemAt(event->pos()));
    QMenu menu(this);
    QAction *open = menu.addAction(translator_.Text(Texts::OpenFolder));
    open->setEnabled(Saved(clicked));
    QAction *remove = menu.addAction(translator_.Text(Texts::QueueRemove));
    remove->setEnabled(Removable(clicked));
    menu.addSeparator();
    QAction *clear = menu.addAction(translator_.Text(Texts::QueueClear));
    // Gives null when the menu is dismissed, which matches none of the actions.
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == open)
        OpenFolderOf(clicked);
    else if (chosen == remove)
        emit RemoveWanted(clicked);
    else if (chosen == clear)
        emit ClearWanted();
}
