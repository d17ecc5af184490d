#pragma once

#include "helpers/widgets/deferredcontents.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TFormLehrplanNeu;
}
class QButtonGroup;
class QGroupBox;
class QTreeWidget;

// The curriculum as a tree: one entry per row with its part of the
// occupational profile, its description below it; the filter narrows it to a
// half of the training. It reads the curriculum and writes nothing. Its
// contents are built when it first shows, not at its creation.
class TFormLehrplanNeu : public QWidget, public DeferredContents
{
    Q_OBJECT

public:
    explicit TFormLehrplanNeu(QWidget* parent = nullptr);
    ~TFormLehrplanNeu() override;

    static constexpr int kNodeHeight = 50;

    DeferredWidget<QGroupBox> RadioGroupFilter{this};
    DeferredWidget<QTreeWidget> VirtualStringTreeLehrplan{this};

    // The selected filter item: 0 "Erste Hälfte", 1 "Zweite Hälfte", 2 "Alle", -1 none.
    int itemIndex() const;

    void RadioGroupFilterClick();
    void FormActivate();

    void setVisible(bool visible) override;

protected:
    void buildContents() override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormResize();
    // Empties the tree and adds the rows the filter item admits, in table order.
    void fill(int item);

    std::unique_ptr<Ui::TFormLehrplanNeu> ui;
    DeferredWidget<QButtonGroup> m_filter{this};
};

extern TFormLehrplanNeu* FormLehrplanNeu;
