#include "update/uFrmUpdate2.h"

#include "ui_uFrmUpdate2.h"

#include "app/DialogFrame.h"

TFrmUpdate2 *FrmUpdate2 = nullptr;

TFrmUpdate2::TFrmUpdate2(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::TFrmUpdate2>())
{
    ui_->setupUi(this);
    MakeFixedDialog(this, QSize(558, 222), Qt::white);
    FillBackground(ui_->Panel1, QColor(239, 239, 239));
    SetTextColour(ui_->Label4, QColor(210, 105, 0));
    for (QLabel *label : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4})
        label->setTextFormat(Qt::PlainText);
}

TFrmUpdate2::~TFrmUpdate2() = default;
