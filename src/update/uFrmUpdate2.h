#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class TFrmUpdate2; }

// The notice that another version exists, hidden until a check finds one.
class TFrmUpdate2 : public QDialog {
    Q_OBJECT

public:
    explicit TFrmUpdate2(QWidget *parent = nullptr);
    ~TFrmUpdate2() override;

    Ui::TFrmUpdate2 *ui() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::TFrmUpdate2> ui_;
};

extern TFrmUpdate2 *FrmUpdate2;
